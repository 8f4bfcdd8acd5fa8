// MFC's exception classes. MFC throws them by pointer; a catcher calls Delete().
#pragma once

// Delete() frees the object with delete this, so each exception caught through these macros must
// have been made with new and must not be used after Delete; the virtual destructor lets a
// CException* free any derived class.
class KELVO_PLATFORM_API CException {
public:
    virtual ~CException();
    void Delete() { delete this; }
    virtual BOOL GetErrorMessage(LPWSTR buffer, UINT size, UINT* helpContext = nullptr) const;
    // Shows the exception's own message in a message box (the string messageId, or MFC's
    // "no message" text, when it has none) and answers the box's answer.
    virtual int ReportError(UINT type = MB_OK, UINT messageId = 0);
};

class KELVO_PLATFORM_API CInvalidArgException : public CException {
public:
    BOOL GetErrorMessage(LPWSTR buffer, UINT size, UINT* helpContext = nullptr) const override;
};
class KELVO_PLATFORM_API CMemoryException : public CException {
public:
    BOOL GetErrorMessage(LPWSTR buffer, UINT size, UINT* helpContext = nullptr) const override;
};
// It has no message of its own: CWnd::AfxWndProc takes a CUserException as already reported and
// only deletes it.
class KELVO_PLATFORM_API CUserException : public CException {};
class KELVO_PLATFORM_API CNotSupportedException : public CException {
public:
    BOOL GetErrorMessage(LPWSTR buffer, UINT size, UINT* helpContext = nullptr) const override;
};

class KELVO_PLATFORM_API CFileException : public CException {
public:
    // Causes count from none = 0 to endOfFile = 14 and land in m_cause; CFile throws badPath for a
    // path of MAX_PATH units or more.
    enum {
        none, genericException, fileNotFound, badPath, tooManyOpenFiles, accessDenied,
        invalidFile, removeCurrentDir, directoryFull, badSeek, hardIO, sharingViolation,
        lockViolation, diskFull, endOfFile
    };
    explicit CFileException(int cause = none, LONG osError = -1, LPCWSTR fileName = nullptr);
    int m_cause;
    LONG m_lOsError;
    CString m_strFileName;
    BOOL GetErrorMessage(LPWSTR buffer, UINT size, UINT* helpContext = nullptr) const override;
};

class KELVO_PLATFORM_API CArchiveException : public CException {
public:
    // Here endOfFile is 3, not CFileException's 14, so test m_cause against the enum of the class
    // caught; a typed CArchive read past the end throws this one.
    enum {
        none, genericException, readOnly, endOfFile, writeOnly, badIndex, badClass, badSchema
    };
    explicit CArchiveException(int cause = none, LPCWSTR fileName = nullptr);
    int m_cause;
    CString m_strFileName;
    BOOL GetErrorMessage(LPWSTR buffer, UINT size, UINT* helpContext = nullptr) const override;
};

[[noreturn]] KELVO_PLATFORM_API void AfxThrowInvalidArgException();
[[noreturn]] KELVO_PLATFORM_API void AfxThrowMemoryException();
[[noreturn]] KELVO_PLATFORM_API void AfxThrowUserException();
[[noreturn]] KELVO_PLATFORM_API void AfxThrowFileException(int cause, LONG osError = -1, LPCWSTR fileName = nullptr);
[[noreturn]] KELVO_PLATFORM_API void AfxThrowArchiveException(int cause, LPCWSTR fileName = nullptr);

// MFC's TRY/CATCH macros map onto C++ exceptions thrown by pointer.
#define TRY try
// Each clause catches a pointer, so a CATCH for a base class placed first hides later ones for
// derived classes, and CATCH_ALL catches only CException-derived pointers.
#define CATCH(cls, e) catch (cls * e)
#define AND_CATCH(cls, e) catch (cls * e)
#define END_CATCH
#define CATCH_ALL(e) catch (CException * e)
#define AND_CATCH_ALL(e) catch (CException * e)
#define END_CATCH_ALL
#define THROW(e) throw e
#define THROW_LAST() throw
