// Shared set-up of the NCI renamer tests.
#include "retikka_fixture.h"

#include <shlobj.h>

#include <filesystem>

#include "session/session.h"
#include "win/wndimpl.h"

namespace fs = std::filesystem;

namespace retikkatest {

namespace {

// Appends v as four bytes, lowest first. For example 0x01020304 becomes 04 03 02 01, the
// little-endian order the cfg file is read in.
void Put32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

std::string Utf8(const std::u16string& s) { return KelvoUtf16ToUtf8(s); }

const int kControls[] = {18030, 18031, 18032, 18033, 18034, 18035, 18036, 18037, 18038, 18039, 18040, 18041};

struct SnapVerb {
    // Registered while snapVerb is constructed during static initialisation, so "snap" exists
    // before any test queues it. Snaps() is a function-local static for the same reason: it is
    // ready whenever the verb first runs.
    SnapVerb() {
        camhost::Session::RegisterUiVerb(
            "snap",
            [](const camhost::UserAction&, HWND dialog) {
                DialogView view;
                // The snap fails, returning false, if any listed control is missing, so a view is
                // only ever recorded whole.
                for (int id : kControls) {
                    HWND c = GetDlgItem(dialog, id);
                    if (!c) return false;
                    view.text[id] = Utf8(c->text);
                    view.enabled[id] = IsWindowEnabled(c) != FALSE;
                    view.check[id] = static_cast<int>(SendMessageW(c, BM_GETCHECK, 0, 0));
                }
                HWND focus = GetFocus();
                view.focus = focus ? GetDlgCtrlID(focus) : 0;
                Snaps().push_back(view);
                return true;
            },
            [](const std::vector<std::string>& args) { return args.empty() ? "" : "expects snap"; });
    }
} snapVerb;

}  // namespace

// Writes the fields in the order Options declares them. Digits and step come first, then the text
// (three marker bytes, one length byte and two bytes per UTF-16 unit, low byte first), then start
// and the five int32 switches, each as four little-endian bytes.
std::string CfgBytes(const Options& o) {
    std::string s;
    Put32(s, o.digits);
    Put32(s, static_cast<uint32_t>(o.step));
    s += "\xFF\xFE\xFF";
    s.push_back(static_cast<char>(o.text.size()));
    for (char16_t c : o.text) {
        s.push_back(static_cast<char>(c & 0xFF));
        s.push_back(static_cast<char>(c >> 8));
    }
    Put32(s, o.start);
    for (int32_t v : {o.mode, o.appendNumber, o.setOpNumber, o.toolPrefixT, o.restartPerGroup})
        Put32(s, static_cast<uint32_t>(v));
    return s;
}

std::vector<DialogView>& Snaps() {
    static std::vector<DialogView> snaps;
    return snaps;
}

// Saves the host's common documents folder so TearDown can restore it, then points it at a fresh
// per-test folder. The Kelvo folder is not created here; MakeKelvoFolder does that when a test
// needs it.
void RetikkaTest::SetUp() {
    m_previousDocuments = KelvoCommonDocumentsFolder();
    m_documents = kelvotest::TempDir(testing::UnitTest::GetInstance()->current_test_info()->name()) + "/documents";
    fs::create_directories(m_documents);
    KelvoSetCommonDocumentsFolder(m_documents.c_str());
    // Snaps and the transcript are cleared so each test sees only its own views and messages.
    Snaps().clear();
    camhost::ClearTranscript();
}

void RetikkaTest::TearDown() { KelvoSetCommonDocumentsFolder(m_previousDocuments.c_str()); }

void RetikkaTest::MakeKelvoFolder() { fs::create_directories(m_documents + "/Kelvo"); }

bool RetikkaTest::CfgExists() const { return fs::exists(CfgPath()); }

// The library must have loaded before the handle swap. TearDown undoes the steps in reverse order.
void RetikkaDialogTest::SetUp() {
    RetikkaTest::SetUp();
    ASSERT_TRUE(m_resources) << KelvoLastLoadError();
    m_host = AfxGetResourceHandle();
    AfxSetResourceHandle(m_resources.get());
}

void RetikkaDialogTest::TearDown() {
    AfxSetResourceHandle(m_host);
    RetikkaTest::TearDown();
}

}  // namespace retikkatest
