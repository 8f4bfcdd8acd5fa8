// Shared set-up of the NCI renamer tests: a common documents folder of its own, the shared resource
// library as MFC's resource handle, retikka.cfg bytes, and a view of the options dialog's controls.
#pragma once

#include <afxwin.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "test_support.h"

namespace retikkatest {

// The options as retikka.cfg stores them, in file order.
struct Options {
    uint32_t digits = 1;
    int32_t step = 1;
    std::u16string text = u"PRG";
    uint32_t start = 1;
    int32_t mode = 18036;
    int32_t appendNumber = 0;
    int32_t setOpNumber = 0;
    int32_t toolPrefixT = 0;
    int32_t restartPerGroup = 0;
};
// The bytes of retikka.cfg for these options (text in the wide archive form, below 255 units).
std::string CfgBytes(const Options& o);

// What the options dialog's controls show at one moment, by control id.
struct DialogView {
    std::map<int, std::string> text;
    std::map<int, bool> enabled;
    std::map<int, int> check;
    int focus = 0;  // the id of the control that has the focus
};
// Every view taken by the "snap" action of the running test ("snap" reads the open dialog).
std::vector<DialogView>& Snaps();

class RetikkaTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // retikka.cfg below the test's own documents folder.
    std::string CfgPath() const { return m_documents + "/Kelvo/retikka.cfg"; }
    void MakeKelvoFolder();
    bool CfgExists() const;

    std::string m_previousDocuments;
    std::string m_documents;
};

// Also makes the shared resource library MFC's current resource handle, as the module's switch does.
class RetikkaDialogTest : public RetikkaTest {
protected:
    void SetUp() override;
    void TearDown() override;
    kelvotest::Library m_resources{kelvotest::BinDir() + "/zezivo/Kelvo/KelvoRes.so"};
    HINSTANCE m_host = nullptr;
};

}  // namespace retikkatest
