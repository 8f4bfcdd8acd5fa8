// The host's own resource library: images and texts the host lends to add-ins.
#pragma once

#include <windows.h>

// The host's resource module (loaded at the first call); null when it cannot be loaded. PNG 10457:
// the bounding-box stock image.
KELVO_EXPORT HINSTANCE GetMastercamResourceHandle();
