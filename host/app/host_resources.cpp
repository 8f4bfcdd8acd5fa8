// The host's own resource library, loaded beside the host program on first use.
#include "cam_resources.h"

HINSTANCE GetMastercamResourceHandle() {
    static HINSTANCE module = LoadLibraryW(u"CamHostRes.dll");
    return module;
}
