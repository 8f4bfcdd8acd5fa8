// kelvo-rc's table of Windows constants against the platform headers: every constant that both
// know has the same value, so a resource script means what the modules' code means.
#include <afxcmn.h>
#include <afxext.h>
#include <afxwin.h>
#include <bcgcbpro.h>
#include <shlobj.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "rc_constants.h"

namespace {

struct PlatformConstant {
    const char* name;
    int64_t value;
};

#define KELVO_RC_CONSTANT(name) {#name, static_cast<int64_t>(name)},
const PlatformConstant kPlatform[] = {
#include "rc_constant_names.inc"
};
#undef KELVO_RC_CONSTANT

TEST(RcConstants, AgreeWithThePlatformHeaders) {
    std::set<std::string> checked;
    for (const PlatformConstant& c : kPlatform) {
        SCOPED_TRACE(c.name);
        const auto it = kelvorc::builtinConstants().find(c.name);
        ASSERT_NE(it, kelvorc::builtinConstants().end());
        // Windows values are 32 bits; the platform spells some as long, some as negative ints.
        EXPECT_EQ(static_cast<uint32_t>(it->second), static_cast<uint32_t>(c.value));
        checked.insert(c.name);
    }
    // The styles of dialogs and controls, the menu flags and the button ids are among those both know.
    for (const char* name : {"WS_CHILD", "WS_POPUP", "DS_SETFONT", "BS_AUTOCHECKBOX", "ES_AUTOHSCROLL", "LVS_REPORT",
                             "MF_POPUP", "MF_SEPARATOR", "IDOK", "IDCANCEL"})
        EXPECT_EQ(checked.count(name), 1u) << name << " is not checked";
}

}  // namespace
