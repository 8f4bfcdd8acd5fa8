// CArchive: a buffer between typed values and a CFile, in MFC's byte layout.
#include <afxwin.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>

// Values are copied as they lie in memory; the files are little-endian.
static_assert(std::endian::native == std::endian::little, "archive values are copied as little-endian bytes");

namespace {

// The largest raw transfer handed to the file at once (CFile counts in UINT).
constexpr ULONGLONG kChunk = 1u << 30;

// Code points from 0x10000 up become a surrogate pair. For U+1F600 the offset 0xF600 gives high
// 0xD800 + 0x3D = 0xD83D and low 0xDC00 + 0x200 = 0xDE00.
void AppendCodePoint(std::u16string& out, uint32_t c) {
    if (c >= 0x10000) {
        c -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
        out.push_back(static_cast<char16_t>(c));
    }
}

// 8-bit archive text: UTF-8 where it is valid UTF-8, any other byte as Latin-1 (files from a Windows
// ANSI code page keep their accented letters).
std::u16string DecodeEightBit(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        auto b = static_cast<unsigned char>(text[i]);
        // Only the lead bytes C2–DF, E0–EF and F0–F4 announce 1, 2 or 3 continuation bytes. ASCII,
        // stray continuation bytes, C0, C1 and F5–FF get 0, which leaves ok false, so they pass
        // through as Latin-1.
        size_t extra = b >= 0xC2 && b <= 0xDF ? 1 : b >= 0xE0 && b <= 0xEF ? 2 : b >= 0xF0 && b <= 0xF4 ? 3 : 0;
        uint32_t c = extra == 1 ? (b & 0x1Fu) : extra == 2 ? (b & 0x0Fu) : (b & 0x07u);
        // All continuation bytes must lie inside the text. For the Latin-1 bytes E9 61 ("éa"), E9
        // wants two more bytes but only one is left, so it becomes U+00E9 and 'a' is read on its
        // own.
        bool ok = extra > 0 && i + extra < text.size();
        for (size_t k = 1; ok && k <= extra; ++k) {
            auto n = static_cast<unsigned char>(text[i + k]);
            if ((n & 0xC0) != 0x80) ok = false;
            c = (c << 6) | (n & 0x3Fu);
        }
        static const uint32_t kMinimum[4] = {0, 0x80, 0x800, 0x10000};
        // Overlong forms, values past U+10FFFF and surrogate code points are rejected. In that
        // case only the lead byte is taken as Latin-1, and the bytes after it are decoded afresh.
        if (ok && (c < kMinimum[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))) ok = false;
        if (ok) {
            AppendCodePoint(out, c);
            i += extra + 1;
        } else {
            out.push_back(static_cast<char16_t>(b));
            ++i;
        }
    }
    return out;
}

// The length prefix of an archive string, with or without the wide marker FF FE FF.
ULONGLONG ReadStringLength(CArchive& ar, bool& wide) {
    wide = false;
    BYTE b;
    ar >> b;
    // The length grows through escapes: a byte below FF is the length, else a WORD follows. The
    // WORD FFFE marks UTF-16 text and restarts the length with a byte. FFFF then escapes to a
    // UINT, and FFFFFFFF to a 64-bit length. So FF FE FF 05 is a wide text of 5 units.
    if (b < 0xFF) return b;
    WORD w;
    ar >> w;
    if (w == 0xFFFE) {
        wide = true;
        ar >> b;
        if (b < 0xFF) return b;
        ar >> w;
    }
    if (w < 0xFFFF) return w;
    UINT d;
    ar >> d;
    if (d < 0xFFFFFFFFu) return d;
    ULONGLONG q;
    ar >> q;
    return q;
}

}  // namespace

CArchive::CArchive(CFile* file, UINT mode, int bufferSize, void* buffer) : m_pFile(file), m_nMode(mode) {
    if (!file) AfxThrowInvalidArgException();
    // Room for the widest value, so that a typed value never straddles a refill.
    if (bufferSize < 16) bufferSize = 16;
    m_bufSize = static_cast<UINT>(bufferSize);
    // A caller's buffer is used in place and must outlive the archive; otherwise the archive owns
    // m_buffer.
    if (buffer) {
        m_bufStart = static_cast<BYTE*>(buffer);
    } else {
        m_buffer.resize(m_bufSize);
        m_bufStart = m_buffer.data();
    }
    m_cur = m_bufStart;
    // A loading archive starts empty, so the first Take refills. A storing one marks m_max as the
    // end of the room to write into.
    m_max = IsLoading() ? m_bufStart : m_bufStart + m_bufSize;
    m_strFileName = file->GetFilePath();
}

CArchive::~CArchive() {
    // Close can throw, and an exception leaving a destructor would end the program, so it is
    // caught and deleted here. Abort then detaches the file either way.
    if (m_pFile && !(m_nMode & bNoFlushOnDelete)) {
        try {
            Close();
        } catch (CException* e) {
            e->Delete();
        }
    }
    Abort();
}

BOOL CArchive::IsBufferEmpty() const { return IsLoading() ? m_cur == m_max : m_cur == m_bufStart; }

void CArchive::CheckOpen() const {
    if (!m_pFile) AfxThrowArchiveException(CArchiveException::genericException, m_strFileName);
}

// The unread bytes are moved to the front and the rest of the buffer is filled from the file. The
// call throws endOfFile only when fewer than `needed` bytes are then buffered, so FillBuffer(0)
// never throws.
void CArchive::FillBuffer(UINT needed) {
    UINT have = static_cast<UINT>(m_max - m_cur);
    if (have && m_cur != m_bufStart) std::memmove(m_bufStart, m_cur, have);
    m_cur = m_bufStart;
    m_max = m_bufStart + have;
    have += m_pFile->Read(m_max, m_bufSize - have);
    m_max = m_bufStart + have;
    if (have < needed) AfxThrowArchiveException(CArchiveException::endOfFile, m_strFileName);
}

void CArchive::FlushBuffer() {
    if (m_cur == m_bufStart) return;
    UINT pending = static_cast<UINT>(m_cur - m_bufStart);
    m_pFile->Write(m_bufStart, pending);
    m_cur = m_bufStart;
}

// A typed value is at most 8 bytes and the buffer at least 16, so one refill always makes room for
// it.
void CArchive::Take(void* out, UINT size) {
    CheckOpen();
    if (!IsLoading()) AfxThrowArchiveException(CArchiveException::writeOnly, m_strFileName);
    if (static_cast<UINT>(m_max - m_cur) < size) FillBuffer(size);
    std::memcpy(out, m_cur, size);
    m_cur += size;
}

void CArchive::Put(const void* in, UINT size) {
    CheckOpen();
    if (IsLoading()) AfxThrowArchiveException(CArchiveException::readOnly, m_strFileName);
    // After FlushBuffer the whole buffer is free, which holds any typed value.
    if (static_cast<UINT>(m_max - m_cur) < size) FlushBuffer();
    std::memcpy(m_cur, in, size);
    m_cur += size;
}

// The answer falls short of count only when the file ends. With a 4096-byte buffer holding 3 bytes
// and count 10000, the 3 are copied and the other 9997 are read straight from the file. If the
// file gives fewer, the loop refills until a refill brings nothing.
UINT CArchive::Read(void* buffer, UINT count) {
    CheckOpen();
    if (!IsLoading()) AfxThrowArchiveException(CArchiveException::writeOnly, m_strFileName);
    if (count == 0) return 0;
    auto* out = static_cast<BYTE*>(buffer);
    UINT done = std::min(count, static_cast<UINT>(m_max - m_cur));
    std::memcpy(out, m_cur, done);
    m_cur += done;
    // Large blocks go straight from the file; small tails through the buffer.
    if (count - done >= m_bufSize) done += m_pFile->Read(out + done, count - done);
    while (done < count) {
        FillBuffer(0);
        UINT part = std::min(count - done, static_cast<UINT>(m_max - m_cur));
        if (part == 0) break;
        std::memcpy(out + done, m_cur, part);
        m_cur += part;
        done += part;
    }
    return done;
}

// Bytes that fit go into the buffer. Otherwise the buffer is flushed first so that the order is
// kept, and then a block of at least a whole buffer goes straight to the file, while a smaller one
// goes into the emptied buffer.
void CArchive::Write(const void* buffer, UINT count) {
    CheckOpen();
    if (IsLoading()) AfxThrowArchiveException(CArchiveException::readOnly, m_strFileName);
    if (count == 0) return;
    const auto* in = static_cast<const BYTE*>(buffer);
    UINT room = static_cast<UINT>(m_max - m_cur);
    if (count <= room) {
        std::memcpy(m_cur, in, count);
        m_cur += count;
        return;
    }
    FlushBuffer();
    if (count >= m_bufSize) {
        m_pFile->Write(in, count);
    } else {
        std::memcpy(m_cur, in, count);
        m_cur += count;
    }
}

void CArchive::Flush() {
    CheckOpen();
    if (IsLoading()) {
        // The file position goes back to the first byte not yet taken.
        if (m_max != m_cur) m_pFile->Seek(-static_cast<LONGLONG>(m_max - m_cur), CFile::current);
        m_cur = m_max = m_bufStart;
    } else {
        FlushBuffer();
    }
}

// After Close the archive has no file: a second Close does nothing, and every other call throws
// through CheckOpen.
void CArchive::Close() {
    if (!m_pFile) return;
    Flush();
    m_pFile = nullptr;
}

// Buffered bytes are dropped without being written.
void CArchive::Abort() {
    m_pFile = nullptr;
    m_cur = m_bufStart;
    m_max = IsLoading() ? m_bufStart : m_bufStart + m_bufSize;
}

// The bytes buffered but not yet taken, plus what the file holds past its position. The string
// reader relies on this to check a length before allocating.
ULONGLONG CArchive::BytesLeft() const {
    ULONGLONG length = m_pFile->GetLength();
    ULONGLONG position = m_pFile->GetPosition();
    return static_cast<ULONGLONG>(m_max - m_cur) + (length > position ? length - position : 0);
}

// The same escape scheme as string lengths, starting at a WORD. WriteCount below mirrors it: 70000
// is written as FF FF followed by 70000 as a UINT.
DWORD_PTR CArchive::ReadCount() {
    WORD w;
    *this >> w;
    if (w != 0xFFFF) return w;
    UINT d;
    *this >> d;
    if (d != 0xFFFFFFFFu) return d;
    ULONGLONG q;
    *this >> q;
    return static_cast<DWORD_PTR>(q);
}

void CArchive::WriteCount(DWORD_PTR count) {
    if (count < 0xFFFF) {
        *this << static_cast<WORD>(count);
        return;
    }
    *this << static_cast<WORD>(0xFFFF);
    if (count < 0xFFFFFFFFu) {
        *this << static_cast<UINT>(count);
        return;
    }
    *this << static_cast<UINT>(0xFFFFFFFFu);
    *this << static_cast<ULONGLONG>(count);
}

CArchive& CArchive::operator<<(BYTE v) { Put(&v, 1); return *this; }
// A bool is one byte, 1 or 0; reading takes any nonzero byte as true.
CArchive& CArchive::operator<<(bool v) { BYTE b = v ? 1 : 0; Put(&b, 1); return *this; }
CArchive& CArchive::operator<<(WORD v) { Put(&v, 2); return *this; }
CArchive& CArchive::operator<<(short v) { Put(&v, 2); return *this; }
CArchive& CArchive::operator<<(WCHAR v) { Put(&v, 2); return *this; }
CArchive& CArchive::operator<<(int v) { Put(&v, 4); return *this; }
CArchive& CArchive::operator<<(UINT v) { Put(&v, 4); return *this; }
CArchive& CArchive::operator<<(LONGLONG v) { Put(&v, 8); return *this; }
CArchive& CArchive::operator<<(ULONGLONG v) { Put(&v, 8); return *this; }
CArchive& CArchive::operator<<(long long v) { Put(&v, 8); return *this; }
CArchive& CArchive::operator<<(unsigned long long v) { Put(&v, 8); return *this; }
CArchive& CArchive::operator<<(float v) { Put(&v, 4); return *this; }
CArchive& CArchive::operator<<(double v) { Put(&v, 8); return *this; }

CArchive& CArchive::operator>>(BYTE& v) { Take(&v, 1); return *this; }
CArchive& CArchive::operator>>(bool& v) { BYTE b; Take(&b, 1); v = b != 0; return *this; }
CArchive& CArchive::operator>>(WORD& v) { Take(&v, 2); return *this; }
CArchive& CArchive::operator>>(short& v) { Take(&v, 2); return *this; }
CArchive& CArchive::operator>>(WCHAR& v) { Take(&v, 2); return *this; }
CArchive& CArchive::operator>>(int& v) { Take(&v, 4); return *this; }
CArchive& CArchive::operator>>(UINT& v) { Take(&v, 4); return *this; }
CArchive& CArchive::operator>>(LONGLONG& v) { Take(&v, 8); return *this; }
CArchive& CArchive::operator>>(ULONGLONG& v) { Take(&v, 8); return *this; }
CArchive& CArchive::operator>>(long long& v) { Take(&v, 8); return *this; }
CArchive& CArchive::operator>>(unsigned long long& v) { Take(&v, 8); return *this; }
CArchive& CArchive::operator>>(float& v) { Take(&v, 4); return *this; }
CArchive& CArchive::operator>>(double& v) { Take(&v, 8); return *this; }

CArchive& CArchive::operator<<(const CString& v) {
    const std::u16string& text = v.Str();
    ULONGLONG length = text.size();
    *this << static_cast<BYTE>(0xFF) << static_cast<WORD>(0xFFFE);
    if (length < 0xFF) {
        *this << static_cast<BYTE>(length);
    } else if (length < 0xFFFE) {
        *this << static_cast<BYTE>(0xFF) << static_cast<WORD>(length);
    } else if (length < 0xFFFFFFFFu) {
        *this << static_cast<BYTE>(0xFF) << static_cast<WORD>(0xFFFF) << static_cast<UINT>(length);
    } else {
        *this << static_cast<BYTE>(0xFF) << static_cast<WORD>(0xFFFF) << static_cast<UINT>(0xFFFFFFFFu) << length;
    }
    const auto* bytes = reinterpret_cast<const BYTE*>(text.data());
    // The bytes go out in pieces of at most kChunk, so each count fits Write's UINT.
    for (ULONGLONG done = 0, total = length * 2; done < total;) {
        ULONGLONG part = std::min(total - done, kChunk);
        Write(bytes + done, static_cast<UINT>(part));
        done += part;
    }
    return *this;
}

// The length is held against the bytes the file still has before anything is allocated, so a
// damaged length ends the read instead of asking for gigabytes. v changes only on success.
CArchive& CArchive::operator>>(CString& v) {
    bool wide;
    ULONGLONG length = ReadStringLength(*this, wide);
    ULONGLONG left = BytesLeft();
    if (length > (wide ? left / 2 : left)) AfxThrowArchiveException(CArchiveException::endOfFile, m_strFileName);
    ULONGLONG total = wide ? length * 2 : length;
    std::u16string wideText;
    std::string narrowText;
    BYTE* bytes;
    if (wide) {
        wideText.resize(static_cast<size_t>(length));
        bytes = reinterpret_cast<BYTE*>(wideText.data());
    } else {
        narrowText.resize(static_cast<size_t>(length));
        bytes = reinterpret_cast<BYTE*>(narrowText.data());
    }
    for (ULONGLONG done = 0; done < total;) {
        UINT part = static_cast<UINT>(std::min(total - done, kChunk));
        if (Read(bytes + done, part) != part) AfxThrowArchiveException(CArchiveException::endOfFile, m_strFileName);
        done += part;
    }
    // An 8-bit text is turned into UTF-16 only after all of it has been read, and only then is v
    // replaced.
    v.Str() = wide ? std::move(wideText) : DecodeEightBit(narrowText);
    return *this;
}
