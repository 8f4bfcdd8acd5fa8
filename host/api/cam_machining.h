// Everything the modules use of the host's machining side.
#pragma once

#include "cam_groups.h"
#include "cam_operations.h"
#include "cam_tools.h"
#include "cam_chains.h"
#include "cam_nci.h"
