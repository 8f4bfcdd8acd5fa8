// ATL's CImage: a device-independent bitmap in memory, saved as PNG.
#pragma once

#include <afxwin.h>

// Pixels are 24 or 32 bits (blue, green, red[, alpha/unused] byte order). A positive height makes a
// bottom-up image (its first row in memory is the picture's bottom row), a negative one a top-down
// image; either way GetBits points at the top row and GetPitch steps down one row (negative for
// bottom-up images), as on Windows.
class KELVO_PLATFORM_API CImage {
public:
    enum { createAlphaChannel = 0x01 };

    CImage() = default;
    virtual ~CImage();
    CImage(const CImage&) = delete;
    CImage& operator=(const CImage&) = delete;

    // FALSE when the image already holds a bitmap, the size is 0 or too large (32767 pixels a
    // side), or bpp is not 24 or 32.
    BOOL Create(int width, int height, int bpp, DWORD flags = 0);
    void Destroy();
    bool IsNull() const { return m_data == nullptr; }

    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    int GetBPP() const { return m_bpp; }
    int GetPitch() const;
    void* GetBits();
    const void* GetBits() const;
    void* GetPixelAddress(int x, int y);
    bool IsDIBSection() const { return !IsNull(); }

    // Writes a PNG file whatever the path's extension (the file type argument is accepted for
    // the callers' sake and not looked at): S_OK, or E_FAIL with no file left behind when the
    // image is empty or the file cannot be written.
    HRESULT Save(LPCTSTR path, const GUID& fileType = GUID()) const;

private:
    BYTE* m_data = nullptr;
    int m_width = 0;
    int m_height = 0;  // always positive
    int m_bpp = 0;
    int m_stride = 0;  // bytes of one row in memory, a multiple of 4
    bool m_bottomUp = true;
    bool m_alpha = false;
};
