// The host's bounding-box stock: a box around the visible entities, confirmed by the person.
//   confirm   the person takes the box the host shows (cancel: does not)
#include "cam_jobsetup.h"
#include "cam_planes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "part/part_db.h"
#include "session/session.h"
#include "session/transcript.h"

namespace Cnc { namespace JobSetup { namespace Services {

IBoundingBoxCreator::~IBoundingBoxCreator() = default;

namespace {

// A static instance registers the "confirm" verb during static initialisation, so the TakeInput
// call in CreateStock can offer it; its checker answers an error text whenever arguments are
// given.
struct InputVerb {
    InputVerb() {
        camhost::Session::RegisterInputVerb("confirm", [](const std::vector<std::string>& args) {
            return args.empty() ? std::string() : std::string("expects no arguments");
        });
    }
} confirmVerb;

// Points enough to bound the entity in any view: an arc's extremes are sampled densely (at most a
// few thousandths of its radius off), a spline's control points hold the curve (convex hull).
template <class Visit>
void EntityPoints(const ent& e, const MastercamPlanes& planes, Visit visit) {
    // Kinds not listed here give no points, so such an entity widens no box. An arc is sampled 721
    // times, both ends included: at i = 360 the angle is sa + sw/2. Arc view 0, or a view number
    // GetView does not resolve, uses a default-constructed matrix.
    switch (e.kind) {
    case ENT_POINT: visit(P3D(e.u.pt)); break;
    case ENT_LINE:
        visit(P3D(e.u.li.ep1));
        visit(P3D(e.u.li.ep2));
        break;
    case ENT_ARC: {
        const View* view = e.u.ar.view == 0 ? nullptr : planes.GetView(e.u.ar.view);
        const Matrix33 m = view ? view->GetMatrix33() : Matrix33();
        constexpr int kSteps = 720;
        for (int i = 0; i <= kSteps; ++i) {
            const double a = e.u.ar.sa + e.u.ar.sw * i / kSteps;
            visit(m.ViewToWorld(P3D(e.u.ar.c) + P3D(e.u.ar.r * std::cos(a), e.u.ar.r * std::sin(a), 0.0)));
        }
        break;
    }
    case ENT_SPLINE:
        if (e.u.sp.curve)
            for (const p_3d& p : e.u.sp.curve->points) visit(P3D(p));
        break;
    case ENT_MESH:
        if (e.u.mesh.mesh)
            for (const p_3d& p : e.u.mesh.mesh->vertices) visit(P3D(p));
        break;
    default: break;
    }
}

std::string Corner(const P3D& p) {
    // snprintf truncates rather than overruns when a coordinate needs more than the 96 bytes.
    char text[96];
    std::snprintf(text, sizeof text, "(%.4f, %.4f, %.4f)", p.x, p.y, p.z);
    return text;
}

class BoundingBoxCreator final : public IBoundingBoxCreator {
public:
    bool CreateStock(BoundingBoxResult* result, const double* borderXY, const double* borderZ, const p_3d*,
                     const p_3d*, const bool* visibleOnly, const int* mode, const bool* askUser,
                     StockPlaneData* plane, StockDefinition* stock, bool) override {
        // Work goes on only with a plane and a stock to fill, and with no mode or mode 2.
        if (!plane || !stock || (mode && *mode != 2)) {
            camhost::Transcript("host", "bounding box stock: only a box is built; nothing created");
            return false;
        }
        camhost::Part& part = camhost::CurrentPart();
        MastercamPlanes& planes = part.Planes();
        Matrix33 m(plane->matrix);
        // A plane matrix that is not orthonormal is replaced by a default matrix, and the box is
        // measured in that one.
        if (!m.IsOrthonormal()) m = Matrix33();

        const double inf = std::numeric_limits<double>::infinity();
        // Starting lo at +inf and hi at -inf lets the first point set both; when no point arrives,
        // lo.x stays above hi.x.
        P3D lo(inf, inf, inf), hi(-inf, -inf, -inf);
        int count = 0;
        for (DB_LIST_ENT* node = part.Head(); node; node = node->next) {
            const ent& e = *node->eptr;
            // A null or true visibleOnly keeps only entities on a level that is found and visible.
            if (!visibleOnly || *visibleOnly) {
                const camhost::PartLevel* level = part.FindLevel(e.level);
                if (!level || !level->visible) continue;
            }
            // The count includes entities that yield no points, so the check after the loop also
            // tests lo <= hi. That test is false as well when the coordinates are NaN.
            ++count;
            EntityPoints(e, planes, [&](const P3D& world) {
                // Every point is taken into the plane's coordinates, so the box lines up with the
                // stock plane's axes.
                const P3D v = m.WorldToView(world);
                for (int k = 0; k < 3; ++k) {
                    lo[k] = std::min(lo[k], v[k]);
                    hi[k] = std::max(hi[k], v[k]);
                }
            });
        }
        if (count == 0 || !(lo.x <= hi.x)) {
            camhost::Transcript("host", "bounding box stock: no visible entities; nothing created");
            return false;
        }
        // A missing or non-finite border counts as 0. Example: x from 0 to 10 with borderXY 2
        // gives -2 to 12, an x_size of 14. borderZ widens only z.
        const double bxy = borderXY && std::isfinite(*borderXY) ? *borderXY : 0.0;
        const double bz = borderZ && std::isfinite(*borderZ) ? *borderZ : 0.0;
        lo -= P3D(bxy, bxy, bz);
        hi += P3D(bxy, bxy, bz);
        camhost::Transcript("host", "bounding box stock around " + std::to_string(count) + " visible entities: " +
                                        Corner(lo) + " to " + Corner(hi));
        // A null or true askUser asks the person. No answer or "cancel" returns false with result,
        // stock and plane untouched.
        if (!askUser || *askUser) {
            auto answer = camhost::Session::Current().TakeInput({"confirm", "cancel"}, "bounding box stock");
            if (!answer || answer->verb == "cancel") return false;
        }
        // The stock plane's view; a part file refuses a plane without one.
        const int view = planes.GetViewNo(m, true);
        // Any view number below -8 is taken as failure; the others are stored as a short.
        if (view < -8) {
            camhost::Transcript("host", "bounding box stock: no view number is free for its plane; nothing created");
            return false;
        }
        // The result is optional and is written only on success.
        if (result) {
            result->minimum = lo;
            result->maximum = hi;
        }
        *stock = StockDefinition{};
        stock->shape = STOCK_BOX;
        stock->x_size = hi.x - lo.x;
        stock->y_size = hi.y - lo.y;
        stock->z_size = hi.z - lo.z;
        // The origin is the box's low corner in plane coordinates, hence the bottom min-X min-Y
        // anchor; the plane's own origin is reset to zero.
        stock->origin = lo;
        stock->StockOriginAnchor = AnchorBottomMinXMinY;
        plane->matrix = m;
        plane->origin = P3D();
        plane->view = static_cast<short>(view);
        return true;
    }
};

}  // namespace

IBoundingBoxCreator* GetBoundingBoxCreatorSingleton() {
    // A function-local static is built on the first call; every caller then gets the same
    // instance.
    static BoundingBoxCreator creator;
    return &creator;
}

}}}  // namespace Cnc::JobSetup::Services
