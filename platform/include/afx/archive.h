// CArchive: MFC's buffered binary stream over a CFile; little-endian, packed.
#pragma once

#include <vector>

// A typed read past the end of the file throws CArchiveException* (endOfFile); what was read before
// stays with the caller, and the value being read keeps its old content.
// A CString is stored in MFC's wide form: FF FE FF, its length in UTF-16 units (1 byte below 255,
// else FF + 2 bytes below 0xFFFE, else FF FFFF + 4 bytes below 0xFFFFFFFF, else FF FFFF FFFFFFFF +
// 8 bytes), then the UTF-16LE units. Reading also takes the 8-bit form (the length without the
// marker, then 8-bit text: UTF-8, a byte that is not UTF-8 read as Latin-1).
class KELVO_PLATFORM_API CArchive {
public:
    enum Mode { store = 0, load = 1, bNoFlushOnDelete = 2, bNoByteSwap = 4 };

    CArchive(CFile* file, UINT mode, int bufferSize = 4096, void* buffer = nullptr);
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;
    // Closes (flushing a store) unless bNoFlushOnDelete; errors at this point are dropped.
    ~CArchive();

    BOOL IsLoading() const { return (m_nMode & load) != 0; }
    BOOL IsStoring() const { return (m_nMode & load) == 0; }
    BOOL IsByteSwapping() const { return FALSE; }
    BOOL IsBufferEmpty() const;
    CFile* GetFile() const { return m_pFile; }

    // Raw bytes: Read returns fewer than asked only at the end of the file.
    UINT Read(void* buffer, UINT count);
    void Write(const void* buffer, UINT count);
    // Store: writes the buffer to the file. Load: gives unread buffered bytes back to the file.
    void Flush();
    void Close();
    // Lets go of the file without writing what is still buffered.
    void Abort();

    // MFC's object count: a WORD, 0xFFFF then a DWORD when larger, 0xFFFFFFFF then a QWORD beyond.
    DWORD_PTR ReadCount();
    void WriteCount(DWORD_PTR count);

    CArchive& operator<<(BYTE v);
    CArchive& operator<<(bool v);
    CArchive& operator<<(WORD v);
    CArchive& operator<<(short v);
    CArchive& operator<<(WCHAR v);
    CArchive& operator<<(int v);
    CArchive& operator<<(UINT v);
    CArchive& operator<<(LONGLONG v);
    CArchive& operator<<(ULONGLONG v);
    CArchive& operator<<(long long v);
    CArchive& operator<<(unsigned long long v);
    CArchive& operator<<(float v);
    CArchive& operator<<(double v);
    CArchive& operator<<(const CString& v);
    CArchive& operator<<(LPCWSTR v) { return *this << CString(v); }
    // Any other pointer would quietly become a bool.
    template <typename T>
    CArchive& operator<<(const T*) = delete;

    CArchive& operator>>(BYTE& v);
    CArchive& operator>>(bool& v);
    CArchive& operator>>(WORD& v);
    CArchive& operator>>(short& v);
    CArchive& operator>>(WCHAR& v);
    CArchive& operator>>(int& v);
    CArchive& operator>>(UINT& v);
    CArchive& operator>>(LONGLONG& v);
    CArchive& operator>>(ULONGLONG& v);
    CArchive& operator>>(long long& v);
    CArchive& operator>>(unsigned long long& v);
    CArchive& operator>>(float& v);
    CArchive& operator>>(double& v);
    CArchive& operator>>(CString& v);

    CString m_strFileName;

private:
    void FillBuffer(UINT needed);
    void FlushBuffer();
    void Take(void* out, UINT size);
    void Put(const void* in, UINT size);
    ULONGLONG BytesLeft() const;
    void CheckOpen() const;

    CFile* m_pFile;
    UINT m_nMode;
    std::vector<BYTE> m_buffer;
    BYTE* m_bufStart = nullptr;
    UINT m_bufSize = 0;
    // Store: bytes [start, cur) wait for the file. Load: bytes [cur, max) are read but not yet taken.
    BYTE* m_cur = nullptr;
    BYTE* m_max = nullptr;
};
