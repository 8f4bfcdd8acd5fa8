// The C runtime's generic-text mappings for a Unicode build, and the wide conversions behind them.
#pragma once

#include <windows.h>

extern "C" {
// The number that the text begins with (leading blanks skipped), as strtod reads it; 0 when it
// begins with none.
KELVO_PLATFORM_API double _wtof(const WCHAR* text);
KELVO_PLATFORM_API int _wtoi(const WCHAR* text);
}

#define _tstof _wtof
#define _ttof _wtof
#define _ttoi _wtoi
