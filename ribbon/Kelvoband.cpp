// Kelvoband: hands the host the layout of the suite's ribbon tab.
#include <sstream>

#include <pugixml.hpp>

#include "addin_shell.h"

// No resource library: the module's own instance serves as its resource handle.
KELVO_ADDIN_SHELL(nullptr)

namespace {
int KelvobandGroupBody() { return 0; }
}  // namespace

CHOOK_EXPORT int m_open(void* param) {
    (void)param;
    HINSTANCE self = GetResourceHandle();
    HRSRC found = FindResourceW(self, MAKEINTRESOURCEW(18007), _T("XML"));
    if (!found) return 3;
    HGLOBAL loaded = LoadResource(self, found);
    const void* bytes = LockResource(loaded);
    if (!bytes) return 3;
    DWORD size = SizeofResource(self, found);

    // The parser works on its own copy; the resource stays as it is.
    pugi::xml_document doc;
    pugi::xml_parse_result parsed = doc.load_buffer(bytes, size);
    if (parsed.status != pugi::status_ok) return 0;

    std::wostringstream text;
    doc.save(text);
    CString tabs(text.str());
    return InsertThirdPartyRibbonTabs(tabs) ? 0 : 3;
}

CHOOK_EXPORT int m_main(void* param) {
    (void)param;
    ResourceHandleSwitch outer;
    {
        ResourceHandleSwitch inner;
    }
    return 0;
}

CHOOK_EXPORT int KelvobandEntry(void* param) {
    (void)param;
    ResourceHandleSwitch resources;
    return 0;
}

CHOOK_EXPORT int KelvobandGroupReports(void*) { return KelvobandGroupBody(); }
CHOOK_EXPORT int KelvobandGroupFixtures(void*) { return KelvobandGroupBody(); }
CHOOK_EXPORT int KelvobandGroupToolpaths(void*) { return KelvobandGroupBody(); }
CHOOK_EXPORT int KelvobandGroupUtils(void*) { return KelvobandGroupBody(); }
