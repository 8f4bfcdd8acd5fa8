// The host's file object for its writers (wr_stl): a file opened by folder and name.
#pragma once

#include <cstddef>
#include <cstdio>

#include <windows.h>
#include <afx/cstring.h>

class KELVO_EXPORT SysFile {
public:
    SysFile();
    // Closes the file when it is still open.
    ~SysFile();
    SysFile(const SysFile&) = delete;
    SysFile& operator=(const SysFile&) = delete;

    // Opens folder\name. mode as the C library's ("wb" creates or empties the file for writing,
    // "rb" reads); share is the Windows share flag (64: others may read and write), kept as given.
    // False, opening nothing, when the name holds a character a Windows file name cannot hold
    // (\ / : * ? " < > | or a control character), so a name never reaches another folder; when the
    // path does not fit 260 characters; when a file is open already; or when the system refuses.
    bool Open(LPCTSTR folder, LPCTSTR name, LPCTSTR mode, int share);
    // False when a write failed since the open, or nothing was open. A failure of the close itself
    // (the last buffered bytes) sets the Windows last error as Write does.
    bool Close();
    bool IsOpen() const { return m_file != nullptr; }
    // The full path of the open file, with the folder's separators as given.
    const CString& GetPath() const { return m_path; }

    // Appends the bytes; false (and the file marked failed) when not all could be written, with the
    // Windows last error set: ERROR_DISK_FULL when the disk is full, ERROR_FILE_TOO_LARGE when the
    // file may grow no further, ERROR_WRITE_FAULT for any other failure.
    bool Write(const void* data, size_t size);

    // The byte position after the last read or write: of the open file, or, for the part's NCI
    // file (Cnc::Globals::Database::NciBinFileClass, cam_nci.h), of the NCI file; 0 otherwise.
    long long GetFilePosition() const;

private:
    std::FILE* m_file = nullptr;
    CString m_path;
    bool m_failed = false;
    bool m_writing = false;
};
