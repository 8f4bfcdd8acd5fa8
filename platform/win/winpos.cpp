// Window positions and screen coordinates, class names, scaled copies of bitmaps, code-page
// conversion, themes, stock brushes.
#include <afxwin.h>
#include <uxtheme.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

#include "win/bitmap.h"
#include "win/commctrl.h"
#include "win/usercontrols.h"
#include "win/wndimpl.h"

namespace {

struct ThemeEntry {
    std::weak_ptr<void> owner;  // the window's own state: a new window at the same address is another
    KelvoWindowTheme theme;
};

// The map is allocated once and never freed, so it stays usable during static destruction. Entries
// are only added or overwritten in the shown code, and stale ones are filtered out on lookup.
std::map<HWND, ThemeEntry>& Themes() {
    static auto* themes = new std::map<HWND, ThemeEntry>;
    return *themes;
}

// Offset of a window's client area on the screen: its own position and its parents'.
POINT Origin(HWND wnd) {
    POINT p{0, 0};
    // The walk climbs through parents while the window is a child. The first window without
    // WS_CHILD adds its own position and ends the walk. Example: a child at (10, 20) inside a
    // top-level window at (100, 50) gives (110, 70).
    for (HWND w = wnd; IsWindow(w); w = (w->style & WS_CHILD) ? w->parent : nullptr) {
        p.x += w->rect.left;
        p.y += w->rect.top;
        if (!(w->style & WS_CHILD)) break;
    }
    return p;
}

// Bilinear sample of a BGRA bitmap at (x, y) in source pixels.
void Sample(const BYTE* src, int w, int h, double x, double y, BYTE* out) {
    // Clamping makes coordinates outside the bitmap reuse the border pixels. This includes the
    // negative ones that centre mapping produces at the edges.
    x = std::clamp(x, 0.0, static_cast<double>(w - 1));
    y = std::clamp(y, 0.0, static_cast<double>(h - 1));
    int x0 = static_cast<int>(x), y0 = static_cast<int>(y);
    int x1 = std::min(x0 + 1, w - 1), y1 = std::min(y0 + 1, h - 1);
    // Example: x = 2.25 gives x0 = 2, x1 = 3 and fx = 0.25, so the result is 75% of pixel 2 and
    // 25% of pixel 3.
    double fx = x - x0, fy = y - y0;
    for (int c = 0; c < 4; ++c) {
        double top = src[(y0 * w + x0) * 4 + c] * (1 - fx) + src[(y0 * w + x1) * 4 + c] * fx;
        double bottom = src[(y1 * w + x0) * 4 + c] * (1 - fx) + src[(y1 * w + x1) * 4 + c] * fx;
        out[c] = static_cast<BYTE>(std::lround(top * (1 - fy) + bottom * fy));
    }
}

}  // namespace

bool KelvoIsClass(HWND wnd, const std::u16string& name) {
    // The comparison ignores case for ASCII letters only, and names of different lengths are
    // rejected before any character is compared.
    if (!IsWindow(wnd) || wnd->className.size() != name.size()) return false;
    auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; };
    for (size_t i = 0; i < name.size(); ++i)
        if (lower(wnd->className[i]) != lower(name[i])) return false;
    return true;
}

KelvoWindowTheme KelvoGetWindowTheme(HWND wnd) {
    auto it = Themes().find(wnd);
    // A stored theme counts only while the window is alive and its state is the same object
    // recorded by SetWindowTheme. Otherwise, including when a new window reuses the handle, a
    // default theme is returned.
    if (it == Themes().end() || !IsWindow(wnd) || it->second.owner.expired() || it->second.owner.lock() != wnd->state)
        return KelvoWindowTheme{};
    return it->second.theme;
}

extern "C" {

BOOL SetWindowPos(HWND wnd, HWND, int x, int y, int cx, int cy, UINT flags) {
    if (!IsWindow(wnd)) return FALSE;
    RECT r = wnd->rect;
    // A move shifts right and bottom by the same delta, so the size is kept.
    if (!(flags & SWP_NOMOVE)) {
        r.right += x - r.left;
        r.bottom += y - r.top;
        r.left = x;
        r.top = y;
    }
    if (!(flags & SWP_NOSIZE)) {
        // The size is applied from the left and top, which may already have been moved.
        r.right = r.left + cx;
        r.bottom = r.top + cy;
    }
    wnd->rect = r;
    if (flags & SWP_SHOWWINDOW) ShowWindow(wnd, (flags & SWP_NOACTIVATE) ? SW_SHOWNOACTIVATE : SW_SHOW);
    // If both show and hide flags are set, hiding runs last and wins.
    if (flags & SWP_HIDEWINDOW) ShowWindow(wnd, SW_HIDE);
    return TRUE;
}

BOOL ClientToScreen(HWND wnd, LPPOINT point) {
    if (!IsWindow(wnd) || !point) return FALSE;
    POINT o = Origin(wnd);
    point->x += o.x;
    point->y += o.y;
    return TRUE;
}

HANDLE CopyImage(HANDLE image, UINT type, int cx, int cy, UINT flags) {
    auto* source = static_cast<HBITMAP>(image);
    int w = 0, h = 0;
    // Only bitmaps are copied, and negative sizes are refused. A size of zero keeps the source
    // dimension.
    if (type != IMAGE_BITMAP || !KelvoBitmapSize(source, &w, &h) || cx < 0 || cy < 0) return nullptr;
    if (cx == 0) cx = w;
    if (cy == 0) cy = h;
    const BYTE* src = KelvoBitmapBits(source);
    HBITMAP copy = KelvoCreateBitmap(cx, cy);
    BYTE* dst = KelvoBitmapBits(copy);
    // If any buffer is missing, the copy (possibly null) is returned unfilled.
    if (!copy || !src || !dst) return copy;
    // Pixel centres map onto pixel centres of the source.
    double sx = static_cast<double>(w) / cx, sy = static_cast<double>(h) / cy;
    // Example: w = 4 and cx = 2 give sx = 2, so target x = 0 samples source x = 0.5, halfway
    // between pixels 0 and 1.
    for (int y = 0; y < cy; ++y)
        for (int x = 0; x < cx; ++x)
            Sample(src, w, h, (x + 0.5) * sx - 0.5, (y + 0.5) * sy - 0.5, dst + (static_cast<size_t>(y) * cx + x) * 4);
    // The original is deleted only after its pixels have been read.
    if (flags & LR_COPYDELETEORG) DeleteObject(source);
    return copy;
}

// The code page, flags and default character are ignored, and the output is always UTF-8.
int WideCharToMultiByte(UINT, DWORD, LPCWSTR text, int length, LPSTR out, int size, LPCSTR, LPBOOL usedDefault) {
    if (usedDefault) *usedDefault = FALSE;
    if (!text || size < 0) {
        SetLastError(87);  // ERROR_INVALID_PARAMETER
        return 0;
    }
    // A negative length includes the terminator, so "hi" with length -1 gives 3 bytes.
    std::u16string_view view = length < 0 ? std::u16string_view(text, KelvoWcslen(text) + 1)
                                          : std::u16string_view(text, static_cast<size_t>(length));
    std::string bytes = KelvoUtf16ToUtf8(view);
    // A size of zero only reports the byte count and writes nothing.
    if (size == 0) return static_cast<int>(bytes.size());
    if (static_cast<size_t>(size) < bytes.size()) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::copy(bytes.begin(), bytes.end(), out);
    return static_cast<int>(bytes.size());
}

HGDIOBJ GetStockObject(int object) {
    // The hollow brush paints nothing and has no colour: a handle of its own that no brush or
    // bitmap table knows, so DeleteObject leaves it alone.
    static char hollow;
    // Every other stock object gives null.
    return object == NULL_BRUSH ? static_cast<HGDIOBJ>(&hollow) : nullptr;
}

HRESULT SetWindowTheme(HWND wnd, LPCWSTR subAppName, LPCWSTR subIdList) {
    if (!IsWindow(wnd)) return E_INVALIDARG;
    // The map's [] operator creates the entry or overwrites an earlier one. Null names are stored
    // as empty strings.
    ThemeEntry& entry = Themes()[wnd];
    entry.owner = wnd->state;
    entry.theme = KelvoWindowTheme{true, subAppName ? subAppName : u"", subIdList ? subIdList : u""};
    return S_OK;
}

}  // extern "C"
