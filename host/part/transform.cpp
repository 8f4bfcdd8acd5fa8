// Moving the selected entities by a vector (translate_silent) and host commands by name.
#include "cam_transform.h"
#include "cam_planes.h"

#include <cstdio>
#include <string>
#include <vector>

#include "part/part_db.h"
#include "session/transcript.h"

using camhost::CurrentPart;

namespace {

// Bit mask of the entity kinds translate_silent accepts; it is tested against each entity's kind.
constexpr int kTransformKinds = 0x19058F;

std::string Vector(const P3D& d) {
    char text[96];
    std::snprintf(text, sizeof text, "(%.4f, %.4f, %.4f)", d.x, d.y, d.z);
    return text;
}

// Stores a copy of the entity moved by d (world); null, with the reason in *why, when the part
// refuses it.
DB_LIST_ENT* StoreMoved(camhost::Part& part, const ent& original, const P3D& d, std::string* why) {
    // Works on a copy. Spline and mesh data are copied into the locals curve and mesh and the copy
    // is pointed at them, so the stored original is never changed; those locals live only until
    // this call returns.
    ent e = original;
    SplineCurve curve;
    MeshSurface mesh;
    switch (e.kind) {
    case ENT_POINT:
        e.u.pt = P3D(e.u.pt) + d;
        break;
    case ENT_LINE:
        e.u.li.ep1 = P3D(e.u.li.ep1) + d;
        e.u.li.ep2 = P3D(e.u.li.ep2) + d;
        break;
    case ENT_ARC: {
        // The centre lives in the arc's view; the end points follow from it when stored.
        p_3d shift{};
        // The arc centre is kept in the arc's view coordinates, so the world vector is first
        // converted into that view.
        world_to_view(d, ViewNo(e.u.ar.view), shift);
        e.u.ar.c = P3D(e.u.ar.c) + P3D(shift);
        break;
    }
    case ENT_SPLINE:
        // The comma expression stores the reason in *why and returns null.
        if (!e.u.sp.curve) return *why = "spline without curve data", nullptr;
        curve = *e.u.sp.curve;
        for (p_3d& p : curve.points) p = P3D(p) + d;
        e.u.sp.curve = &curve;
        break;
    case ENT_MESH:
        if (!e.u.mesh.mesh) return *why = "mesh without data", nullptr;
        mesh = *e.u.mesh.mesh;
        for (p_3d& p : mesh.vertices) p = P3D(p) + d;
        e.u.mesh.mesh = &mesh;
        break;
    default:
        return *why = "the kind is not moved", nullptr;
    }
    return part.AddEntity(e, false, why);
}

}  // namespace

void translate_silent(DB_LIST_ENT** list, bool useSelection, int mode, const p_3d& from, const p_3d& to, int,
                      int view, bool* ok, bool redraw) {
    if (ok) *ok = false;
    // Only mode 1 acting on the selection with no list passed in is handled; every other
    // combination is reported and moves nothing.
    if (mode != 1 || !useSelection || (list && *list)) {
        camhost::Transcript("host", "translate: mode " + std::to_string(mode) + " is not built; nothing moved");
        return;
    }
    camhost::Part& part = CurrentPart();
    std::vector<DB_LIST_ENT*> selected;
    for (DB_LIST_ENT* node = part.Head(); node; node = node->next)
        if ((node->eptr->kind & kTransformKinds) && (node->eptr->sel & SEL_SELECTED)) selected.push_back(node);

    // d = to - from; e.g. from (1,2,0) to (4,2,0) gives (3,0,0).
    const P3D d = P3D(to) - P3D(from);
    if (!camhost::IsFinite(d)) {
        camhost::Transcript("host", "translate: the vector " + Vector(d) + " is not finite; nothing moved");
        return;
    }
    const std::string by = " by " + Vector(d) + " in view " + std::to_string(view);
    // All or nothing: one entity the part refuses (a coordinate the move takes beyond the finite
    // numbers, no entity id left) moves none.
    std::vector<DB_LIST_ENT*> results;
    std::string why;
    // Each moved copy is added inside the trial, and TrialEnd receives whether every selected
    // entity produced one.
    part.TrialStart();
    for (DB_LIST_ENT* node : selected) {
        DB_LIST_ENT* result = StoreMoved(part, *node->eptr, d, &why);
        if (!result) {
            why = "entity " + std::to_string(node->eptr->id) + " cannot be moved (" + why + ")";
            break;
        }
        results.push_back(result);
    }
    // Because the loop breaks at the first refusal, the sizes match only when every selected
    // entity was stored.
    const bool whole = results.size() == selected.size();
    part.TrialEnd(whole);
    if (!whole) {
        camhost::Transcript("host", "translate: " + why + "; nothing moved of " + std::to_string(selected.size()) +
                                        " selected entities" + by);
        return;
    }
    for (size_t i = 0; i < selected.size(); ++i) {
        DB_LIST_ENT* node = selected[i];
        // The new copy takes over the selection, is marked as a result and keeps the original's
        // user bits; the original loses its selection and is marked moved.
        results[i]->eptr->sel = SEL_SELECTED | SEL_RESULT | (node->eptr->sel & SEL_USER);
        node->eptr->sel = (node->eptr->sel & ~SEL_SELECTED) | SEL_MOVED;
    }
    camhost::Transcript("host", "translate: moved " + std::to_string(selected.size()) + " of " +
                                    std::to_string(selected.size()) + " selected entities" + by);
    // With nothing selected the move is reported, but *ok stays false.
    if (ok) *ok = !selected.empty();
    if (redraw) camhost::RequestRepaint();
}

bool run_FT_command(LPCTSTR group, LPCTSTR command) {
    const std::u16string g = group ? group : u"", c = command ? command : u"";
    // Only this one group and command pair is recognised; any other is noted in the transcript and
    // fails.
    if (g != u"Mastercam" || c != u"DynamicXform") {
        camhost::Transcript("command", "no host command " + camhost::Quote(g) + " " + camhost::Quote(c));
        return false;
    }
    std::string ids;
    int count = 0;
    for (DB_LIST_ENT* node = CurrentPart().Head(); node; node = node->next)
        if (node->eptr->sel & SEL_SELECTED) {
            // The first id is preceded by a space and later ones by ", ", giving e.g. " 5, 9"
            // after the colon.
            ids += (count++ ? ", " : " ") + std::to_string(node->eptr->id);
        }
    camhost::Transcript("command", "host command DynamicXform (interactive transform) on " + std::to_string(count) +
                                       " selected entities" + (count ? ":" + ids : std::string()));
    return true;
}
