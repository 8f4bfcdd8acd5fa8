// Icons: loading an icon resource at a size, and freeing it.
#pragma once

#define LR_DEFAULTSIZE 0x00000040
#define LR_SHARED 0x00008000

extern "C" {
// IMAGE_ICON: the icon resource of that id (an icon file: its images may be PNG or 32-bit
// bitmaps) at cx by cy pixels (0: the image's own size), taking the image of that size or else the
// largest one, scaled. Null for another type, a missing or unreadable icon. Free with DestroyIcon.
WINAPI HANDLE LoadImageW(HINSTANCE instance, LPCWSTR name, UINT type, int cx, int cy, UINT flags);
WINAPI BOOL DestroyIcon(HICON icon);
}
#define LoadImage LoadImageW

// The icon's pixels as a bitmap of win/bitmap.h (owned by the icon); null for anything else.
KELVO_PLATFORM_API HBITMAP KelvoIconBitmap(HICON icon);
// The number of icons alive, for leak checks in tests.
KELVO_PLATFORM_API int KelvoLiveIconCount();
