// Windows-style paths to native ones.
#include <afxwin.h>

#include "win/pathconv.h"

// Null gives an empty string; otherwise the path becomes UTF-8 with each backslash turned into a
// forward slash.
std::string KelvoNativePath(LPCWSTR path) {
    if (!path) return std::string();
    std::string native = KelvoUtf16ToUtf8(std::u16string_view(path, KelvoWcslen(path)));
    for (char& c : native)
        if (c == '\\') c = '/';
    return native;
}
