// Meshlora: the level exporter command. Writes one STL file for every visible level of the part
// into a folder the user picks, and says how many it wrote.
#include <vector>

#include "addin_shell.h"
#include "cam_input.h"
#include "cam_levels.h"
#include "cam_selection.h"
#include "cam_stl.h"
#include "res/resource.h"

KELVO_ADDIN_SHELL(_T("zezivo\\Kelvo\\meshloraRes.dll"))

namespace {

void ClearSelection() { set_clr_sel_bits_all(0, 4, 4, 129, 0x19058F, true, false); }

void SelectLevel(int level) {
    sel_mask_type mask;
    mask.Clear();
    mask.level_on = 1;
    mask.levels.Add(level);
    set_clr_sel_bits_all_sm(4, 0, 0, 0, mask, true, false);
}

}  // namespace

// One file per visible level, named after the level. A name the folder cannot hold as a file name
// makes its open fail: that level is skipped and not counted. Levels of equal names share one file,
// the later one's. Nothing stays selected afterwards.
int ExportLevelsToStl(const CString& folder, double tolerance) {
    const std::vector<int> levels = get_visible_levels();
    int count = 0;
    if (!levels.empty()) {
        CString unnamed;
        unnamed.LoadString(IDS_UNNAMED_LEVEL);
        for (int level : levels) {
            CString name = GetLevelName(level);
            name.Trim();
            if (name.IsEmpty()) name.Format(unnamed, level);
            name += _T(".stl");
            ClearSelection();
            SelectLevel(level);
            SysFile file;
            if (!file.Open(folder, name, _T("wb"), 64)) continue;
            wr_stl(tolerance, file, name, -1, false, false);
            file.Close();
            ++count;
        }
    }
    ClearSelection();
    return count;
}

CHOOK_EXPORT int m_main(void* param) {
    (void)param;
    ResourceHandleSwitch resources;
    CString prompt;
    prompt.LoadString(GetResourceHandle(), IDS_TOLERANCE_PROMPT);
    double tolerance = 0.001;
    bool ok = false;
    get_b_real(prompt, 0.001, 1.0, &tolerance, &ok);
    if (ok) {
        CFolderPickerDialog picker(nullptr, 0, nullptr, 0, FALSE);
        if (picker.DoModal() == IDOK) {
            const int count = ExportLevelsToStl(picker.GetPathName(), tolerance);
            CString message;
            message.Format(IDS_FILES_WRITTEN, count);
            AfxMessageBox(message, MB_OK, 0);
        }
    }
    resources.RestoreResourceHandle();
    return static_cast<int>(0x80000000u);
}
