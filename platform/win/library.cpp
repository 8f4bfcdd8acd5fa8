// Library loading as the Windows loader does it: dlopen, then DllMain; resources from the library's table.
#include <afxwin.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include "win/pathconv.h"
#include "win/restable.h"

struct HINSTANCE__ {
    // refs counts LoadLibraryW calls for the path, and path is the resolved key in the loader's
    // map. dl and resources stay null when the library has neither.
    void* dl = nullptr;
    std::string path;
    int refs = 0;
    const KelvoResTable* resources = nullptr;
};

namespace {

typedef BOOL (*DllMainFn)(HINSTANCE, DWORD, LPVOID);

struct LoaderState {
    std::map<std::string, HINSTANCE> byPath;
    std::string programFolder;
    // lastError holds readable text for KelvoLastLoadError; lastWin32Error is the code that
    // GetLastError answers.
    std::string lastError;
    HINSTANCE__ host;
    AFX_MODULE_STATE moduleState{};
    DWORD lastWin32Error = 0;
};

LoaderState& Loader() {
    // Built once on first use and never destroyed. dlopen(nullptr) gives the program's own
    // symbols, so the program's resource table is found the same way a library's is.
    static LoaderState* state = [] {
        auto* s = new LoaderState;
        char buf[4096];
        ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
        if (n > 0) {
            buf[n] = 0;
            s->programFolder = std::filesystem::path(buf).parent_path().string();
            // Without a readable executable link, the program folder and the host's path stay
            // empty.
            s->host.path = buf;
        }
        s->host.refs = 1;
        void* self = dlopen(nullptr, RTLD_NOW);
        s->host.dl = self;
        if (self) {
            auto fn = reinterpret_cast<KelvoResourceTableFn>(dlsym(self, KELVO_RESOURCE_TABLE_SYMBOL));
            if (fn) s->host.resources = fn();
        }
        // Both the instance and the resource handle start as the program itself.
        s->moduleState.m_hCurrentInstanceHandle = &s->host;
        s->moduleState.m_hCurrentResourceHandle = &s->host;
        return s;
    }();
    return *state;
}

bool EndsWithNoCase(const std::string& s, const char* suffix) {
    size_t n = std::strlen(suffix);
    if (s.size() < n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(s[s.size() - n + i])) != suffix[i]) return false;
    return true;
}

// "zezivo\Kelvo\SparvelRes.dll" -> "<program folder>/zezivo/Kelvo/SparvelRes.so"
std::string ResolveLibraryPath(LPCWSTR path) {
    std::string p = KelvoNativePath(path);
    // Any case of ".dll" becomes ".so". Relative paths are anchored at the program folder, not at
    // the working directory.
    if (EndsWithNoCase(p, ".dll")) p = p.substr(0, p.size() - 4) + ".so";
    if (!p.empty() && p[0] != '/') p = Loader().programFolder + "/" + p;
    std::error_code ec;
    auto canon = std::filesystem::weakly_canonical(p, ec);
    // Canonical form makes different spellings of one file share a key in byPath. If
    // canonicalisation fails, the uncanonical path is used as the key.
    return ec ? p : canon.string();
}

bool SameName(const KelvoResEntry& e, LPCWSTR type) {
    // An integer type never matches an entry with type id 0.
    if (IS_INTRESOURCE(type)) return e.typeId != 0 && e.typeId == static_cast<int>(reinterpret_cast<ULONG_PTR>(type));
    if (type[0] == u'#') {
        int v = 0;
        // Digits are read up to the first non-digit, so "#12a" counts as 12.
        for (LPCWSTR p = type + 1; *p >= u'0' && *p <= u'9'; ++p) v = v * 10 + (*p - u'0');
        return e.typeId == v;
    }
    // A string type matches only named entries, ignoring case.
    if (e.typeId != 0 || !e.typeName) return false;
    CString a(type), b(e.typeName);
    return a.CompareNoCase(b) == 0;
}

int ResourceId(LPCWSTR name) {
    if (IS_INTRESOURCE(name)) return static_cast<int>(reinterpret_cast<ULONG_PTR>(name));
    if (name[0] == u'#') {
        int v = 0;
        for (LPCWSTR p = name + 1; *p >= u'0' && *p <= u'9'; ++p) v = v * 10 + (*p - u'0');
        return v;
    }
    return -1;  // the suite names every resource by number
}

const KelvoResTable* TableOf(HMODULE module) {
    // A null module means the program's own resources.
    if (!module) return Loader().host.resources;
    return module->resources;
}

}  // namespace

extern "C" {

HMODULE LoadLibraryW(LPCWSTR path) {
    LoaderState& L = Loader();
    if (!path || !*path) {
        L.lastError = "empty library path";
        L.lastWin32Error = 126;
        return nullptr;
    }
    // With MAX_PATH at 260, at most 259 characters are accepted before conversion.
    if (KelvoWcslen(path) >= MAX_PATH) {
        L.lastError = "library path longer than 259 characters";
        L.lastWin32Error = 206;
        return nullptr;
    }
    std::string full = ResolveLibraryPath(path);
    auto it = L.byPath.find(full);
    if (it != L.byPath.end()) {
        // A library that is already loaded only gains a reference; DllMain does not run again.
        ++it->second->refs;
        return it->second;
    }
    if (!std::filesystem::exists(full)) {
        L.lastError = "not found: " + full;
        L.lastWin32Error = 126;  // ERROR_MOD_NOT_FOUND
        return nullptr;
    }
    // RTLD_LOCAL keeps the library's symbols out of the global scope, so they are found through
    // its handle, as GetProcAddress does.
    void* dl = dlopen(full.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!dl) {
        const char* why = dlerror();
        L.lastError = std::string("cannot load: ") + (why ? why : full);
        L.lastWin32Error = 193;  // ERROR_BAD_EXE_FORMAT
        return nullptr;
    }
    auto* h = new HINSTANCE__;
    h->dl = dl;
    h->path = full;
    h->refs = 1;
    if (auto fn = reinterpret_cast<KelvoResourceTableFn>(dlsym(dl, KELVO_RESOURCE_TABLE_SYMBOL))) h->resources = fn();
    // The library is registered before DllMain, so a lookup by path made during attach finds it.
    L.byPath[full] = h;
    if (auto entry = reinterpret_cast<DllMainFn>(dlsym(dl, "DllMain"))) {
        std::string before = L.lastError;
        // lastError is cleared so that a message set during a failing attach can be quoted. On
        // success the earlier text is restored, so a good load leaves it as it was.
        L.lastError.clear();
        if (!entry(h, DLL_PROCESS_ATTACH, nullptr)) {
            std::string inner = L.lastError;
            // Detach runs even after a failed attach, and then the library is unregistered and
            // closed.
            entry(h, DLL_PROCESS_DETACH, nullptr);
            L.byPath.erase(full);
            dlclose(dl);
            delete h;
            L.lastError = "attach answered FALSE";
            if (!inner.empty()) L.lastError += " (" + inner + ")";
            L.lastWin32Error = 1114;  // ERROR_DLL_INIT_FAILED
            return nullptr;
        }
        L.lastError = before;
    }
    return h;
}

BOOL FreeLibrary(HMODULE module) {
    LoaderState& L = Loader();
    // The program itself can never be freed.
    if (!module || module == &L.host) return FALSE;
    auto it = L.byPath.find(module->path);
    // The handle must be the very one registered for its path.
    if (it == L.byPath.end() || it->second != module) return FALSE;
    // The library is detached and closed only when its last reference goes.
    if (--module->refs > 0) return TRUE;
    if (auto entry = reinterpret_cast<DllMainFn>(dlsym(module->dl, "DllMain"))) entry(module, DLL_PROCESS_DETACH, nullptr);
    L.byPath.erase(it);
    dlclose(module->dl);
    delete module;
    return TRUE;
}

void* GetProcAddress(HMODULE module, LPCSTR name) {
    if (!name) return nullptr;
    // A null module searches the program's own symbols.
    void* dl = module ? module->dl : Loader().host.dl;
    return dl ? dlsym(dl, name) : nullptr;
}

DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size) {
    if (!buffer || size == 0) return 0;
    const std::string& path = module ? module->path : Loader().host.path;
    std::u16string w = KelvoUtf8ToUtf16(path);
    if (w.size() >= size) {
        // Windows cuts the name and terminates it.
        std::copy(w.begin(), w.begin() + (size - 1), buffer);
        buffer[size - 1] = 0;
        Loader().lastWin32Error = 122;  // ERROR_INSUFFICIENT_BUFFER
        return size;
    }
    std::copy(w.begin(), w.end(), buffer);
    buffer[w.size()] = 0;
    // Success answers the length without the terminator and leaves the last error unchanged.
    return static_cast<DWORD>(w.size());
}

HMODULE GetModuleHandleW(LPCWSTR name) {
    if (!name) return &Loader().host;
    // Resolved as LoadLibraryW resolves paths, so both spellings agree. No reference is added.
    std::string full = ResolveLibraryPath(name);
    auto it = Loader().byPath.find(full);
    return it == Loader().byPath.end() ? nullptr : it->second;
}

DWORD GetLastError() { return Loader().lastWin32Error; }
void SetLastError(DWORD error) { Loader().lastWin32Error = error; }

HRSRC FindResourceExW(HMODULE module, LPCWSTR type, LPCWSTR name, WORD language) {
    const KelvoResTable* table = TableOf(module);
    if (!table || !type || !name) return nullptr;
    int id = ResourceId(name);
    const KelvoResEntry* fallback = nullptr;
    for (int i = 0; i < table->count; ++i) {
        const KelvoResEntry& e = table->entries[i];
        if (e.id != id || !SameName(e, type)) continue;
        // Language 0 takes the first entry with that id and type. Otherwise an exact language
        // match wins, else the first entry of any language.
        if (language == 0 || e.language == language) return reinterpret_cast<HRSRC>(const_cast<KelvoResEntry*>(&e));
        if (!fallback) fallback = &e;
    }
    return reinterpret_cast<HRSRC>(const_cast<KelvoResEntry*>(fallback));
}

// FindResourceW takes the name before the type, while FindResourceExW takes the type first.
HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type) { return FindResourceExW(module, type, name, 0); }

HGLOBAL LoadResource(HMODULE, HRSRC resource) {
    if (!resource) return nullptr;
    // The data points into the resource table itself, and locking answers it unchanged.
    return const_cast<void*>(reinterpret_cast<const KelvoResEntry*>(resource)->data);
}

LPVOID LockResource(HGLOBAL data) { return data; }

DWORD SizeofResource(HMODULE, HRSRC resource) {
    if (!resource) return 0;
    return static_cast<DWORD>(reinterpret_cast<const KelvoResEntry*>(resource)->size);
}

int LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int size) {
    if (!buffer) return 0;
    // Each string is its own entry, looked up directly by its id.
    HRSRC r = FindResourceW(instance, MAKEINTRESOURCEW(id), RT_STRING);
    const auto* e = reinterpret_cast<const KelvoResEntry*>(r);
    if (size == 0) {
        // Windows hands out a pointer to the read-only text instead of copying it.
        *reinterpret_cast<LPCWSTR*>(buffer) = e ? static_cast<LPCWSTR>(e->data) : nullptr;
        return e ? static_cast<int>(e->size) : 0;
    }
    if (size < 0) return 0;
    if (!e) {
        buffer[0] = 0;
        return 0;
    }
    // The size is taken as a count of characters. With 12 characters and a buffer of 8, seven are
    // copied and terminated, and 7 is answered.
    int n = std::min(static_cast<int>(e->size), size - 1);
    std::memcpy(buffer, e->data, static_cast<size_t>(n) * sizeof(WCHAR));
    buffer[n] = 0;
    return n;
}

}  // extern "C"

BOOL AfxInitExtensionModule(AFX_EXTENSION_MODULE& state, HMODULE module) {
    // The same module serves both code and resources.
    if (!module) return FALSE;
    state.bInitialized = TRUE;
    state.hModule = module;
    state.hResource = module;
    return TRUE;
}

void AfxTermExtensionModule(AFX_EXTENSION_MODULE& state, BOOL) {
    // Ending a module that never initialised does nothing.
    if (!state.bInitialized) return;
    state.bInitialized = FALSE;
    state.hModule = nullptr;
    state.hResource = nullptr;
}

HINSTANCE AfxLoadLibrary(LPCTSTR path) { return LoadLibraryW(path); }
BOOL AfxFreeLibrary(HINSTANCE instance) { return FreeLibrary(instance); }
AFX_MODULE_STATE* AfxGetModuleState() { return &Loader().moduleState; }
HINSTANCE AfxGetResourceHandle() { return Loader().moduleState.m_hCurrentResourceHandle; }
void AfxSetResourceHandle(HINSTANCE instance) { Loader().moduleState.m_hCurrentResourceHandle = instance; }
HINSTANCE AfxGetInstanceHandle() { return Loader().moduleState.m_hCurrentInstanceHandle; }
// Both arguments are ignored; the current resource handle is answered.
HINSTANCE AfxFindResourceHandle(LPCTSTR, LPCTSTR) { return AfxGetResourceHandle(); }

// Only later resolutions of relative paths use the new folder; libraries already loaded keep their
// keys.
void KelvoSetProgramFolder(const char* folder) { Loader().programFolder = folder ? folder : ""; }
const char* KelvoGetProgramFolder() { return Loader().programFolder.c_str(); }
const char* KelvoLastLoadError() { return Loader().lastError.c_str(); }
int KelvoLoadedLibraryCount() { return static_cast<int>(Loader().byPath.size()); }
HINSTANCE KelvoHostInstance() { return &Loader().host; }
