// Visual styles: the theme of a window.
#pragma once

#include <windows.h>

extern "C" {
// Empty texts for both switch the window to the classic look; null leaves the default theme.
WINAPI HRESULT SetWindowTheme(HWND wnd, LPCWSTR subAppName, LPCWSTR subIdList);
}
