// Meshlora: the level exporter command. Writes one STL file for every visible level of the part
// into a folder the user picks, and says how many it wrote, and which it could not write.
#include <set>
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

// File names in the order the file system tells them apart: "Core.stl" and "CORE.stl" are one file
// on the folders these files are made for, so they are one name here too, on every system.
struct FileNameLess {
    bool operator()(const CString& a, const CString& b) const {
        return CompareStringOrdinal(a, a.GetLength(), b, b.GetLength(), TRUE) == CSTR_LESS_THAN;
    }
};
typedef std::set<CString, FileNameLess> FileNames;

// The file name of a level: its trimmed name, or the unnamed level's text, and ".stl". A name an
// earlier level of the run has taken gets " (level N)" with this level's number; only a level
// named so can have taken that as well, and then " 2", " 3", ... follow it.
CString FileNameOf(int level, const CString& unnamed, FileNames& taken) {
    CString name = GetLevelName(level);
    name.Trim();
    if (name.IsEmpty()) name.Format(unnamed, level);
    CString file = name + _T(".stl");
    if (taken.count(file)) {
        CString numbered;
        numbered.Format(IDS_TAKEN_NAME, static_cast<LPCTSTR>(name), level);
        file = numbered + _T(".stl");
        for (int next = 2; taken.count(file); ++next) {
            file.Format(IDS_TAKEN_NAME_AGAIN, static_cast<LPCTSTR>(numbered), next);
            file += _T(".stl");
        }
    }
    taken.insert(file);
    return file;
}

struct Unwritten {
    int level;
    CString name;
    DWORD error;
};

// Every visible level's file; `unwritten` gets the files opened but not written whole, which are
// removed. Answers the number of files written whole.
int ExportLevels(const CString& folder, double tolerance, std::vector<Unwritten>& unwritten) {
    const std::vector<int> levels = get_visible_levels();
    int count = 0;
    if (!levels.empty()) {
        CString unnamed;
        unnamed.LoadString(IDS_UNNAMED_LEVEL);
        FileNames taken;
        for (int level : levels) {
            const CString name = FileNameOf(level, unnamed, taken);
            ClearSelection();
            SelectLevel(level);
            SysFile file;
            if (!file.Open(folder, name, _T("wb"), 64)) continue;
            const CString path = file.GetPath();
            const bool written = wr_stl(tolerance, file, name, -1, false, false);
            DWORD error = written ? ERROR_SUCCESS : GetLastError();
            const bool closed = file.Close();
            if (!closed && error == ERROR_SUCCESS) error = GetLastError();
            if (!written || !closed) {
                if (error == ERROR_SUCCESS) error = ERROR_WRITE_FAULT;
                DeleteFile(path);
                unwritten.push_back({level, name, error});
                continue;
            }
            ++count;
        }
    }
    ClearSelection();
    return count;
}

// The person's account of the files not written: one line per file, its level and the reason.
CString UnwrittenText(const std::vector<Unwritten>& unwritten) {
    CString text;
    text.Format(IDS_NOT_WRITTEN, static_cast<int>(unwritten.size()));
    for (const Unwritten& u : unwritten) {
        CString reason;
        if (u.error == ERROR_DISK_FULL || u.error == ERROR_HANDLE_DISK_FULL)
            reason.LoadString(IDS_REASON_DISK_FULL);
        else if (u.error == ERROR_FILE_TOO_LARGE)
            reason.LoadString(IDS_REASON_TOO_LARGE);
        else
            reason.Format(IDS_REASON_WRITE_ERROR, static_cast<int>(u.error));
        CString line;
        line.Format(IDS_NOT_WRITTEN_LINE, static_cast<LPCTSTR>(u.name), u.level, static_cast<LPCTSTR>(reason));
        text += _T("\n") + line;
    }
    return text;
}

}  // namespace

// One file per visible level, named after the level (FileNameOf). A name the folder cannot hold as
// a file name makes its open fail: that level is skipped, not counted, and not reported. A file
// that could not be written whole is removed and not counted. Nothing stays selected afterwards.
int ExportLevelsToStl(const CString& folder, double tolerance) {
    std::vector<Unwritten> unwritten;
    return ExportLevels(folder, tolerance, unwritten);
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
            std::vector<Unwritten> unwritten;
            const int count = ExportLevels(picker.GetPathName(), tolerance, unwritten);
            CString message;
            message.Format(IDS_FILES_WRITTEN, count);
            AfxMessageBox(message, MB_OK, 0);
            if (!unwritten.empty()) AfxMessageBox(UnwrittenText(unwritten), MB_OK | MB_ICONWARNING, 0);
        }
    }
    resources.RestoreResourceHandle();
    return static_cast<int>(0x80000000u);
}
