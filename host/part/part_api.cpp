// Module-facing part calls: levels, undo, colour table, data blocks, part globals.
#include "cam_colors.h"
#include "cam_levels.h"
#include "cam_part.h"
#include "cam_thirdparty.h"
#include "cam_undo.h"

#include <string>

#include "part/part_db.h"
#include "session/transcript.h"

using camhost::CurrentPart;

WCHAR geo_filename[MAX_PATH] = {};
const WCHAR mc_suffix[8] = u".kpart";
double tol = 0.0001;
double constr_depth = 0.0;
int main_color = 10;
int main_level = 1;
int main_attrib = 0;

bool IsMetric() { return CurrentPart().IsMetric(); }

void UpdateCurrentPartName() {
    // Only writes a transcript line naming geo_filename; nothing else is updated.
    camhost::Transcript("part", "current part " + camhost::Quote(std::u16string(geo_filename)));
}

// Clears the current part's changed flag, which the setters below raise.
void set_db_unchanged() { CurrentPart().SetChanged(false); }

// --- levels ---

CString GetLevelName(int level) {
    const camhost::PartLevel* l = CurrentPart().FindLevel(level);
    // A level with no record yields an empty name.
    return l ? CString(std::u16string_view(l->name)) : CString();
}

bool is_level_visible(int level) {
    const camhost::PartLevel* l = CurrentPart().FindLevel(level);
    // A level number the part has no record of counts as hidden.
    return l && l->visible;
}

void set_level_visible(int level, bool visible) {
    // EnsureLevel creates a missing level, so this can add one; it returns null for numbers below
    // 1, which are then ignored.
    if (camhost::PartLevel* l = CurrentPart().EnsureLevel(level)) l->visible = visible;
}

// Numbers come in the order Levels() yields them.
std::vector<int> get_visible_levels() {
    std::vector<int> out;
    for (const auto& [number, level] : CurrentPart().Levels())
        if (level.visible) out.push_back(number);
    return out;
}

namespace {
void NoteLevelsManager(const char* how) {
    // With levels 1 and 3 visible the line reads "levels manager updated; visible levels: 1, 3";
    // with none visible it ends in " none".
    std::string text = std::string("levels manager updated") + how + "; visible levels:";
    bool first = true;
    for (int level : get_visible_levels()) {
        text += (first ? " " : ", ") + std::to_string(level);
        first = false;
    }
    if (first) text += " none";
    camhost::Transcript("host", text);
}
}  // namespace

void UpdateLevelsManager() { NoteLevelsManager(""); }

// Builds the same transcript line with " at once" after "updated"; both calls differ only in that
// text.
void UpdateLevelsManagerNow() { NoteLevelsManager(" at once"); }

// --- undo ---

void UndoTransStart() { CurrentPart().UndoStart(); }

// Forwards to the current part, which only turns a step into undo history when the outermost open
// transaction commits.
void UndoTransCommit() { CurrentPart().UndoCommit(); }

// Rolls back what the innermost open transaction did, and makes no undo step.
void UndoTransTerminate() { CurrentPart().UndoTerminate(); }

// --- colour table ---

namespace Cnc {

IColorTableManager::~IColorTableManager() = default;

namespace {
class PartColorTable final : public IColorTableManager {
public:
    // The table always has 256 entries, the size of the part's colour array.
    int GetColorCount() const override { return 256; }

    COLORREF GetColor(int index) const override {
        // An index outside 0 to 255 reads as black instead of failing.
        return index >= 0 && index < 256 ? CurrentPart().Colors()[index] : RGB(0, 0, 0);
    }

    bool SetColor(int index, COLORREF rgb) override {
        if (index < 0 || index >= 256) return false;
        // Keeps only the low three bytes, the ones RGB fills, and marks the part changed so the
        // table is saved with it.
        CurrentPart().Colors()[index] = rgb & 0xFFFFFFu;
        CurrentPart().SetChanged(true);
        return true;
    }

    // Uses squared distance in RGB space; the strict < keeps the lowest index on ties. Asking for
    // (10,10,10) finds any entry with distance 0 first, otherwise the nearest one.
    int FindClosestColor(int red, int green, int blue) const override {
        const auto& table = CurrentPart().Colors();
        int best = 0;
        long bestDistance = -1;
        for (int i = 0; i < 256; ++i) {
            const long dr = GetRValue(table[i]) - red, dg = GetGValue(table[i]) - green, db = GetBValue(table[i]) - blue;
            const long d = dr * dr + dg * dg + db * db;
            if (bestDistance < 0 || d < bestDistance) {
                bestDistance = d;
                best = i;
            }
        }
        return best;
    }
};
}  // namespace

// A single instance that holds no state; every call reads CurrentPart(), so it keeps working after
// SetCurrentPart replaces the part.
IColorTableManager& GetColorTableManager() {
    static PartColorTable table;
    return table;
}

}  // namespace Cnc

// Same lookup as the colour table manager, against the current part's colours.
int FindClosestColor(int red, int green, int blue, int) {
    return Cnc::GetColorTableManager().FindClosestColor(red, green, blue);
}

// --- data blocks ---

namespace Cnc { namespace Db { namespace Api {

IThirdPartyDataHandler::~IThirdPartyDataHandler() = default;

namespace {
class PartDataHandler final : public IThirdPartyDataHandler {
public:
    // Blocks are keyed by the GUID's text form from GuidToText. On a hit the stored bytes are
    // copied into data; on a miss data is left untouched.
    bool ReadData(const GUID& id, std::vector<char>& data) override {
        const auto& blocks = CurrentPart().DataBlocks();
        auto it = blocks.find(camhost::GuidToText(id));
        if (it == blocks.end()) return false;
        data = it->second;
        return true;
    }

    bool WriteData(const GUID& id, const std::vector<char>& data) override {
        // Replaces any block already stored under the same id, marks the part changed, and always
        // reports success.
        CurrentPart().DataBlocks()[camhost::GuidToText(id)] = data;
        CurrentPart().SetChanged(true);
        return true;
    }

    bool HasData(const GUID& id) override { return CurrentPart().DataBlocks().count(camhost::GuidToText(id)) != 0; }
};
}  // namespace

// Each call makes a new handler, but every handler works on the current part's blocks, so they all
// see the same data.
std::unique_ptr<IThirdPartyDataHandler> GetIThirdPartyDataHandler() { return std::make_unique<PartDataHandler>(); }

}}}  // namespace Cnc::Db::Api
