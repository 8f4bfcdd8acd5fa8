// CBCGPPngImage: PNG decoding with libpng's simplified reader, into a platform bitmap.
#include <afxwin.h>

#include <png.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "bcg/bcgpng.h"
#include "win/bitmap.h"
#include "win/pathconv.h"

namespace {

// Larger files are refused before decoding (the ribbon's and dialogs' images are a few kB).
constexpr size_t kMaxFileBytes = size_t(256) << 20;

// Decodes a whole PNG into a new bitmap; libpng reports corrupt or truncated data through
// png_image (its error jumps stay inside the library), and frees its state on failure.
HBITMAP DecodePng(const void* data, size_t size, std::string& error) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, size)) {
        // libpng's message explains why the header was refused.
        error = std::string("not a readable PNG: ") + image.message;
        return nullptr;
    }
    // Size is checked before allocating: a 32767 by 32767 BGRA image is already about 4 GiB.
    if (image.width > 32767 || image.height > 32767) {
        // begin_read succeeded, so its state must be freed on this path.
        png_image_free(&image);
        error = "PNG too large";
        return nullptr;
    }
    // Decoding asks for 4 bytes per pixel in blue, green, red, alpha order, as KelvoCreateBitmap
    // is given them.
    image.format = PNG_FORMAT_BGRA;
    std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        error = std::string("corrupt PNG: ") + image.message;
        png_image_free(&image);
        return nullptr;
    }
    HBITMAP bitmap = KelvoCreateBitmap(static_cast<int>(image.width), static_cast<int>(image.height), pixels.data());
    // A null bitmap from KelvoCreateBitmap is reported as an oversized image.
    if (!bitmap) error = "PNG too large";
    return bitmap;
}

}  // namespace

// Stores the reason and returns FALSE, so callers can write "return Fail(...)".
BOOL CBCGPPngImage::Fail(std::string why) {
    m_loadError = std::move(why);
    return FALSE;
}

BOOL CBCGPPngImage::Load(UINT resId, HINSTANCE instance) {
    return LoadResourceFrom(MAKEINTRESOURCEW(resId), instance, "PNG resource " + std::to_string(resId));
}

BOOL CBCGPPngImage::Load(LPCTSTR resName, HINSTANCE instance) {
    // An integer id packed into the pointer goes to the UINT overload, so the message names a
    // number instead of treating the id as a string.
    if (resName && IS_INTRESOURCE(resName)) return Load(static_cast<UINT>(reinterpret_cast<ULONG_PTR>(resName)), instance);
    return LoadResourceFrom(resName, instance, "PNG resource \"" + KelvoNativePath(resName) + "\"");
}

BOOL CBCGPPngImage::LoadResourceFrom(LPCWSTR name, HINSTANCE instance, const std::string& what) {
    // Any earlier bitmap is dropped first, so a failed load leaves no image behind.
    DeleteObject();
    // A null instance falls back to AfxGetResourceHandle.
    HINSTANCE module = instance ? instance : AfxGetResourceHandle();
    HRSRC resource = FindResourceW(module, name, u"PNG");
    if (!resource) return Fail(what + " not found");
    HGLOBAL loaded = LoadResource(module, resource);
    const void* data = LockResource(loaded);
    DWORD size = SizeofResource(module, resource);
    if (!data || size == 0) return Fail(what + " is empty");
    // The const_cast only matches LoadFromBuffer's signature; DecodePng only reads the data.
    return LoadFromBuffer(static_cast<LPBYTE>(const_cast<void*>(data)), size);
}

BOOL CBCGPPngImage::LoadFromBuffer(LPBYTE buffer, UINT size) {
    DeleteObject();
    if (!buffer || size == 0) return Fail("no PNG data");
    std::string error;
    HBITMAP bitmap = DecodePng(buffer, size, error);
    if (!bitmap) return Fail(error);
    m_hObject = bitmap;
    // A successful load clears the error left by an earlier failure.
    m_loadError.clear();
    return TRUE;
}

BOOL CBCGPPngImage::LoadFromFile(LPCTSTR path) {
    DeleteObject();
    std::string native = KelvoNativePath(path);
    std::ifstream in(native, std::ios::binary);
    // An empty native path counts as a file that cannot be opened.
    if (native.empty() || !in) return Fail("cannot open " + native);
    in.seekg(0, std::ios::end);
    std::streamoff length = in.tellg();
    // Empty files and files over 256 MiB are refused before anything is read; the cap also keeps
    // the size within the UINT cast below.
    if (length <= 0 || static_cast<size_t>(length) > kMaxFileBytes) return Fail("not a PNG file of a usable size: " + native);
    in.seekg(0);
    std::vector<BYTE> data(static_cast<size_t>(length));
    if (!in.read(reinterpret_cast<char*>(data.data()), length)) return Fail("cannot read " + native);
    return LoadFromBuffer(data.data(), static_cast<UINT>(data.size()));
}

CSize CBCGPPngImage::GetImageSize() const {
    int width = 0, height = 0;
    // With no bitmap, or no size to be had, the size is 0 by 0.
    if (!m_hObject || !KelvoBitmapSize(static_cast<HBITMAP>(m_hObject), &width, &height)) return CSize(0, 0);
    return CSize(width, height);
}
