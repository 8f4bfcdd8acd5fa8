// Icons from icon resources: the icon file's directory, the image of the asked size (PNG or a
// 32-bit bitmap), scaled when no image has that size.
#include <afxwin.h>

#include <cstring>
#include <mutex>
#include <set>
#include <vector>

#include "bcg/bcgpng.h"
#include "win/bitmap.h"

namespace {

struct Icon {
    // The handle given out for an icon is the address of this Icon, not of the bitmap; DestroyIcon
    // deletes both.
    HBITMAP pixels;
};

struct Icons {
    std::mutex lock;
    std::set<const Icon*> live;
};

// Allocated once and never destroyed, like the bitmap registry, so icons can still be destroyed
// during exit.
Icons& Live() {
    static auto* icons = new Icons;
    return *icons;
}

// Icon and bitmap headers are little-endian, so each byte is placed by its position.
uint16_t U16(const BYTE* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t U32(const BYTE* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }

// A 32-bit bitmap image of an icon file: its header, then bottom-up B, G, R, A rows (the AND mask
// after them is not needed with an alpha channel). Other depths are not read.
HBITMAP DecodeDib(const BYTE* data, size_t size) {
    if (size < 40 || U32(data) < 40) return nullptr;
    const int32_t w = static_cast<int32_t>(U32(data + 4));
    const int32_t h2 = static_cast<int32_t>(U32(data + 8));
    // The bit depth at offset 14 must be 32 and the compression at offset 16 must be 0. The height
    // counts the colour rows and the mask together, so it must be even: 64 means 32 rows.
    if (U16(data + 14) != 32 || U32(data + 16) != 0 || w <= 0 || w > 1024 || h2 <= 0 || h2 % 2) return nullptr;
    const int32_t h = h2 / 2;
    const size_t header = U32(data);
    // Compared by subtraction so that a large header size cannot overflow the sum.
    if (size < header || size - header < size_t(w) * size_t(h) * 4) return nullptr;
    std::vector<BYTE> rows(size_t(w) * size_t(h) * 4);
    for (int32_t y = 0; y < h; ++y)
        std::memcpy(&rows[size_t(h - 1 - y) * w * 4], data + header + size_t(y) * w * 4, size_t(w) * 4);
    return KelvoCreateBitmap(w, h, rows.data());
}

HBITMAP DecodeImage(const BYTE* data, size_t size) {
    static const BYTE signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (size >= 8 && std::memcmp(data, signature, 8) == 0) {
        CBCGPPngImage png;
        if (!png.LoadFromBuffer(const_cast<LPBYTE>(data), static_cast<UINT>(size))) return nullptr;
        return static_cast<HBITMAP>(png.Detach());
    }
    return DecodeDib(data, size);
}

// The image of the icon file nearest to cx by cy: that size, else the largest.
HBITMAP ReadIconFile(const BYTE* data, size_t size, int cx, int cy) {
    // The icon directory starts with a reserved 0 and the type 1, then the count, followed by one
    // 16-byte entry per image.
    if (size < 6 || U16(data) != 0 || U16(data + 2) != 1) return nullptr;
    const size_t count = U16(data + 4);
    if (count == 0 || size < 6 + count * 16) return nullptr;
    size_t best = count;
    int bestArea = -1;
    for (size_t i = 0; i < count; ++i) {
        const BYTE* e = data + 6 + i * 16;
        // A width or height byte of 0 stands for 256.
        const int w = e[0] ? e[0] : 256, h = e[1] ? e[1] : 256;
        if (w == cx && h == cy) {
            best = i;
            break;
        }
        // Without an exact match the largest area wins, and the earlier entry wins a tie. Asked
        // for 24 by 24 among 16, 32 and 48, the 48 image is read and then scaled down. A size of 0
        // by 0 never matches exactly, so it always takes the largest.
        if (w * h > bestArea) {
            bestArea = w * h;
            best = i;
        }
    }
    const BYTE* e = data + 6 + best * 16;
    const size_t bytes = U32(e + 8), offset = U32(e + 12);
    // Tested without adding offset and bytes, so a huge entry cannot wrap past the size check.
    if (offset > size || bytes > size - offset) return nullptr;
    HBITMAP image = DecodeImage(data + offset, bytes);
    int w = 0, h = 0;
    // When the size cannot be read, the image is answered unscaled.
    if (!image || !KelvoBitmapSize(image, &w, &h)) return image;
    // A side of 0 keeps that side of the image. LR_COPYDELETEORG deletes the unscaled original
    // once the copy is made.
    if ((cx && cx != w) || (cy && cy != h))
        return static_cast<HBITMAP>(CopyImage(image, IMAGE_BITMAP, cx, cy, LR_COPYDELETEORG));
    return image;
}

}  // namespace

extern "C" {

HANDLE LoadImageW(HINSTANCE instance, LPCWSTR name, UINT type, int cx, int cy, UINT) {
    // Only icons are loaded, with asked sides from 0 to 1024.
    if (type != IMAGE_ICON || cx < 0 || cy < 0 || cx > 1024 || cy > 1024) return nullptr;
    // The group resource is read as a whole icon file, whose directory offsets count from the
    // start of the resource.
    HRSRC resource = FindResourceW(instance, name, RT_GROUP_ICON);
    if (!resource) return nullptr;
    const void* data = LockResource(LoadResource(instance, resource));
    const DWORD size = SizeofResource(instance, resource);
    if (!data || !size) return nullptr;
    HBITMAP pixels = ReadIconFile(static_cast<const BYTE*>(data), size, cx, cy);
    if (!pixels) return nullptr;
    auto* icon = new Icon{pixels};
    Icons& icons = Live();
    std::lock_guard<std::mutex> guard(icons.lock);
    // Registering the icon lets DestroyIcon and KelvoIconBitmap reject handles that were never
    // given out or are already destroyed.
    icons.live.insert(icon);
    return reinterpret_cast<HANDLE>(icon);
}

BOOL DestroyIcon(HICON handle) {
    auto* icon = reinterpret_cast<const Icon*>(handle);
    {
        Icons& icons = Live();
        std::lock_guard<std::mutex> guard(icons.lock);
        // Erasing under the lock makes a second DestroyIcon on the same handle answer FALSE. The
        // bitmap and the Icon are freed after the lock is released.
        if (!icons.live.erase(icon)) return FALSE;
    }
    // After this, a bitmap handle obtained earlier from KelvoIconBitmap no longer names a live
    // bitmap.
    KelvoDeleteBitmap(icon->pixels);
    delete icon;
    return TRUE;
}

}  // extern "C"

HBITMAP KelvoIconBitmap(HICON handle) {
    auto* icon = reinterpret_cast<const Icon*>(handle);
    Icons& icons = Live();
    std::lock_guard<std::mutex> guard(icons.lock);
    // An unknown handle answers null without being dereferenced.
    return icons.live.count(icon) ? icon->pixels : nullptr;
}

int KelvoLiveIconCount() {
    Icons& icons = Live();
    std::lock_guard<std::mutex> guard(icons.lock);
    return static_cast<int>(icons.live.size());
}
