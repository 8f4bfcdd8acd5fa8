// The host's ribbon: the tabs add-ins hand over, taken or refused by a setting of the host.
#include "app/host_app.h"

#include <afxwin.h>

#include <pugixml.hpp>

#include "cam_ui.h"
#include "session/transcript.h"

namespace camhost {

namespace {
// accept starts true, so tabs are taken until a script says refuse. texts keeps every taken layout
// text as it was handed over, in order.
struct RibbonState {
    bool accept = true;
    std::vector<std::u16string> texts;
};
RibbonState& Ribbon() {
    static auto* s = new RibbonState;
    return *s;
}
}  // namespace

void SetRibbonAcceptsTabs(bool accept) { Ribbon().accept = accept; }
const std::vector<std::u16string>& RibbonTabTexts() { return Ribbon().texts; }
void ClearRibbon() { Ribbon().texts.clear(); }

// Reads Ribbon/Tabs/Tab, then Groups/Group and Elements/Button under each. An absent attribute
// gives an empty string, and text that is not well-formed XML gives no tabs.
std::vector<RibbonTab> ParseRibbonTabs(const std::u16string& text) {
    std::vector<RibbonTab> tabs;
    pugi::xml_document doc;
    std::string utf8 = KelvoUtf16ToUtf8(text);
    if (!doc.load_buffer(utf8.data(), utf8.size())) return tabs;
    for (pugi::xml_node tab : doc.child("Ribbon").child("Tabs").children("Tab")) {
        RibbonTab t{tab.attribute("Label").value(), tab.attribute("KeyTip").value(), {}};
        for (pugi::xml_node group : tab.child("Groups").children("Group")) {
            RibbonGroup g{group.attribute("FTCommand").value(), group.attribute("KeyTip").value(), {}};
            for (pugi::xml_node button : group.child("Elements").children("Button"))
                g.buttons.push_back(RibbonButton{button.attribute("FTCommand").value(), button.attribute("KeyTip").value()});
            t.groups.push_back(std::move(g));
        }
        tabs.push_back(std::move(t));
    }
    return tabs;
}

}  // namespace camhost

// A refused text is reported and not kept. A taken text is stored before it is parsed, so it
// counts as taken and the call answers true even when it parses to no tabs and nothing more is
// transcribed.
bool InsertThirdPartyRibbonTabs(const CString& tabs) {
    auto& state = camhost::Ribbon();
    if (!state.accept) {
        camhost::Transcript("host", "ribbon: the tab was refused");
        return false;
    }
    state.texts.push_back(tabs.Str());
    // The text is parsed here only to report its tabs, groups and buttons; PressRibbonButton
    // parses the stored texts again.
    for (const auto& tab : camhost::ParseRibbonTabs(tabs.Str())) {
        camhost::Transcript("host", "ribbon: tab \"" + tab.label + "\" (key tip " + tab.keyTip + ")");
        for (const auto& group : tab.groups) {
            std::string line = "ribbon:   group " + group.command + ":";
            for (const auto& b : group.buttons) line += " " + b.command + " [" + b.keyTip + "]";
            camhost::Transcript("host", line);
        }
    }
    return true;
}
