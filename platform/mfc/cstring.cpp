// CString members and the UTF conversions of the platform.
#include <afxwin.h>

#include <algorithm>
#include <cwctype>

// Counts code units up to the first NUL. A null pointer counts as an empty string, so callers need
// not test it first.
size_t KelvoWcslen(LPCWSTR text) {
    if (!text) return 0;
    size_t n = 0;
    while (text[n]) ++n;
    return n;
}

namespace {
// The code point at text[i], joining a surrogate pair (i then points at its second half); a lone
// surrogate gives 'lone'.
uint32_t DecodeUtf16(std::u16string_view text, size_t& i, uint32_t lone) {
    uint32_t c = text[i];
    // A high surrogate joins only when a low one follows inside the view. For example, D83D DE00
    // gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A high surrogate at the end of the view, or
    // a low one met first, takes the lone branch below.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
        ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
        c = lone;
    }
    return c;
}
}  // namespace

std::string KelvoUtf16ToUtf8(std::u16string_view text) {
    std::string out;
    // The reserve is a lower bound: each UTF-16 unit yields at least one byte, and the string
    // grows past it for non-ASCII text.
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // A lone surrogate cannot be written as UTF-8.
        uint32_t c = DecodeUtf16(text, i, 0xFFFD);
        // The branch picks the UTF-8 length from the size of the code point. For U+00E9, 0xC0 |
        // (0xE9 >> 6) gives 0xC3 and 0x80 | (0xE9 & 0x3F) gives 0xA9. Values above 0xFFFF come
        // only from a joined pair, so the four-byte form stays within U+10FFFF.
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

namespace {
void AppendCodePoint(std::u16string& out, uint32_t c) {
    // Code points above the BMP become a pair: 0x1F600 - 0x10000 = 0xF600, whose top ten bits 0x3D
    // give D83D and whose low ten bits 0x200 give DE00. Values past U+10FFFF and surrogate code
    // points have no UTF-16 form and become U+FFFD.
    if (c >= 0x10000 && c <= 0x10FFFF) {
        c -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        out.push_back(0xFFFD);
    } else {
        out.push_back(static_cast<char16_t>(c));
    }
}
}  // namespace

std::u16string KelvoUtf8ToUtf16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        unsigned char b = static_cast<unsigned char>(text[i]);
        uint32_t c;
        int extra;
        // The lead byte fixes how many continuation bytes follow and leaves its payload bits in c.
        // A stray continuation byte, or a byte from F8 up, fails every test and yields one U+FFFD.
        if (b < 0x80) { c = b; extra = 0; }
        else if ((b & 0xE0) == 0xC0) { c = b & 0x1F; extra = 1; }
        else if ((b & 0xF0) == 0xE0) { c = b & 0x0F; extra = 2; }
        else if ((b & 0xF8) == 0xF0) { c = b & 0x07; extra = 3; }
        else { out.push_back(0xFFFD); ++i; continue; }
        // A sequence cut off, broken or longer than needed gives one U+FFFD for its first byte; what
        // follows is read again, so no valid text after it is lost and no hidden NUL comes through.
        bool ok = i + static_cast<size_t>(extra) < text.size();
        // Each continuation byte adds six bits. A byte without the 10xxxxxx pattern stops the
        // loop, and whatever was shifted in is discarded with the sequence.
        for (int k = 1; ok && k <= extra; ++k) {
            unsigned char n = static_cast<unsigned char>(text[i + k]);
            if ((n & 0xC0) != 0x80) ok = false;
            c = (c << 6) | (n & 0x3F);
        }
        // kMinimum[extra] is the least code point that needs that many bytes. So C0 80 decodes to
        // 0, fails the test and gives U+FFFD; the 80 after it is then read again as a stray byte
        // and gives a second U+FFFD.
        static const uint32_t kMinimum[4] = {0, 0x80, 0x800, 0x10000};
        if (ok && c < kMinimum[extra]) ok = false;
        if (!ok) { out.push_back(0xFFFD); ++i; continue; }
        // Only a complete, shortest-form sequence advances past all its bytes. Surrogates and
        // values past U+10FFFF that get this far are still replaced inside AppendCodePoint.
        AppendCodePoint(out, c);
        i += extra + 1;
    }
    return out;
}

std::wstring KelvoUtf16ToWide(std::u16string_view text) {
    std::wstring out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // wchar_t carries a lone surrogate as it is.
        uint32_t c = DecodeUtf16(text, i, text[i]);
        out.push_back(static_cast<wchar_t>(c));
    }
    return out;
}

std::u16string KelvoWideToUtf16(std::wstring_view text) {
    std::u16string out;
    out.reserve(text.size());
    // Each wchar_t is taken as a whole code point. Values above 0xFFFF are split into a pair, and
    // surrogate values or values past U+10FFFF become U+FFFD.
    for (wchar_t w : text) AppendCodePoint(out, static_cast<uint32_t>(w));
    return out;
}

// A null pointer gives an empty string here and in every pointer constructor and assignment below.
CString::CString(LPCWSTR text) : m_s(text ? text : u"") {}
// A null pointer or a length of zero or less leaves the string empty. Otherwise exactly length
// units are copied, NULs included.
CString::CString(LPCWSTR text, int length) {
    if (text && length > 0) m_s.assign(text, static_cast<size_t>(length));
}
CString::CString(WCHAR ch, int repeat) {
    if (repeat > 0) m_s.assign(static_cast<size_t>(repeat), ch);
}
// Narrow text is read as UTF-8, not through a code page.
CString::CString(const char* text) : m_s(KelvoUtf8ToUtf16(text ? text : "")) {}
CString::CString(const wchar_t* text) : m_s(KelvoWideToUtf16(text ? text : L"")) {}

CString& CString::operator=(LPCWSTR text) { m_s = text ? text : u""; return *this; }
CString& CString::operator=(const char* text) { m_s = KelvoUtf8ToUtf16(text ? text : ""); return *this; }
CString& CString::operator=(const wchar_t* text) { m_s = KelvoWideToUtf16(text ? text : L""); return *this; }
CString& CString::operator=(WCHAR ch) { m_s.assign(1, ch); return *this; }

// Out-of-range indexes throw through AfxThrowInvalidArgException instead of reading past the
// string; an index equal to the length is also refused.
WCHAR CString::GetAt(int index) const {
    if (index < 0 || index >= GetLength()) AfxThrowInvalidArgException();
    return m_s[static_cast<size_t>(index)];
}

void CString::SetAt(int index, WCHAR ch) {
    if (index < 0 || index >= GetLength()) AfxThrowInvalidArgException();
    m_s[static_cast<size_t>(index)] = ch;
}

LPWSTR CString::GetBuffer(int minLength) {
    // The buffer never cuts the current text. For "abc", GetBuffer(10) makes m_s 11 units long:
    // the three originals followed by zeros. GetBuffer(0) keeps the three units plus one NUL slot.
    size_t want = std::max(static_cast<size_t>(std::max(minLength, 0)), m_s.size());
    // The terminator slot inside the string keeps a caller that writes minLength units plus NUL in bounds.
    m_s.resize(want + 1, u'\0');
    // Until ReleaseBuffer runs, m_s includes the padding and the terminator slot, so GetLength and
    // the other members see the longer size.
    return m_s.data();
}

LPWSTR CString::GetBufferSetLength(int length) {
    LPWSTR p = GetBuffer(length);
    // The string is then cut or grown to exactly length units plus a NUL. For "abcdef",
    // GetBufferSetLength(2) leaves "ab" followed by the terminator.
    m_s.resize(static_cast<size_t>(std::max(length, 0)) + 1, u'\0');
    m_s[static_cast<size_t>(std::max(length, 0))] = u'\0';
    return p;
}

void CString::ReleaseBuffer(int newLength) {
    size_t len;
    // A negative length means the caller wrote NUL-terminated text. The length becomes the
    // position of the first NUL, or the whole buffer if there is none; for the "abc" buffer above,
    // ReleaseBuffer() gives 3.
    if (newLength < 0) {
        len = 0;
        while (len < m_s.size() && m_s[len]) ++len;
    } else {
        // An explicit length is clamped to the buffer size, so a value that is too large cannot
        // grow the string.
        len = std::min(static_cast<size_t>(newLength), m_s.size());
    }
    m_s.resize(len);
}

void CString::Truncate(int length) {
    // Truncate only shortens. A length at or above the current size, or a negative one, changes
    // nothing.
    if (length >= 0 && static_cast<size_t>(length) < m_s.size()) m_s.resize(static_cast<size_t>(length));
}

CString& CString::operator+=(const CString& other) { m_s += other.m_s; return *this; }
CString& CString::operator+=(LPCWSTR text) { if (text) m_s += text; return *this; }
CString& CString::operator+=(WCHAR ch) { m_s.push_back(ch); return *this; }
void CString::Append(LPCWSTR text, int length) {
    if (text && length > 0) m_s.append(text, static_cast<size_t>(length));
}

int CString::Compare(LPCWSTR other) const {
    std::u16string_view b(other ? other : u"");
    // Comparison is by raw UTF-16 code unit values, with the result squeezed to -1, 0 or 1.
    int c = std::u16string_view(m_s).compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

namespace {
WCHAR FoldCase(WCHAR c) {
    return static_cast<WCHAR>(std::towlower(static_cast<wint_t>(c)));
}
WCHAR UpperCase(WCHAR c) {
    return static_cast<WCHAR>(std::towupper(static_cast<wint_t>(c)));
}
// Only the ASCII space and the control codes 9 to 13 (tab through carriage return) count as space
// for Trim, TrimLeft and TrimRight.
bool IsSpace(WCHAR c) { return c == u' ' || (c >= 9 && c <= 13); }
}  // namespace

int CString::CompareNoCase(LPCWSTR other) const {
    std::u16string_view b(other ? other : u"");
    size_t n = std::min(m_s.size(), b.size());
    // Units are folded one at a time through towlower. When one string is a prefix of the other,
    // the shorter sorts first, so "abc" against "ABCD" gives -1.
    for (size_t i = 0; i < n; ++i) {
        WCHAR x = FoldCase(m_s[i]), y = FoldCase(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    if (m_s.size() == b.size()) return 0;
    return m_s.size() < b.size() ? -1 : 1;
}

CString CString::Left(int count) const {
    // Counts are clamped to the string, so Left(-1) is empty and Left(100) on "hi" is the whole
    // string.
    count = std::clamp(count, 0, GetLength());
    return CString(std::u16string_view(m_s).substr(0, static_cast<size_t>(count)));
}
CString CString::Right(int count) const {
    count = std::clamp(count, 0, GetLength());
    return CString(std::u16string_view(m_s).substr(m_s.size() - static_cast<size_t>(count)));
}
CString CString::Mid(int first) const { return Mid(first, GetLength()); }
CString CString::Mid(int first, int count) const {
    // first is clamped before count, so count is bounded by what remains: Mid(2, 100) on "hello"
    // gives "llo", and Mid(-3, 2) gives "he".
    first = std::clamp(first, 0, GetLength());
    count = std::clamp(count, 0, GetLength() - first);
    return CString(std::u16string_view(m_s).substr(static_cast<size_t>(first), static_cast<size_t>(count)));
}

int CString::Find(WCHAR ch, int start) const {
    // A start equal to the length returns -1 here. The substring overload below accepts it, and
    // there an empty substring is found at the end.
    if (start < 0 || start >= GetLength()) return -1;
    size_t p = m_s.find(ch, static_cast<size_t>(start));
    return p == std::u16string::npos ? -1 : static_cast<int>(p);
}
int CString::Find(LPCWSTR sub, int start) const {
    if (!sub || start < 0 || start > GetLength()) return -1;
    size_t p = m_s.find(sub, static_cast<size_t>(start));
    return p == std::u16string::npos ? -1 : static_cast<int>(p);
}
int CString::ReverseFind(WCHAR ch) const {
    size_t p = m_s.rfind(ch);
    return p == std::u16string::npos ? -1 : static_cast<int>(p);
}
int CString::FindOneOf(LPCWSTR chars) const {
    if (!chars) return -1;
    size_t p = m_s.find_first_of(chars);
    return p == std::u16string::npos ? -1 : static_cast<int>(p);
}

int CString::Replace(LPCWSTR oldText, LPCWSTR newText) {
    std::u16string_view from(oldText ? oldText : u"");
    std::u16string_view to(newText ? newText : u"");
    // An empty search text would match everywhere, so it replaces nothing and returns 0.
    if (from.empty()) return 0;
    int count = 0;
    std::u16string out;
    size_t pos = 0;
    for (;;) {
        // Matches are taken left to right without overlap: replacing "aa" with "b" in "aaa" gives
        // "ba" and a count of 1.
        size_t hit = m_s.find(from, pos);
        if (hit == std::u16string::npos) break;
        out.append(m_s, pos, hit - pos);
        out.append(to);
        pos = hit + from.size();
        ++count;
    }
    // The rebuilt string is swapped in only when something matched, so a call with no match leaves
    // m_s untouched.
    if (count) {
        out.append(m_s, pos, std::u16string::npos);
        m_s.swap(out);
    }
    return count;
}
int CString::Replace(WCHAR oldCh, WCHAR newCh) {
    int count = 0;
    for (auto& c : m_s)
        if (c == oldCh) { c = newCh; ++count; }
    return count;
}
int CString::Remove(WCHAR ch) {
    size_t before = m_s.size();
    m_s.erase(std::remove(m_s.begin(), m_s.end(), ch), m_s.end());
    // The return value is the number of units removed.
    return static_cast<int>(before - m_s.size());
}
int CString::Insert(int index, LPCWSTR text) {
    // The index is clamped, so a negative one inserts at the front and one past the end appends.
    // The new length is returned.
    index = std::clamp(index, 0, GetLength());
    if (text) m_s.insert(static_cast<size_t>(index), text);
    return GetLength();
}
int CString::Insert(int index, WCHAR ch) {
    index = std::clamp(index, 0, GetLength());
    m_s.insert(m_s.begin() + index, ch);
    return GetLength();
}
int CString::Delete(int index, int count) {
    if (index < 0) index = 0;
    // erase clamps count to what remains after index, so Delete(3, 100) on "hello" gives "hel". An
    // index at or past the end removes nothing.
    if (count > 0 && index < GetLength()) m_s.erase(static_cast<size_t>(index), static_cast<size_t>(count));
    return GetLength();
}

CString& CString::Trim() { return TrimRight().TrimLeft(); }
CString& CString::Trim(LPCWSTR chars) { return TrimRight(chars).TrimLeft(chars); }
CString& CString::TrimLeft() {
    size_t i = 0;
    while (i < m_s.size() && IsSpace(m_s[i])) ++i;
    m_s.erase(0, i);
    return *this;
}
CString& CString::TrimLeft(LPCWSTR chars) {
    // A null or empty set has no members, so find_first_not_of stops at 0 and nothing is removed.
    // A string made only of set members is emptied.
    size_t i = m_s.find_first_not_of(chars ? chars : u"");
    m_s.erase(0, i == std::u16string::npos ? m_s.size() : i);
    return *this;
}
CString& CString::TrimRight() {
    while (!m_s.empty() && IsSpace(m_s.back())) m_s.pop_back();
    return *this;
}
CString& CString::TrimRight(LPCWSTR chars) {
    // find_last_not_of gives the last unit to keep. npos means every unit is in the set, so the
    // string becomes empty.
    size_t i = m_s.find_last_not_of(chars ? chars : u"");
    m_s.resize(i == std::u16string::npos ? 0 : i + 1);
    return *this;
}
CString& CString::MakeUpper() {
    for (auto& c : m_s) c = UpperCase(c);
    return *this;
}
CString& CString::MakeLower() {
    // Lowering uses the same towlower fold as CompareNoCase, one UTF-16 unit at a time.
    for (auto& c : m_s) c = FoldCase(c);
    return *this;
}
CString& CString::MakeReverse() {
    std::reverse(m_s.begin(), m_s.end());
    return *this;
}

CString CString::Tokenize(LPCWSTR delimiters, int& start) const {
    std::u16string_view delims(delimiters ? delimiters : u"");
    // start is both input and output. A start outside the string ends the walk: the result is an
    // empty string and start becomes -1.
    if (start < 0 || start >= GetLength()) { start = -1; return CString(); }
    // Leading delimiters are skipped. "a,,b" with "," gives "a" with start 2, then "b" with start
    // 5; the third call finds 5 out of range and sets -1.
    size_t from = m_s.find_first_not_of(delims, static_cast<size_t>(start));
    if (from == std::u16string::npos) { start = -1; return CString(); }
    size_t to = m_s.find_first_of(delims, from);
    if (to == std::u16string::npos) to = m_s.size();
    start = static_cast<int>(to) + 1;
    return CString(std::u16string_view(m_s).substr(from, to - from));
}
CString CString::SpanExcluding(LPCWSTR chars) const {
    size_t p = m_s.find_first_of(chars ? chars : u"");
    // The prefix runs up to the first unit found in chars. With no such unit, or a null set, the
    // whole string is returned.
    return Left(p == std::u16string::npos ? GetLength() : static_cast<int>(p));
}
CString CString::SpanIncluding(LPCWSTR chars) const {
    // The prefix runs while units are in chars: "42px" with the digits gives "42". A null set
    // gives an empty result for any non-empty string.
    size_t p = m_s.find_first_not_of(chars ? chars : u"");
    return Left(p == std::u16string::npos ? GetLength() : static_cast<int>(p));
}

BOOL CString::LoadString(UINT id) { return LoadString(AfxGetResourceHandle(), id); }
BOOL CString::LoadString(HINSTANCE instance, UINT id) {
    LPCWSTR text = nullptr;
    // Called with a buffer size of 0, LoadStringW stores a read-only pointer to the resource text
    // in text and returns its length. That text need not end in NUL, so exactly len units are
    // copied.
    int len = ::LoadStringW(instance, id, reinterpret_cast<LPWSTR>(&text), 0);
    // A missing resource clears the string as well as returning FALSE.
    if (len <= 0 || !text) { m_s.clear(); return FALSE; }
    m_s.assign(text, static_cast<size_t>(len));
    return TRUE;
}

std::string CString::ToUtf8() const { return KelvoUtf16ToUtf8(m_s); }

// Each operator copies its left side and appends the right, leaving both operands unchanged.
CString operator+(const CString& a, const CString& b) { CString r(a); r += b; return r; }
CString operator+(const CString& a, LPCWSTR b) { CString r(a); r += b; return r; }
CString operator+(LPCWSTR a, const CString& b) { CString r(a); r += b; return r; }
CString operator+(const CString& a, WCHAR b) { CString r(a); r += b; return r; }
CString operator+(WCHAR a, const CString& b) { CString r(a); r += b; return r; }
