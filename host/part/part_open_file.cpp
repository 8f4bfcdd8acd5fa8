// The host's part dialog as modules call it (OpenFile), with its transcript lines.
#include <filesystem>

#include "cam_part.h"
#include "part/part_file.h"
#include "session/transcript.h"

#include <afx/cstring.h>

namespace camhost {
namespace {
// The chooser lives in a function-local static, so it exists on first use and SetPartFileChooser
// can replace it before any dialog runs.
PartFileChooser& Chooser() {
    static PartFileChooser chooser;
    return chooser;
}
}  // namespace

void SetPartFileChooser(PartFileChooser chooser) { Chooser() = std::move(chooser); }

}  // namespace camhost

// Returns 0 when no chooser is set or nothing was chosen, -1 when the chosen file would not open
// or merge, and 1 on success; `path` changes only on success.
int OpenFile(CString& path, CWnd*, bool merge) {
    std::u16string chosen;
    if (!camhost::Chooser() || !camhost::Chooser()(path.Str(), chosen)) {
        camhost::Transcript("part", "open part: nothing chosen");
        return 0;
    }
    const std::filesystem::path file(KelvoUtf16ToUtf8(chosen));
    const camhost::PartFileResult result = merge ? camhost::MergePartFile(file) : camhost::LoadPartFile(file);
    if (!result) {
        camhost::Transcript("part", "could not open part: " + result.description);
        return -1;
    }
    // A merge reports the chosen file, while an open reports geo_filename instead of the chosen
    // text.
    path = merge ? CString(std::u16string_view(chosen)) : CString(geo_filename);
    camhost::Transcript("part", std::string(merge ? "merged part " : "opened part ") + camhost::Quote(path.Str()));
    return 1;
}
