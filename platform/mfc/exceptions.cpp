// MFC's exception classes: messages, constructors and the AfxThrow functions (all throw by pointer).
#include <afxwin.h>

#include <algorithm>

namespace {

// Copies text into a caller's buffer of size units, cut to fit, always terminated.
BOOL CopyMessage(const CString& text, LPWSTR buffer, UINT size, UINT* helpContext) {
    // The help context is cleared on every path, even when nothing can be copied.
    if (helpContext) *helpContext = 0;
    // A null or empty buffer gets nothing and reports FALSE, so ReportError falls back to its own
    // text.
    if (!buffer || size == 0) return FALSE;
    // At most size - 1 units are copied to leave room for the terminator; for a 20-unit text and
    // size 16, n is 15 and buffer[15] ends it.
    size_t n = std::min(static_cast<size_t>(text.GetLength()), static_cast<size_t>(size) - 1);
    std::copy_n(text.GetString(), n, buffer);
    buffer[n] = u'\0';
    return TRUE;
}

// The messages name the file as "%1" does in MFC's texts.
CString WithFileName(const char* before, const CString& fileName, const char* after) {
    CString text(before);
    // An empty name is replaced by a fixed phrase so the sentence still reads whole; the before
    // and after texts go round it unchanged.
    text += fileName.IsEmpty() ? CString("an unnamed file") : fileName;
    text += after;
    return text;
}

}  // namespace

CException::~CException() = default;

// The base class has no text of its own: it empties the buffer when there is room and returns
// FALSE, which tells ReportError to fall back.
BOOL CException::GetErrorMessage(LPWSTR buffer, UINT size, UINT* helpContext) const {
    if (helpContext) *helpContext = 0;
    if (buffer && size > 0) buffer[0] = u'\0';
    return FALSE;
}

int CException::ReportError(UINT type, UINT messageId) {
    WCHAR text[512];
    // The exception's own message wins when it is produced and not empty; the fixed 512-unit
    // buffer means CopyMessage cuts longer texts.
    if (GetErrorMessage(text, 512) && text[0]) return AfxMessageBox(text, type);
    // Next comes the caller's string resource when messageId is nonzero, and last a fixed text, so
    // every path ends in a message box.
    if (messageId) return AfxMessageBox(messageId, type);
    return AfxMessageBox(u"No error message is available.", type);
}

BOOL CInvalidArgException::GetErrorMessage(LPWSTR buffer, UINT size, UINT* helpContext) const {
    return CopyMessage(CString("Encountered an improper argument."), buffer, size, helpContext);
}

BOOL CMemoryException::GetErrorMessage(LPWSTR buffer, UINT size, UINT* helpContext) const {
    return CopyMessage(CString("Out of memory."), buffer, size, helpContext);
}

BOOL CNotSupportedException::GetErrorMessage(LPWSTR buffer, UINT size, UINT* helpContext) const {
    return CopyMessage(CString("An unsupported operation was attempted."), buffer, size, helpContext);
}

// m_lOsError keeps the Windows error code that goes with the cause, and fileName is kept for the
// message texts.
CFileException::CFileException(int cause, LONG osError, LPCWSTR fileName)
    : m_cause(cause), m_lOsError(osError), m_strFileName(fileName) {}

BOOL CFileException::GetErrorMessage(LPWSTR buffer, UINT size, UINT* helpContext) const {
    const CString& f = m_strFileName;
    CString text;
    // Each cause picks a sentence with the file name set in; an unlisted cause falls to a generic
    // text, so the result depends only on the buffer.
    switch (m_cause) {
    case none: text = "No error occurred."; break;
    case fileNotFound: text = WithFileName("", f, " was not found."); break;
    case badPath: text = WithFileName("", f, " contains an incorrect path."); break;
    case tooManyOpenFiles: text = WithFileName("", f, " could not be opened because there are too many open files."); break;
    case accessDenied: text = WithFileName("Access to ", f, " was denied."); break;
    case invalidFile: text = WithFileName("An incorrect file handle was associated with ", f, "."); break;
    case removeCurrentDir: text = WithFileName("", f, " could not be removed because it is the current directory."); break;
    case directoryFull: text = WithFileName("", f, " could not be created because the directory is full."); break;
    case badSeek: text = WithFileName("Seek failed on ", f, "."); break;
    case hardIO: text = WithFileName("A hardware I/O error was reported while accessing ", f, "."); break;
    case sharingViolation: text = WithFileName("A sharing violation occurred while accessing ", f, "."); break;
    case lockViolation: text = WithFileName("A locking violation occurred while accessing ", f, "."); break;
    case diskFull: text = WithFileName("Disk full while accessing ", f, "."); break;
    case endOfFile: text = WithFileName("An attempt was made to access ", f, " past its end."); break;
    default: text = WithFileName("An unknown error occurred while accessing ", f, "."); break;
    }
    return CopyMessage(text, buffer, size, helpContext);
}

CArchiveException::CArchiveException(int cause, LPCWSTR fileName) : m_cause(cause), m_strFileName(fileName) {}

BOOL CArchiveException::GetErrorMessage(LPWSTR buffer, UINT size, UINT* helpContext) const {
    const CString& f = m_strFileName;
    CString text;
    // Causes outside the listed ones read as an unexpected error while reading.
    switch (m_cause) {
    case none: text = "No error occurred."; break;
    case readOnly: text = WithFileName("Tried to write to ", f, " while it was being read."); break;
    case endOfFile: text = WithFileName("An unexpected end of file was found while reading ", f, "."); break;
    case writeOnly: text = WithFileName("Tried to read from ", f, " while it was being written."); break;
    case badIndex: text = WithFileName("", f, " has an incorrect format."); break;
    case badClass: text = WithFileName("", f, " contained an unexpected object."); break;
    case badSchema: text = WithFileName("", f, " contains an incorrect schema."); break;
    default: text = WithFileName("An unexpected error occurred while reading ", f, "."); break;
    }
    return CopyMessage(text, buffer, size, helpContext);
}

// Each AfxThrow function throws a new heap object by pointer; whoever catches it owns it and frees
// it with Delete, as CFile::Abort does.
void AfxThrowInvalidArgException() { throw new CInvalidArgException; }
void AfxThrowMemoryException() { throw new CMemoryException; }
void AfxThrowUserException() { throw new CUserException; }
void AfxThrowFileException(int cause, LONG osError, LPCWSTR fileName) {
    throw new CFileException(cause, osError, fileName);
}
void AfxThrowArchiveException(int cause, LPCWSTR fileName) { throw new CArchiveException(cause, fileName); }
