// ATL's text conversion classes, as far as the modules use them: CT2W hands a library that takes
// wide text (pugixml) the text of a CString. On this platform the library's wide text is wchar_t
// (32 bits), so the class converts where Windows only passes the pointer on.
#pragma once

#include <afxwin.h>

#include <string>

class CT2W {
public:
    CT2W(LPCTSTR text) : m_text(KelvoUtf16ToWide(text ? std::u16string_view(text) : std::u16string_view())) {}
    CT2W(const CString& text) : m_text(KelvoUtf16ToWide(text.Str())) {}
    CT2W(const CT2W&) = delete;
    CT2W& operator=(const CT2W&) = delete;
    operator const wchar_t*() const { return m_text.c_str(); }

private:
    std::wstring m_text;
};
