// Everything the modules use of the host's part database.
#pragma once

#include "cam_types.h"
#include "cam_db.h"
#include "cam_selection.h"
#include "cam_levels.h"
#include "cam_planes.h"
#include "cam_colors.h"
#include "cam_thirdparty.h"
#include "cam_undo.h"
#include "cam_part.h"
