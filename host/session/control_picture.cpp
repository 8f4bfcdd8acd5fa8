// The person's picture of a control: what the control shows, saved as a PNG file.
//   control-picture <id> <file>   saves the pixels of control <id> of the open dialog (path
//                                 relative to the script)
#include <afxwin.h>
#include <atlimage.h>

#include <cstring>

#include "session/session.h"
#include "session/transcript.h"
#include "win/bitmap.h"
#include "win/pixels.h"

namespace camhost {

namespace {

bool SaveControlPicture(HWND control, const std::string& path) {
    HBITMAP pixels = KelvoWindowPixels(control, false);
    int w = 0, h = 0;
    if (!pixels || !KelvoBitmapSize(pixels, &w, &h)) {
        Transcript("host", "  the control shows nothing drawn: no picture");
        return true;
    }
    CImage image;
    if (!image.Create(w, -h, 32)) return false;
    const BYTE* src = KelvoBitmapBits(pixels);
    for (int y = 0; y < h; ++y)
        std::memcpy(image.GetPixelAddress(0, y), src + size_t(y) * size_t(w) * 4, size_t(w) * 4);
    if (FAILED(image.Save(KelvoUtf8ToUtf16(path).c_str()))) {
        Transcript("host", "  cannot write " + path);
        return true;
    }
    Transcript("dialog", "  control picture saved as " + path);
    return true;
}

struct ControlPictureVerb {
    ControlPictureVerb() {
        Session::RegisterUiVerb(
            "control-picture",
            [](const UserAction& a, HWND d) {
                HWND c = ActionControl(d, a);
                return c && SaveControlPicture(c, Session::Current().ResolvePath(a.args.at(1)));
            },
            [](const std::vector<std::string>& args) { return CheckIdArgs(args, 2, "control-picture <control id> <file>"); });
    }
} controlPictureVerb;

}  // namespace

}  // namespace camhost
