// BCGControlBar's PNG image: a bitmap loaded from a PNG resource, buffer or file.
#pragma once

#include <afxwin.h>

#include <string>

// The bitmap it holds has the platform's pixel layout (win/bitmap.h): 32-bit, straight alpha.
// Every Load replaces what the object held; after a failed load it holds nothing.
class KELVO_PLATFORM_API CBCGPPngImage : public CBitmap {
public:
    CBCGPPngImage() = default;
    CBCGPPngImage(const CBCGPPngImage&) = delete;
    CBCGPPngImage& operator=(const CBCGPPngImage&) = delete;

    // A resource of type "PNG" from the module given or, when null, from MFC's current resource handle.
    BOOL Load(UINT resId, HINSTANCE instance = nullptr);
    BOOL Load(LPCTSTR resName, HINSTANCE instance = nullptr);
    BOOL LoadFromFile(LPCTSTR path);
    BOOL LoadFromBuffer(LPBYTE buffer, UINT size);

    // Width and height in pixels; 0, 0 when empty.
    CSize GetImageSize() const;

    // The stand-in's own addition: why the last load failed (empty after a success).
    const std::string& GetLoadError() const { return m_loadError; }

private:
    BOOL LoadResourceFrom(LPCWSTR name, HINSTANCE instance, const std::string& what);
    BOOL Fail(std::string why);

    std::string m_loadError;
};
