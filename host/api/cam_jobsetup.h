// The host's job set-up services that add-ins call: the stock from a bounding box.
#pragma once

#include <windows.h>

#include "cam_groups.h"
#include "cam_types.h"

namespace Cnc { namespace JobSetup { namespace Services {

// What a bounding-box creation found, 48 bytes: the least and the greatest corner of the box in the
// coordinates of the stock plane's view (its borders included).
struct BoundingBoxResult {
    p_3d minimum;
    p_3d maximum;
};
static_assert(sizeof(BoundingBoxResult) == 48, "the bounding-box result record is 48 bytes");

class KELVO_EXPORT IBoundingBoxCreator {
public:
    virtual ~IBoundingBoxCreator();
    // Shows the host's bounding-box function to the person with a box around the entities on
    // visible levels, in the orientation of plane->matrix (the top view when that is no orthonormal
    // matrix), each side pushed out by *borderXY (X and Y) and *borderZ (Z). The person confirms
    // (script: confirm) or cancels (cancel).
    // Confirmed with at least one visible entity: *result holds the corners; *stock becomes a box
    // (shape STOCK_BOX) of the box's sizes whose origin is its bottom corner of least X and least
    // Y in the view's coordinates (anchor AnchorBottomMinXMinY); *plane keeps its orientation and
    // takes its view number and the world origin; answers true. Otherwise nothing is written and
    // the answer is false.
    //   base, axis   base point and axis of the host's cylinder stock; only a box (mode 2) is built
    //   visibleOnly  true: entities on visible levels (false: every entity)
    //   mode         2: a box; other modes are not built (false)
    //   askUser      true: the person confirms; false: the box is taken at once
    //   keepPlane    the host's own; kept
    virtual bool CreateStock(BoundingBoxResult* result, const double* borderXY, const double* borderZ,
                             const p_3d* base, const p_3d* axis, const bool* visibleOnly, const int* mode,
                             const bool* askUser, StockPlaneData* plane, StockDefinition* stock, bool keepPlane) = 0;
};

// The host's one bounding-box creator.
KELVO_EXPORT IBoundingBoxCreator* GetBoundingBoxCreatorSingleton();

}}}  // namespace Cnc::JobSetup::Services
