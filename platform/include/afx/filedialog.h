// MFC's file and folder dialogs; the simulated user chooses the path or cancels.
#pragma once

// Bits that combine with | into the constructor's flags, as its default OFN_HIDEREADONLY |
// OFN_OVERWRITEPROMPT shows.
#define OFN_READONLY 0x00000001
#define OFN_OVERWRITEPROMPT 0x00000002
#define OFN_HIDEREADONLY 0x00000004
#define OFN_NOCHANGEDIR 0x00000008
#define OFN_PATHMUSTEXIST 0x00000800
#define OFN_FILEMUSTEXIST 0x00001000
#define OFN_EXPLORER 0x00080000

// Only these fields of the Windows structure exist; lStructSize starts as this struct's own size.
struct OPENFILENAMEW {
    DWORD lStructSize = sizeof(OPENFILENAMEW);
    HWND hwndOwner = nullptr;
    LPCWSTR lpstrFilter = nullptr;
    LPWSTR lpstrFile = nullptr;
    DWORD nMaxFile = 0;
    LPCWSTR lpstrInitialDir = nullptr;
    LPCWSTR lpstrTitle = nullptr;
    DWORD Flags = 0;
    LPCWSTR lpstrDefExt = nullptr;
};
typedef OPENFILENAMEW OPENFILENAME;

// DoModal takes the simulated user's choice or cancel, and GetPathName answers m_path; the default
// flags hide the read-only box and ask before overwriting.
class KELVO_PLATFORM_API CFileDialog : public CDialog {
public:
    CFileDialog(BOOL openFileDialog, LPCTSTR defExt = nullptr, LPCTSTR fileName = nullptr,
                DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCTSTR filter = nullptr, CWnd* parent = nullptr,
                DWORD size = 0, BOOL vistaStyle = TRUE);
    INT_PTR DoModal() override;
    CString GetPathName() const { return m_path; }
    CString GetFileName() const;
    CString GetFileExt() const;
    CString GetFileTitle() const;
    CString GetFolderPath() const;

    OPENFILENAME m_ofn;

protected:
    BOOL m_bOpenFileDialog;
    CString m_defExt;
    CString m_fileName;
    CString m_filter;  // as given, with '|' separators
    CString m_path;
    // MAX_PATH (260) units, the length at which CFile already fails with badPath.
    WCHAR m_fileBuffer[MAX_PATH];
};

// Shares CFileDialog's members and getters; only the constructor and DoModal are its own.
class KELVO_PLATFORM_API CFolderPickerDialog : public CFileDialog {
public:
    CFolderPickerDialog(LPCTSTR folder = nullptr, DWORD flags = 0, CWnd* parent = nullptr, DWORD size = 0,
                        BOOL nonFileSystemFolders = FALSE);
    INT_PTR DoModal() override;
};
