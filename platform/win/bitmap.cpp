// Bitmap objects: pixels owned by the platform behind an HBITMAP, checked against a registry so
// that DeleteObject and GetObjectW can tell a bitmap from other objects and from stale handles.
#include <afxwin.h>

#include <cstring>
#include <mutex>
#include <unordered_set>
#include <vector>

#include "win/bitmap.h"

namespace {

struct Bitmap {
    int width;
    int height;
    std::vector<BYTE> bits;  // top-down B, G, R, A
};

// Largest bitmap accepted: a side of 32767 pixels (as a DIB's header allows) and 1 GiB of pixels.
constexpr int kMaxSide = 32767;
constexpr size_t kMaxBytes = size_t(1) << 30;

struct Registry {
    std::mutex lock;
    std::unordered_set<const Bitmap*> live;
};

// Never destroyed: modules may free bitmaps from their own static destructors at exit.
Registry& Bitmaps() {
    static Registry* registry = new Registry;
    return *registry;
}

// The bitmap behind a handle, or null; the caller holds the registry's lock.
Bitmap* Find(Registry& r, const void* handle) {
    auto* b = static_cast<const Bitmap*>(handle);
    return r.live.count(b) ? const_cast<Bitmap*>(b) : nullptr;
}

}  // namespace

HBITMAP KelvoCreateBitmap(int width, int height, const void* bgra) {
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return nullptr;
    size_t bytes = size_t(width) * size_t(height) * 4;
    if (bytes > kMaxBytes) return nullptr;
    auto* b = new Bitmap{width, height, std::vector<BYTE>(bytes, 0)};
    if (bgra) std::memcpy(b->bits.data(), bgra, bytes);
    Registry& r = Bitmaps();
    std::lock_guard<std::mutex> guard(r.lock);
    r.live.insert(b);
    return reinterpret_cast<HBITMAP>(b);
}

bool KelvoIsBitmap(HGDIOBJ object) {
    Registry& r = Bitmaps();
    std::lock_guard<std::mutex> guard(r.lock);
    return Find(r, object) != nullptr;
}

bool KelvoDeleteBitmap(HGDIOBJ object) {
    Bitmap* b;
    {
        Registry& r = Bitmaps();
        std::lock_guard<std::mutex> guard(r.lock);
        b = Find(r, object);
        if (!b) return false;
        r.live.erase(b);
    }
    delete b;
    return true;
}

int KelvoGetBitmapObject(HGDIOBJ object, int size, void* buffer) {
    Registry& r = Bitmaps();
    std::lock_guard<std::mutex> guard(r.lock);
    Bitmap* b = Find(r, object);
    if (!b) return 0;
    if (!buffer) return static_cast<int>(sizeof(BITMAP));
    if (size < static_cast<int>(sizeof(BITMAP))) return 0;
    BITMAP bm{};
    bm.bmType = 0;
    bm.bmWidth = b->width;
    bm.bmHeight = b->height;
    bm.bmWidthBytes = b->width * 4;
    bm.bmPlanes = 1;
    bm.bmBitsPixel = 32;
    bm.bmBits = b->bits.data();
    std::memcpy(buffer, &bm, sizeof bm);
    return static_cast<int>(sizeof(BITMAP));
}

BYTE* KelvoBitmapBits(HBITMAP bitmap) {
    Registry& r = Bitmaps();
    std::lock_guard<std::mutex> guard(r.lock);
    Bitmap* b = Find(r, bitmap);
    return b ? b->bits.data() : nullptr;
}

bool KelvoBitmapSize(HBITMAP bitmap, int* width, int* height) {
    Registry& r = Bitmaps();
    std::lock_guard<std::mutex> guard(r.lock);
    Bitmap* b = Find(r, bitmap);
    if (!b) return false;
    if (width) *width = b->width;
    if (height) *height = b->height;
    return true;
}

uint32_t KelvoBitmapPixel(HBITMAP bitmap, int x, int y) {
    Registry& r = Bitmaps();
    std::lock_guard<std::mutex> guard(r.lock);
    Bitmap* b = Find(r, bitmap);
    if (!b || x < 0 || y < 0 || x >= b->width || y >= b->height) return 0;
    const BYTE* p = &b->bits[(size_t(y) * size_t(b->width) + size_t(x)) * 4];
    return (uint32_t(p[3]) << 24) | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | uint32_t(p[0]);
}

int KelvoLiveBitmapCount() {
    Registry& r = Bitmaps();
    std::lock_guard<std::mutex> guard(r.lock);
    return static_cast<int>(r.live.size());
}
