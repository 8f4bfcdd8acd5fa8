// The pixels a window shows: what drawing calls leave in its client area, kept for as long as the
// window lives, so that the host's session and tests can look at them. Not for the modules.
#pragma once

#include <windows.h>

// The window's pixels (a bitmap of win/bitmap.h, the size of its client area), owned by the
// window. create: made when missing, filled with the dialog face colour (and made again, the same
// way, when the window's size changed). Null for a dead window, a window of no size, or when
// nothing has drawn into it and create is false.
KELVO_PLATFORM_API HBITMAP KelvoWindowPixels(HWND wnd, bool create);
