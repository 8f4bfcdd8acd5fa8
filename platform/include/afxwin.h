// MFC stand-in: strings, files and archives, windows, dialogs and controls, extension modules.
#pragma once

#include <windows.h>

#include "afx/cstring.h"
#include "afx/exceptions.h"
#include "afx/file.h"
#include "afx/archive.h"
#include "afx/module.h"
#include "afx/wnd.h"
#include "afx/filedialog.h"
#include "afx/listbox.h"
#include "afx/listctrl.h"
#include "afx/toolbar.h"
#include "afx/menu.h"
#include "afx/tooltipctrl.h"
