// CString::Format with the printf rules of a wide Windows format; numbers go through the C library.
#include <afxwin.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Holds the flags, width and precision read from one conversion. The width is never negative,
// because a negative * width sets left instead.
struct Field {
    bool left = false, plus = false, space = false, alt = false, zero = false;
    int width = 0;
    int precision = -1;  // -1: none given
};

enum class Size { none, hh, h, l, ll, ptr, ld };

// Reads decimal digits and moves p past all of them. Accumulation stops once the value reaches
// 0x7FFFFFFF and the result is clamped there, so "99999999999" yields 2147483647 instead of
// overflowing.
int ReadNumber(LPCWSTR& p) {
    long long n = 0;
    while (*p >= u'0' && *p <= u'9') {
        if (n < 0x7FFFFFFF) n = n * 10 + (*p - u'0');
        ++p;
    }
    return static_cast<int>(n > 0x7FFFFFFF ? 0x7FFFFFFF : n);
}

void Pad(std::u16string& out, size_t count, char16_t ch) { out.append(count, ch); }

// Text with width and justification; Windows pads %s with zeros under the 0 flag.
void PutText(std::u16string& out, std::u16string_view text, const Field& s) {
    // fill is how far the text falls short of the width; text wider than the field is written
    // whole. Left justification always pads with spaces after the text, so the zero flag only
    // matters when the text is right-justified.
    size_t width = static_cast<size_t>(s.width);
    size_t fill = width > text.size() ? width - text.size() : 0;
    if (!s.left) Pad(out, fill, s.zero ? u'0' : u' ');
    out.append(text);
    if (s.left) Pad(out, fill, u' ');
}

// One numeric conversion through snprintf with the same flags, width and precision.
template <typename T>
void PutNumber(std::u16string& out, const Field& s, const char* lengthModifier, char conversion, T value) {
    // The C format is rebuilt from the parsed field: flags -0, width 8, precision 3 and conversion
    // x give "%-08.3llx". The # flag is passed only to conversions the C library defines it for.
    std::string cFormat = "%";
    if (s.left) cFormat += '-';
    if (s.plus) cFormat += '+';
    if (s.space) cFormat += ' ';
    if (s.alt && std::strchr("oxXaAeEfFgG", conversion)) cFormat += '#';
    if (s.zero) cFormat += '0';
    if (s.width > 0) cFormat += std::to_string(s.width);
    if (s.precision >= 0) cFormat += '.' + std::to_string(s.precision);
    cFormat += lengthModifier;
    cFormat += conversion;
    // The first call only measures. The second writes into a buffer with one extra byte for
    // snprintf's terminator, which is then cut off; the output is ASCII, so each byte becomes one
    // UTF-16 unit.
    int n = std::snprintf(nullptr, 0, cFormat.c_str(), value);
    if (n < 0) AfxThrowInvalidArgException();
    std::string text(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(text.data(), text.size(), cFormat.c_str(), value);
    text.resize(static_cast<size_t>(n));
    out.append(text.begin(), text.end());
}

// A precision bounds how far the text is read: the buffer need not be terminated.
template <typename Char>
size_t BoundedLength(const Char* text, int precision) {
    size_t n = 0;
    while ((precision < 0 || n < static_cast<size_t>(precision)) && text[n]) ++n;
    return n;
}

// Reads the argument at the width its size prefix promised and widens it to long long, so the
// single "ll" format in PutNumber fits every size. hh and h cut the promoted int back first, so
// 300 under %hhd prints 44.
long long SignedArg(va_list* args, Size size) {
    switch (size) {
    case Size::hh: return static_cast<signed char>(va_arg(*args, int));
    case Size::h: return static_cast<short>(va_arg(*args, int));
    case Size::ll:
    case Size::ptr: return va_arg(*args, long long);
    default: return va_arg(*args, int);  // l is 32 bits on Windows
    }
}

unsigned long long UnsignedArg(va_list* args, Size size) {
    switch (size) {
    case Size::hh: return static_cast<unsigned char>(va_arg(*args, unsigned int));
    case Size::h: return static_cast<unsigned short>(va_arg(*args, unsigned int));
    case Size::ll:
    case Size::ptr: return va_arg(*args, unsigned long long);
    default: return va_arg(*args, unsigned int);
    }
}

std::u16string FormatArgs(LPCWSTR format, va_list* args) {
    std::u16string out;
    // A null format throws before anything is written.
    if (!format) AfxThrowInvalidArgException();
    for (LPCWSTR p = format; *p;) {
        if (*p != u'%') {
            out.push_back(*p++);
            continue;
        }
        ++p;
        // %% writes one percent sign and reads no argument.
        if (*p == u'%') {
            out.push_back(u'%');
            ++p;
            continue;
        }
        Field s;
        for (;; ++p) {
            if (*p == u'-') s.left = true;
            else if (*p == u'+') s.plus = true;
            else if (*p == u' ') s.space = true;
            else if (*p == u'#') s.alt = true;
            else if (*p == u'0') s.zero = true;
            else break;
        }
        // A * width takes an int argument. A negative one means left justification with its
        // absolute value, and INT_MIN, whose negation would overflow, maps to INT_MAX.
        if (*p == u'*') {
            int w = va_arg(*args, int);
            if (w < 0) {
                s.left = true;
                w = w == -0x7FFFFFFF - 1 ? 0x7FFFFFFF : -w;
            }
            s.width = w;
            ++p;
        } else {
            s.width = ReadNumber(p);
        }
        if (*p == u'.') {
            ++p;
            if (*p == u'*') {
                int prec = va_arg(*args, int);
                // A negative * precision counts as no precision at all.
                s.precision = prec < 0 ? -1 : prec;
                ++p;
            } else {
                s.precision = ReadNumber(p);
            }
        }
        Size size = Size::none;
        bool narrow = false, wide = false;
        // h marks %c and %s as narrow, and l or w marks them as wide; hh does neither. I64 reads
        // 64 bits, I32 the default int, and I, z, t and j read a 64-bit value.
        if (p[0] == u'h' && p[1] == u'h') { size = Size::hh; p += 2; }
        else if (*p == u'h') { size = Size::h; narrow = true; ++p; }
        else if (p[0] == u'l' && p[1] == u'l') { size = Size::ll; p += 2; }
        else if (*p == u'l' || *p == u'w') { size = Size::l; wide = true; ++p; }
        else if (*p == u'L') { size = Size::ld; ++p; }
        else if (p[0] == u'I' && p[1] == u'6' && p[2] == u'4') { size = Size::ll; p += 3; }
        else if (p[0] == u'I' && p[1] == u'3' && p[2] == u'2') { size = Size::none; p += 3; }
        else if (*p == u'I' || *p == u'z' || *p == u't' || *p == u'j') { size = Size::ptr; ++p; }

        char16_t conv = *p;
        // A format that ends after % or its modifiers, such as "50%", reaches the NUL here and
        // throws.
        if (!conv) AfxThrowInvalidArgException();  // a format that ends inside a conversion
        ++p;
        switch (conv) {
        case u'd':
        case u'i':
            // Every integer arrives as long long or unsigned long long after SignedArg or
            // UnsignedArg widened it, so the C format always uses ll.
            PutNumber(out, s, "ll", 'd', SignedArg(args, size));
            break;
        case u'u':
        case u'o':
        case u'x':
        case u'X':
            PutNumber(out, s, "ll", static_cast<char>(conv), UnsignedArg(args, size));
            break;
        case u'e': case u'E': case u'f': case u'F': case u'g': case u'G': case u'a': case u'A':
            PutNumber(out, s, "", static_cast<char>(conv), va_arg(*args, double));  // L is double on Windows
            break;
        case u'c':
        case u'C': {
            int ch = va_arg(*args, int);
            // In this wide format, %c and %s take wide arguments and %C and %S take narrow ones. h
            // makes either narrow, and l or w makes either wide.
            bool asNarrow = narrow || (conv == u'C' && !wide);
            // A narrow character keeps only its low byte: 0x1E9 under %hc gives U+00E9.
            char16_t c = asNarrow ? static_cast<char16_t>(static_cast<unsigned char>(ch)) : static_cast<char16_t>(ch);
            PutText(out, std::u16string_view(&c, 1), s);
            break;
        }
        case u's':
        case u'S': {
            bool asNarrow = narrow || (conv == u'S' && !wide);
            std::u16string text;
            if (asNarrow) {
                const char* a = va_arg(*args, const char*);
                text = a ? KelvoUtf8ToUtf16(std::string_view(a, BoundedLength(a, s.precision))) : u"(null)";  // UTF-8 here
            } else {
                LPCWSTR w = va_arg(*args, LPCWSTR);
                text = w ? std::u16string(w, BoundedLength(w, s.precision)) : u"(null)";
            }
            // After conversion the precision applies again, now in UTF-16 units. "é!" under %.2hs
            // reads two bytes, C3 A9, and yields the single unit U+00E9.
            if (s.precision >= 0 && text.size() > static_cast<size_t>(s.precision)) text.resize(static_cast<size_t>(s.precision));
            PutText(out, text, s);
            break;
        }
        case u'p': {
            // Windows writes a pointer as 16 upper-case hex digits, whatever the flags.
            char digits[17];
            std::snprintf(digits, sizeof digits, "%016llX",
                          static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(va_arg(*args, void*))));
            std::u16string text(digits, digits + 16);
            // Width and left justification still apply, padded with spaces only.
            Field plain = s;
            plain.zero = false;
            PutText(out, text, plain);
            break;
        }
        case u'n':
            // Windows refuses %n unless a program opts in; writing through it is never wanted here.
            AfxThrowInvalidArgException();
        default:
            // Any other conversion letter throws instead of being copied through.
            AfxThrowInvalidArgException();
        }
    }
    return out;
}

}  // namespace

void CString::FormatV(LPCWSTR format, va_list args) {
    va_list copy;
    // FormatArgs reads from a copy, so the caller's va_list is not advanced. The copy is ended on
    // both the normal and the throwing path.
    va_copy(copy, args);
    try {
        std::u16string text = FormatArgs(format, &copy);
        va_end(copy);
        // The string is replaced only after the whole format has succeeded, so a throw leaves its
        // old text in place.
        m_s.swap(text);
    } catch (...) {
        va_end(copy);
        throw;
    }
}

void CString::Format(LPCWSTR format, ...) {
    va_list args;
    va_start(args, format);
    // Format ends its own va_list on every path; FormatV ends only the copy it made.
    try {
        FormatV(format, args);
    } catch (...) {
        va_end(args);
        throw;
    }
    va_end(args);
}

void CString::AppendFormat(LPCWSTR format, ...) {
    va_list args;
    va_start(args, format);
    // The text is formatted into a separate CString and appended afterwards, so a failing format
    // leaves this string unchanged.
    CString tail;
    try {
        tail.FormatV(format, args);
    } catch (...) {
        va_end(args);
        throw;
    }
    va_end(args);
    m_s += tail.m_s;
}

void CString::Format(UINT formatId, ...) {
    CString format;
    // The format comes from the string table. When that id has no string, the result is emptied
    // and no argument is read.
    if (!format.LoadString(formatId)) {
        Empty();
        return;
    }
    va_list args;
    va_start(args, formatId);
    try {
        FormatV(format, args);
    } catch (...) {
        va_end(args);
        throw;
    }
    va_end(args);
}
