// MFC's extension-module start-up and the current resource handle.
#pragma once

struct AFX_EXTENSION_MODULE {
    BOOL bInitialized;
    HMODULE hModule;
    HMODULE hResource;
};

struct AFX_MODULE_STATE {
    HINSTANCE m_hCurrentInstanceHandle;
    HINSTANCE m_hCurrentResourceHandle;
};

KELVO_PLATFORM_API BOOL AfxInitExtensionModule(AFX_EXTENSION_MODULE& state, HMODULE module);
KELVO_PLATFORM_API void AfxTermExtensionModule(AFX_EXTENSION_MODULE& state, BOOL all = FALSE);
KELVO_PLATFORM_API HINSTANCE AfxLoadLibrary(LPCTSTR path);
KELVO_PLATFORM_API BOOL AfxFreeLibrary(HINSTANCE instance);
KELVO_PLATFORM_API AFX_MODULE_STATE* AfxGetModuleState();
KELVO_PLATFORM_API HINSTANCE AfxGetResourceHandle();
KELVO_PLATFORM_API void AfxSetResourceHandle(HINSTANCE instance);
KELVO_PLATFORM_API HINSTANCE AfxGetInstanceHandle();
KELVO_PLATFORM_API HINSTANCE AfxFindResourceHandle(LPCTSTR name, LPCTSTR type);

// The platform's own settings of the simulated machine (not part of the Windows API).
// The folder of the host program; relative library paths resolve below it.
KELVO_PLATFORM_API void KelvoSetProgramFolder(const char* folder);
KELVO_PLATFORM_API const char* KelvoGetProgramFolder();
// Why the last LoadLibraryW failed, for the host's loader report.
KELVO_PLATFORM_API const char* KelvoLastLoadError();
// The number of libraries currently loaded through LoadLibraryW (for leak checks in tests).
KELVO_PLATFORM_API int KelvoLoadedLibraryCount();
// The instance handle of the host program (MFC's resource handle before any switch).
KELVO_PLATFORM_API HINSTANCE KelvoHostInstance();
