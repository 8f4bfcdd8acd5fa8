// Shell folders: the known folders the suite asks for.
#pragma once

#include <windows.h>

#define CSIDL_PERSONAL 0x0005
#define CSIDL_APPDATA 0x001a
#define CSIDL_COMMON_APPDATA 0x0023
#define CSIDL_COMMON_DOCUMENTS 0x002e
#define CSIDL_FLAG_CREATE 0x8000
#define SHGFP_TYPE_CURRENT 0
#define SHGFP_TYPE_DEFAULT 1

extern "C" {
// The folder of a CSIDL in a buffer of MAX_PATH characters; S_OK or a failure code.
WINAPI HRESULT SHGetFolderPathW(HWND owner, int csidl, HANDLE token, DWORD flags, LPWSTR path);
}
#define SHGetFolderPath SHGetFolderPathW

// The common documents folder of the simulated machine (not a Windows call). The default is
// "kelvo-common-documents" below the working folder; the folder itself is made when first asked for,
// as Windows always has it, but nothing inside it.
KELVO_PLATFORM_API void KelvoSetCommonDocumentsFolder(const char* folder);
KELVO_PLATFORM_API std::string KelvoCommonDocumentsFolder();
