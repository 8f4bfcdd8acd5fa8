// The debugger's output: with no debugger attached, the lines go to the transcript.
#include <afxwin.h>

#include "win/user.h"

void OutputDebugStringW(LPCWSTR text) {
    if (text) KelvoRecord("debug", KelvoUtf16ToUtf8(text));
}
