// Windows-style paths to the machine's own: the one place the platform turns a module's path into a file name.
#pragma once

#include <string>

#include <windows.h>

// UTF-16 to UTF-8 with every '\' turned into '/'; a null path gives an empty string.
// Callers that stand in for a 260-unit Windows buffer check the length of the UTF-16 path themselves.
KELVO_PLATFORM_API std::string KelvoNativePath(LPCWSTR path);
