// File and folder dialogs: the person chooses through the user agent; the dialog checks the choice
// as the Windows dialogs do (existing file to open, replace question, existing folder).
#include <afxwin.h>
#include <shlwapi.h>

#include "win/user.h"

namespace {

// True only when the path exists and its directory bit matches folder, so a folder is no existing
// file and a file no existing folder.
bool Exists(const CString& path, bool folder) {
    DWORD attrs = GetFileAttributesW(path);
    if (attrs == INVALID_FILE_ATTRIBUTES) return false;
    return folder == ((attrs & FILE_ATTRIBUTE_DIRECTORY) != 0);
}

// Builds the one-line text for the dialog record; an empty filter, name or folder is left out.
std::string Describe(const KelvoFileRequest& r) {
    const char* kind = r.kind == KelvoFileRequest::OpenFile   ? "open file"
                       : r.kind == KelvoFileRequest::SaveFile ? "save file"
                                                              : "choose folder";
    std::string s = std::string(kind) + " \"" + KelvoUtf16ToUtf8(r.title) + "\"";
    if (!r.filter.empty()) s += " filter \"" + KelvoUtf16ToUtf8(r.filter) + "\"";
    if (!r.initialName.empty()) s += " name \"" + KelvoUtf16ToUtf8(r.initialName) + "\"";
    if (!r.initialFolder.empty()) s += " in \"" + KelvoUtf16ToUtf8(r.initialFolder) + "\"";
    return s;
}

// Asks until the person gives an acceptable path or cancels.
bool Choose(const KelvoFileRequest& request, DWORD flags, const CString& defExt, CString& result) {
    KelvoUserAgent* agent = KelvoGetUserAgent();
    KelvoRecord("dialog", "opened " + Describe(request));
    for (;;) {
        std::u16string chosen;
        // With no user agent the dialog acts as cancelled.
        if (!agent || !agent->ChooseFile(request, chosen)) {
            KelvoRecord("dialog", "closed the file dialog: cancelled");
            return false;
        }
        CString path(chosen.c_str());
        // PathFindExtensionW points at the terminator when the name has no extension, so this
        // holds only then; folders never get one.
        if (request.kind != KelvoFileRequest::PickFolder && !defExt.IsEmpty() &&
            *PathFindExtensionW(path) == 0) {
            // A typed name without extension gets the default one.
            CString ext = defExt;
            // The default extension may be given with or without its dot; "txt" and ".txt" both
            // turn "report" into "report.txt".
            ext.TrimLeft(u".");
            path += u".";
            path += ext;
        }
        // The length check follows the added extension, so an accepted path fits a MAX_PATH buffer
        // with its terminator.
        if (path.GetLength() >= MAX_PATH) {
            MessageBoxW(nullptr, path + u"\nThe file name is not valid.", request.title.c_str(), MB_OK | MB_ICONEXCLAMATION);
            // Each refusal shows a box and asks again instead of cancelling.
            continue;
        }
        if (request.kind == KelvoFileRequest::PickFolder) {
            if (!Exists(path, true)) {
                MessageBoxW(nullptr, path + u"\nThe folder does not exist.", request.title.c_str(), MB_OK | MB_ICONEXCLAMATION);
                continue;
            }
        } else if (request.kind == KelvoFileRequest::OpenFile) {
            if (!Exists(path, false)) {
                MessageBoxW(nullptr, path + u"\nFile not found.\nCheck the file name and try again.",
                            request.title.c_str(), MB_OK | MB_ICONEXCLAMATION);
                continue;
            }
        } else if ((flags & OFN_OVERWRITEPROMPT) && Exists(path, false)) {
            CString name(PathFindFileNameW(path));
            if (MessageBoxW(nullptr, name + u" already exists.\nDo you want to replace it?", request.title.c_str(),
                            MB_YESNO | MB_ICONWARNING) != IDYES)
                continue;
        }
        KelvoRecord("dialog", "closed the file dialog: \"" + path.ToUtf8() + "\"");
        result = path;
        return true;
    }
}

}  // namespace

CFileDialog::CFileDialog(BOOL openFileDialog, LPCTSTR defExt, LPCTSTR fileName, DWORD flags, LPCTSTR filter,
                         CWnd* parent, DWORD, BOOL)
    : CDialog(0u, parent), m_bOpenFileDialog(openFileDialog), m_defExt(defExt), m_fileName(fileName), m_filter(filter) {
    // The initial name is cut to MAX_PATH - 1 units; m_ofn points into members of this object, so
    // those pointers are good only while it lives.
    m_fileBuffer[0] = 0;
    if (fileName) {
        size_t n = std::min<size_t>(KelvoWcslen(fileName), MAX_PATH - 1);
        std::copy(fileName, fileName + n, m_fileBuffer);
        m_fileBuffer[n] = 0;
    }
    m_ofn.lpstrFile = m_fileBuffer;
    m_ofn.nMaxFile = MAX_PATH;
    // OFN_EXPLORER is always added to the caller's flags.
    m_ofn.Flags = flags | OFN_EXPLORER;
    m_ofn.lpstrDefExt = m_defExt.IsEmpty() ? nullptr : m_defExt.GetString();
    m_ofn.hwndOwner = parent ? parent->m_hWnd : nullptr;
}

INT_PTR CFileDialog::DoModal() {
    KelvoFileRequest request;
    request.kind = m_bOpenFileDialog ? KelvoFileRequest::OpenFile : KelvoFileRequest::SaveFile;
    request.title = m_ofn.lpstrTitle ? m_ofn.lpstrTitle : (m_bOpenFileDialog ? u"Open" : u"Save As");
    request.initialFolder = m_ofn.lpstrInitialDir ? m_ofn.lpstrInitialDir : u"";
    // The initial name is read from the buffer behind lpstrFile, so a caller who edits that buffer
    // before DoModal changes it.
    request.initialName = m_ofn.lpstrFile ? m_ofn.lpstrFile : u"";
    request.filter = m_filter.Str();
    CString path;
    if (!Choose(request, m_ofn.Flags, m_defExt, path)) return IDCANCEL;
    m_path = path;
    // The chosen path is also written back into the buffer behind lpstrFile; Choose already
    // refused paths of MAX_PATH or more, so this copy is never cut.
    size_t n = std::min<size_t>(static_cast<size_t>(path.GetLength()), MAX_PATH - 1);
    std::copy(path.GetString(), path.GetString() + n, m_fileBuffer);
    m_fileBuffer[n] = 0;
    return IDOK;
}

CString CFileDialog::GetFileName() const { return CString(PathFindFileNameW(m_path)); }

CString CFileDialog::GetFileExt() const {
    LPCWSTR ext = PathFindExtensionW(m_path);
    // The extension is returned without its dot; a name with no extension gives an empty string.
    return CString(*ext ? ext + 1 : ext);
}

CString CFileDialog::GetFileTitle() const {
    CString name = GetFileName();
    int dot = name.ReverseFind(u'.');
    // Everything before the last dot: "a.b.txt" gives "a.b".
    return dot < 0 ? name : name.Left(dot);
}

CString CFileDialog::GetFolderPath() const {
    CString folder = m_path;
    // PathRemoveFileSpecW edits the buffer in place, and ReleaseBuffer with no length takes the
    // new length from the terminator it leaves.
    LPWSTR buf = folder.GetBuffer(folder.GetLength());
    PathRemoveFileSpecW(buf);
    folder.ReleaseBuffer();
    return folder;
}

CFolderPickerDialog::CFolderPickerDialog(LPCTSTR folder, DWORD flags, CWnd* parent, DWORD size, BOOL)
    : CFileDialog(TRUE, nullptr, nullptr, flags, nullptr, parent, size, TRUE) {
    if (folder) {
        m_fileName = folder;
        // The folder is copied into m_fileName so lpstrInitialDir points at storage this object
        // owns.
        m_ofn.lpstrInitialDir = m_fileName.GetString();
    }
}

INT_PTR CFolderPickerDialog::DoModal() {
    KelvoFileRequest request;
    request.kind = KelvoFileRequest::PickFolder;
    request.title = m_ofn.lpstrTitle ? m_ofn.lpstrTitle : u"Select Folder";
    request.initialFolder = m_ofn.lpstrInitialDir ? m_ofn.lpstrInitialDir : u"";
    CString path;
    // No default extension is passed, and Choose requires that the folder exists.
    if (!Choose(request, m_ofn.Flags, CString(), path)) return IDCANCEL;
    m_path = path;
    return IDOK;
}
