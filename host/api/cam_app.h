// The host application as the modules reach it: the current part's path, opening a file with the
// program the system associates with it, and the host's file check.
#pragma once

#include <windows.h>
#include <afx/cstring.h>

// The host application's interface.
class KELVO_EXPORT CMastercamInterface {
public:
    // The current part file's full path; empty for a part that was never saved or opened.
    CString GetPartFilePath() const;
};

// The host application; always there while the host runs.
KELVO_EXPORT CMastercamInterface* GetMastercamApp();

// Opens the file with the program the system associates with it, as a double click would (the
// transcript records it; no program is started here). wait: the host waits for that program to end.
// Answers a value above 32 on success, or 2 (file not found) when there is no such file.
KELVO_EXPORT int OurShellExecute(bool wait, LPCTSTR file, LPCTSTR parameters, LPCTSTR directory);

// True when the path names an existing file; a folder counts only when folderToo is true.
KELVO_EXPORT bool file_exists(LPCTSTR path, bool folderToo);
