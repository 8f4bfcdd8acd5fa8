// Bitmaps of the stand-in: an HBITMAP is a platform object that owns 32-bit pixels.
#pragma once

#include <windows.h>

// Pixel layout of every bitmap: rows top-down without padding, 4 bytes per pixel in the byte order
// of a Windows 32-bit DIB (B, G, R, A), alpha straight (not premultiplied). GetObject reports such a
// bitmap like a top-down DIB section: 32 bits per pixel, bmBits pointing at the first row.

// A new bitmap; bgra (width * height * 4 bytes, layout above) or, when null, transparent black.
// Null for a size that is not positive or too large.
KELVO_PLATFORM_API HBITMAP KelvoCreateBitmap(int width, int height, const void* bgra = nullptr);

// What DeleteObject and GetObjectW do for bitmaps; both answer false/0 for any other object.
KELVO_PLATFORM_API bool KelvoIsBitmap(HGDIOBJ object);
KELVO_PLATFORM_API bool KelvoDeleteBitmap(HGDIOBJ object);
// Fills a BITMAP and returns its size; with a null buffer returns the size needed; 0 for other objects.
KELVO_PLATFORM_API int KelvoGetBitmapObject(HGDIOBJ object, int size, void* buffer);

// Reading pixels back (tests, screenshots). Null/false for a handle that is not a live bitmap.
KELVO_PLATFORM_API BYTE* KelvoBitmapBits(HBITMAP bitmap);
KELVO_PLATFORM_API bool KelvoBitmapSize(HBITMAP bitmap, int* width, int* height);
// One pixel as 0xAARRGGBB; 0 outside the bitmap.
KELVO_PLATFORM_API uint32_t KelvoBitmapPixel(HBITMAP bitmap, int x, int y);

// The number of bitmaps alive, for leak checks in tests.
KELVO_PLATFORM_API int KelvoLiveBitmapCount();
