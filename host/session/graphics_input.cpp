// The person's input in the graphics window: mouse and key events for the event loop, the cursor
// on the construction plane, number prompts and questions with resource texts.
//   mouse-move <x> <y>        the cursor moves to that pixel of the graphics window (event 0x100)
//   mouse-click <x> <y>       a left click at that pixel (event 0x04)
//   snap-click <x> <y> [z]    a click that the host's point snap caught on that world point (event 0x01)
//   graphics-key <key>        a key: enter, ctrl, a letter or digit, or a virtual-key code (event 0x08);
//                             escape aborts the input instead
//   end-input                 the host's end button (event 0x800)
//   number [value]            answers a number prompt (no value: the offered one)
#include "cam_input.h"
#include "cam_part.h"
#include "cam_planes.h"
#include "cam_ui.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "graphics/screen_map.h"
#include "part/part_db.h"
#include "session/session.h"
#include "session/transcript.h"

using camhost::HostEvent;
using camhost::Session;
using camhost::Transcript;
using camhost::UserAction;

namespace {

std::string CheckPixel(const std::vector<std::string>& args, const char* usage) {
    if (args.size() != 2) return std::string("expects ") + usage;
    for (const auto& a : args) {
        auto v = camhost::ParseNumber(a);
        if (!v || *v < -100000 || *v > 100000) return "not a pixel position: " + a;
    }
    return {};
}

// Key names of graphics-key; a single letter or digit stands for its upper-case virtual-key code.
std::optional<int32_t> KeyCode(const std::string& key) {
    if (key == "enter") return VK_RETURN;
    if (key == "ctrl") return VK_CONTROL;
    if (key == "escape") return VK_ESCAPE;
    if (key.size() == 1 && std::isalnum(static_cast<unsigned char>(key[0])))
        return static_cast<int32_t>(std::toupper(static_cast<unsigned char>(key[0])));
    auto v = camhost::ParseNumber(key);
    if (v && *v > 0 && *v < 256) return static_cast<int32_t>(*v);
    return std::nullopt;
}

// The cursor stays where the last mouse event left it; keys are pressed there.
POINT& CursorPosition() {
    static POINT cursor{camhost::Viewport().width / 2, camhost::Viewport().height / 2};
    return cursor;
}

// The cursor on the construction plane, in the construction view's coordinates.
p_3d CursorOnConstructionPlane(const POINT& cursor) {
    const int view = Cnc::Globals::Planes::GetPlanes().GetActiveViewNo(PlaneType::Construction);
    p_3d world{0, 0, 0}, local{0, 0, 0};
    map_cursor_to_3d(cursor, ViewNo(view), constr_depth, &world, false);
    world_to_view(world, ViewNo(view), local);
    return local;
}

HostEvent CursorEvent(int32_t kind, const POINT& cursor) {
    HostEvent e;
    if (!camhost::Viewport().Contains(cursor.x, cursor.y)) {
        Transcript("host", "  outside the graphics window");
        return e;
    }
    CursorPosition() = cursor;
    e.kind = kind;
    e.cursor = cursor;
    e.point = CursorOnConstructionPlane(cursor);
    return e;
}

POINT PixelArgs(const UserAction& a) {
    return POINT{static_cast<LONG>(*camhost::ParseNumber(a.args.at(0))),
                 static_cast<LONG>(*camhost::ParseNumber(a.args.at(1)))};
}

struct GraphicsVerbs {
    GraphicsVerbs() {
        Session::RegisterEventVerb(
            "mouse-move", [](const UserAction& a) { return CursorEvent(MC_EVENT_MOVE, PixelArgs(a)); },
            [](const std::vector<std::string>& args) { return CheckPixel(args, "mouse-move <x> <y>"); });
        Session::RegisterEventVerb(
            "mouse-click",
            [](const UserAction& a) {
                HostEvent e = CursorEvent(MC_EVENT_CLICK, PixelArgs(a));
                if (e.kind) Transcript("graphics", "  click at " + camhost::PointText(e.point));
                return e;
            },
            [](const std::vector<std::string>& args) { return CheckPixel(args, "mouse-click <x> <y>"); });
        Session::RegisterEventVerb(
            "snap-click",
            [](const UserAction& a) {
                p_3d world{std::strtod(a.args.at(0).c_str(), nullptr), std::strtod(a.args.at(1).c_str(), nullptr),
                           a.args.size() > 2 ? std::strtod(a.args[2].c_str(), nullptr) : 0.0};
                // The snapped point seen on the screen: its place in the graphics view.
                const int gview = Cnc::Globals::Planes::GetPlanes().GetActiveViewNo(PlaneType::GraphicsView);
                p_3d shown{0, 0, 0};
                world_to_view(world, ViewNo(gview), shown);
                HostEvent e = CursorEvent(MC_EVENT_SNAP_CLICK, camhost::ViewToScreen(p_2d{shown.x, shown.y}));
                if (!e.kind) return e;
                const int cview = Cnc::Globals::Planes::GetPlanes().GetActiveViewNo(PlaneType::Construction);
                world_to_view(world, ViewNo(cview), e.point);
                Transcript("graphics", "  snapped to " + camhost::PointText(world));
                return e;
            },
            [](const std::vector<std::string>& args) { return camhost::CheckReals(args, 2, 3, "snap-click <x> <y> [<z>]"); });
        Session::RegisterEventVerb(
            "graphics-key",
            [](const UserAction& a) {
                HostEvent e;
                const int32_t key = *KeyCode(a.args.at(0));
                if (key == VK_ESCAPE) {
                    e.abort = true;
                    return e;
                }
                e = CursorEvent(MC_EVENT_KEY, CursorPosition());
                e.key = key;
                return e;
            },
            [](const std::vector<std::string>& args) {
                if (args.size() != 1) return std::string("expects graphics-key <key>");
                if (!KeyCode(args[0])) return "unknown key " + args[0];
                return std::string();
            });
        Session::RegisterEventVerb(
            "end-input", [](const UserAction&) { return CursorEvent(MC_EVENT_END, CursorPosition()); },
            [](const std::vector<std::string>& args) {
                return args.empty() ? std::string() : std::string("expects no arguments");
            });
        Session::RegisterInputVerb("number", [](const std::vector<std::string>& args) {
            return camhost::CheckReals(args, 0, 1, "number [<value>]");
        });
    }
} graphicsVerbs;

}  // namespace

bool map_cursor_to_3d(const POINT& cursor, const ViewNo& view, double depth, p_3d* world, bool) {
    MastercamPlanes& planes = Cnc::Globals::Planes::GetPlanes();
    const View* shown = planes.GetView(planes.GetActiveViewNo(PlaneType::GraphicsView));
    const Matrix33 g = shown ? shown->GetMatrix33() : Matrix33();
    const p_2d uu = camhost::ScreenToView(cursor);
    // The line of sight: P0 + t D, P0 the pixel's point on the graphics view's plane z = 0, D its
    // Z axis. The target plane: n . X = depth, n the target view's Z axis. t = (depth - n . P0) / (n . D).
    const P3D p0 = g.ViewToWorld(P3D(uu.x, uu.y, 0.0));
    const P3D d = g.GetRow(2);
    const View* target = view.Get() == 0 ? nullptr : planes.GetView(view.Get());
    const Matrix33 t = target ? target->GetMatrix33() : Matrix33();
    const P3D n = t.GetRow(2);
    const double nd = n.Dot(d);
    const bool known = view.Get() == 0 || target;
    if (!known || std::fabs(nd) < 1e-12) {
        if (world) *world = p0;
        return false;
    }
    if (world) *world = p0 + d * ((depth - n.Dot(p0)) / nd);
    return true;
}

void get_b_real(LPCTSTR prompt, double low, double high, double* value, bool* ok) {
    if (ok) *ok = false;
    const double offered = value ? *value : 0.0;
    char range[128];
    std::snprintf(range, sizeof range, " (%g to %g, offered %g)", low, high, offered);
    Transcript("prompt", camhost::Quote(std::u16string(prompt ? prompt : u"")) + range);
    for (;;) {
        auto a = Session::Current().TakeInput({"number", "cancel"}, "number prompt");
        if (!a || a->verb == "cancel") return;
        double v = offered;
        if (!a->args.empty()) camhost::ParseReal(a->args[0], v);
        if (v < low || v > high) {
            Transcript("host", "  out of range: the prompt asks again");
            continue;
        }
        if (value) *value = v;
        if (ok) *ok = true;
        return;
    }
}

namespace {

// String id of the resource library (null: MFC's current resource handle); a missing one says so.
CString ResourceText(UINT id, HINSTANCE instance) {
    CString text;
    if (!text.LoadString(instance ? instance : AfxGetResourceHandle(), id)) text.Format(u"(string %u is missing)", id);
    return text;
}

// A box with resource texts; icon 0 none, 1 information, 2 warning, 3 question.
int ResourceBox(const CString& text, const CString& title, UINT buttons, int icon, CWnd* parent) {
    const UINT icons[] = {0, MB_ICONINFORMATION, MB_ICONWARNING, MB_ICONQUESTION};
    const UINT type = buttons | (icon >= 0 && icon < 4 ? icons[icon] : 0);
    return ::MessageBoxW(parent ? parent->m_hWnd : GetActiveWindow(), text, title, type);
}

}  // namespace

short message_box_yes_no(UINT textId, int icon, int, HINSTANCE instance, CWnd* parent) {
    const int answer = ResourceBox(ResourceText(textId, instance), AfxGetAppName(), MB_YESNO, icon, parent);
    return static_cast<short>(answer == IDYES ? 1 : 0);
}

int message_box_ok(UINT textId, UINT titleId, int icon, HINSTANCE instance, CWnd* parent) {
    ResourceBox(ResourceText(textId, instance), ResourceText(titleId, instance), MB_OK, icon, parent);
    return IDOK;
}
