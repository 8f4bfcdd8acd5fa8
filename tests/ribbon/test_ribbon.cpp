// The ribbon tab module: the layout it hands the host, refusal, and its do-nothing exports.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include "app/host_app.h"
#include "bcg/bcgpng.h"
#include "test_support.h"

using kelvotest::Library;

namespace {

// Each export is called through this signature, with one pointer argument (always null here) and
// an int answer.
typedef int (*CommandFn)(void*);

class RibbonTab : public testing::Test {
protected:
    // Each test starts with the module loaded (a load failure reports why), no tabs recorded, and
    // a ribbon that takes tabs.
    void SetUp() override {
        ASSERT_TRUE(m_module) << KelvoLastLoadError();
        camhost::ClearRibbon();
        camhost::SetRibbonAcceptsTabs(true);
    }
    // The ribbon is set back to take tabs, so a test that refused them leaves no trace for the
    // next one.
    void TearDown() override {
        camhost::ClearRibbon();
        camhost::SetRibbonAcceptsTabs(true);
    }
    // Looks up the named export in m_module and calls it with a null argument.
    int Call(const char* name) { return m_module.Proc<CommandFn>(name)(nullptr); }
    Library m_module{kelvotest::AddinPath("Kelvoband")};
};

// Splits the UTF-8 form at each '\n'. A final newline adds no empty last line, so "a\nb\n" gives
// {"a", "b"}, while an empty line in the middle is kept.
std::vector<std::string> Lines(const std::u16string& text) {
    std::vector<std::string> lines;
    std::string utf8 = KelvoUtf16ToUtf8(text), line;
    for (char c : utf8) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

TEST_F(RibbonTab, HandsTheLayoutAsIndentedTextWithTheFifteenButtonsInOrder) {
    ASSERT_EQ(Call("m_open"), 0);
    ASSERT_EQ(camhost::RibbonTabTexts().size(), 1u);
    const std::u16string& text = camhost::RibbonTabTexts()[0];
    std::vector<std::string> lines = Lines(text);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "<?xml version=\"1.0\"?>");
    EXPECT_EQ(lines[1], "<Ribbon>");
    EXPECT_EQ(lines[2], "\t<Tabs>");
    EXPECT_EQ(lines.back(), "</Ribbon>");
    // Lines drops the trailing newline, so this check ensures the text does end with one.
    EXPECT_EQ(text.back(), u'\n');
    // This checks one button's exact indentation of six tabs and its attribute order, which the
    // parsed form below cannot see.
    EXPECT_NE(KelvoUtf16ToUtf8(text).find(
                  "\t\t\t\t\t\t<Button FTCommand=\"Sparvel.m_main\" KeyTip=\"3\" LargeMode=\"Always\" />\n"),
              std::string::npos);

    auto tabs = camhost::ParseRibbonTabs(text);
    ASSERT_EQ(tabs.size(), 1u);
    EXPECT_EQ(tabs[0].label, "Kelvo");
    EXPECT_EQ(tabs[0].keyTip, "Y");
    std::vector<std::string> groups, buttons;
    for (const auto& g : tabs[0].groups) {
        // Each group and button is recorded as its command and key tip joined by a space, in
        // document order.
        groups.push_back(g.command + " " + g.keyTip);
        for (const auto& b : g.buttons) buttons.push_back(b.command + " " + b.keyTip);
    }
    EXPECT_EQ(groups, (std::vector<std::string>{
                          "Kelvoband.KelvobandGroupReports YR", "Kelvoband.KelvobandGroupFixtures YF",
                          "Kelvoband.KelvobandGroupToolpaths YT", "Kelvoband.KelvobandGroupUtils YU"}));
    EXPECT_EQ(buttons, (std::vector<std::string>{
                           "Brevola.m_main 1", "Cuttora.m_main 2", "Sparvel.m_main 3", "Jigvanta.m_main 4",
                           "Clampora.m_main 5", "Trazola.m_main 6", "Tiltavo.m_main G", "Glimvex.m_main 7",
                           "Retikka.m_main 8", "Gripanta.m_main 9", "Vectolla.m_main A", "Dentaro.m_main B",
                           "Meshlora.m_main C", "Zerovane.m_main D", "Linkora.m_main E"}));
    // Every button is large, and no element names the module's own entry.
    pugi::xml_document doc;
    std::string utf8 = KelvoUtf16ToUtf8(text);
    ASSERT_TRUE(doc.load_string(utf8.c_str()));
    int large = 0;
    // "//Button" matches buttons at any depth, and all 15 listed buttons must have LargeMode set
    // to "Always".
    for (auto b : doc.select_nodes("//Button")) large += std::string(b.node().attribute("LargeMode").value()) == "Always";
    EXPECT_EQ(large, 15);
    EXPECT_EQ(utf8.find("KelvobandEntry"), std::string::npos);
}

TEST_F(RibbonTab, RefusedTabAnswers3AndTakenTabAnswers0) {
    camhost::SetRibbonAcceptsTabs(false);
    // When a tab is refused, the export answers 3 and no text is recorded.
    EXPECT_EQ(Call("m_open"), 3);
    EXPECT_TRUE(camhost::RibbonTabTexts().empty());
    camhost::SetRibbonAcceptsTabs(true);
    EXPECT_EQ(Call("m_open"), 0);
    EXPECT_EQ(camhost::RibbonTabTexts().size(), 1u);
}

TEST_F(RibbonTab, CallingTwiceHandsTheSameTextTwice) {
    EXPECT_EQ(Call("m_open"), 0);
    EXPECT_EQ(Call("m_open"), 0);
    ASSERT_EQ(camhost::RibbonTabTexts().size(), 2u);
    // Both calls must hand identical texts, so nothing from the first call changes the second.
    EXPECT_EQ(camhost::RibbonTabTexts()[0], camhost::RibbonTabTexts()[1]);
}

TEST_F(RibbonTab, OtherExportsAnswer0AndLeaveTheResourceHandleAsTheyFoundIt) {
    // The host's resource handle is taken first, and each export must leave it unchanged.
    HINSTANCE host = AfxGetResourceHandle();
    for (const char* name : {"m_main", "KelvobandEntry", "KelvobandGroupReports", "KelvobandGroupFixtures",
                             "KelvobandGroupToolpaths", "KelvobandGroupUtils"}) {
        EXPECT_EQ(Call(name), 0) << name;
        EXPECT_EQ(AfxGetResourceHandle(), host) << name;
    }
    EXPECT_TRUE(camhost::RibbonTabTexts().empty());
}

TEST_F(RibbonTab, CarriesItsGroupTextsAndTwoIconSizes) {
    const char16_t* texts[] = {u"Kelvo Reports", u"Kelvo Fixtures", u"Kelvo Toolpaths", u"Kelvo Utilities"};
    // String ids 1 to 4 map to texts[id - 1].
    for (UINT id = 1; id <= 4; ++id) {
        CString s;
        EXPECT_TRUE(s.LoadString(m_module.get(), id));
        EXPECT_EQ(s, CString(texts[id - 1]));
    }
    HRSRC layout = FindResourceW(m_module.get(), MAKEINTRESOURCEW(18007), u"XML");
    ASSERT_NE(layout, nullptr);
    // A lookup for the German language must find the very resource that the plain lookup found.
    EXPECT_EQ(FindResourceExW(m_module.get(), u"XML", MAKEINTRESOURCEW(18007), MAKELANGID(LANG_GERMAN, SUBLANG_DEFAULT)),
              layout);
    // Id 18001 is the 16-pixel icon and id 18002 the 32-pixel one, and each bitmap must be square
    // at its size.
    for (auto [id, size] : {std::pair<UINT, LONG>{18001, 16}, {18002, 32}}) {
        CBCGPPngImage image;
        ASSERT_TRUE(image.Load(id, m_module.get())) << id;
        BITMAP info{};
        ASSERT_NE(GetObjectW(static_cast<HBITMAP>(image), sizeof info, &info), 0);
        EXPECT_EQ(info.bmWidth, size);
        EXPECT_EQ(info.bmHeight, size);
    }
}

}  // namespace
