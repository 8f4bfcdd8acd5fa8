// CString: MFC's wide string, UTF-16 code units, with the members the suite uses.
#pragma once

#include <cstdarg>
#include <string>
#include <string_view>

class KELVO_PLATFORM_API CString {
public:
    typedef WCHAR XCHAR;
    typedef const WCHAR* PCXSTR;

    CString() = default;
    CString(const CString&) = default;
    CString(CString&&) noexcept = default;
    CString& operator=(const CString&) = default;
    CString& operator=(CString&&) noexcept = default;
    CString(LPCWSTR text);
    CString(LPCWSTR text, int length);
    CString(WCHAR ch, int repeat = 1);
    // 8-bit text is taken as UTF-8 (this platform's ANSI code page).
    CString(const char* text);
    // pugixml's and the C library's wide text (UTF-32 here).
    CString(const wchar_t* text);
    explicit CString(std::u16string_view text) : m_s(text) {}
    CString(const std::wstring& text) : CString(text.c_str()) {}

    CString& operator=(LPCWSTR text);
    CString& operator=(const char* text);
    CString& operator=(const wchar_t* text);
    CString& operator=(WCHAR ch);

    int GetLength() const { return static_cast<int>(m_s.size()); }
    bool IsEmpty() const { return m_s.empty(); }
    void Empty() { m_s.clear(); }
    WCHAR GetAt(int index) const;
    void SetAt(int index, WCHAR ch);
    WCHAR operator[](int index) const { return GetAt(index); }
    operator LPCWSTR() const { return m_s.c_str(); }
    LPCWSTR GetString() const { return m_s.c_str(); }

    // A writable buffer of at least minLength code units plus a terminator; ReleaseBuffer ends it.
    LPWSTR GetBuffer(int minLength = 0);
    LPWSTR GetBufferSetLength(int length);
    void ReleaseBuffer(int newLength = -1);
    void Truncate(int length);

    CString& operator+=(const CString& other);
    CString& operator+=(LPCWSTR text);
    CString& operator+=(WCHAR ch);
    CString& operator+=(const char* text) { return *this += CString(text); }
    void Append(LPCWSTR text) { *this += text; }
    void Append(LPCWSTR text, int length);
    void AppendChar(WCHAR ch) { m_s.push_back(ch); }

    int Compare(LPCWSTR other) const;
    int CompareNoCase(LPCWSTR other) const;
    CString Left(int count) const;
    CString Right(int count) const;
    CString Mid(int first) const;
    CString Mid(int first, int count) const;
    int Find(WCHAR ch, int start = 0) const;
    int Find(LPCWSTR sub, int start = 0) const;
    int ReverseFind(WCHAR ch) const;
    int FindOneOf(LPCWSTR chars) const;
    int Replace(LPCWSTR oldText, LPCWSTR newText);
    int Replace(WCHAR oldCh, WCHAR newCh);
    int Remove(WCHAR ch);
    int Insert(int index, LPCWSTR text);
    int Insert(int index, WCHAR ch);
    int Delete(int index, int count = 1);
    CString& Trim();
    CString& Trim(LPCWSTR chars);
    CString& TrimLeft();
    CString& TrimLeft(LPCWSTR chars);
    CString& TrimRight();
    CString& TrimRight(LPCWSTR chars);
    CString& MakeUpper();
    CString& MakeLower();
    CString& MakeReverse();
    CString Tokenize(LPCWSTR delimiters, int& start) const;
    CString SpanExcluding(LPCWSTR chars) const;
    CString SpanIncluding(LPCWSTR chars) const;

    // printf with the Windows rules of a wide format: %s is wide, %S narrow; see cstring_format.cpp.
    void Format(LPCWSTR format, ...);
    void FormatV(LPCWSTR format, va_list args);
    void AppendFormat(LPCWSTR format, ...);
    // The format text is a string of the current resource handle.
    void Format(UINT formatId, ...);

    // Loads a string of MFC's current resource handle; FALSE (and an empty string) when it lacks it.
    BOOL LoadString(UINT id);
    BOOL LoadString(HINSTANCE instance, UINT id);

    // Platform conversion (this build only): UTF-8 text.
    std::string ToUtf8() const;
    const std::u16string& Str() const { return m_s; }
    std::u16string& Str() { return m_s; }

private:
    std::u16string m_s;
};

typedef CString CStringW;

KELVO_PLATFORM_API CString operator+(const CString& a, const CString& b);
KELVO_PLATFORM_API CString operator+(const CString& a, LPCWSTR b);
KELVO_PLATFORM_API CString operator+(LPCWSTR a, const CString& b);
KELVO_PLATFORM_API CString operator+(const CString& a, WCHAR b);
KELVO_PLATFORM_API CString operator+(WCHAR a, const CString& b);
inline bool operator==(const CString& a, const CString& b) { return a.Str() == b.Str(); }
inline bool operator==(const CString& a, LPCWSTR b) { return a.Compare(b) == 0; }
inline bool operator==(LPCWSTR a, const CString& b) { return b.Compare(a) == 0; }
inline bool operator!=(const CString& a, const CString& b) { return !(a == b); }
inline bool operator!=(const CString& a, LPCWSTR b) { return !(a == b); }
inline bool operator!=(LPCWSTR a, const CString& b) { return !(a == b); }
inline bool operator<(const CString& a, const CString& b) { return a.Str() < b.Str(); }

// Text conversions used by the platform and by tests.
KELVO_PLATFORM_API std::string KelvoUtf16ToUtf8(std::u16string_view text);
KELVO_PLATFORM_API std::u16string KelvoUtf8ToUtf16(std::string_view text);
KELVO_PLATFORM_API std::wstring KelvoUtf16ToWide(std::u16string_view text);
KELVO_PLATFORM_API std::u16string KelvoWideToUtf16(std::wstring_view text);
KELVO_PLATFORM_API size_t KelvoWcslen(LPCWSTR text);
