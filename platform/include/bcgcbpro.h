// BCGControlBar Pro stand-in: the classes of the library that the Kelvo modules use.
#pragma once

#include <afxwin.h>

#include "bcg/bcgpng.h"
