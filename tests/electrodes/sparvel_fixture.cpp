// The electrode report's test fixture: parts, runs, the tests' own verbs and file helpers.
#include "sparvel_fixture.h"

#include <afxwin.h>
#include <shlobj.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "cam_db.h"
#include "cam_thirdparty.h"
#include "part/part_file.h"
#include "session/session.h"
#include "win/lists.h"
#include "win/wndimpl.h"

namespace sparveltest {

namespace fs = std::filesystem;

namespace {

// The settings block's id in the part.
const GUID kBlockId = {0x15D0DBB1, 0x22FB, 0x4362, {0xB2, 0xE9, 0x7D, 0x3E, 0xE2, 0xBB, 0xA6, 0x52}};

// Built on its first call, so the log exists whenever a peek runs, whatever order this file's
// statics are made in.
std::vector<Peek>& PeekLog() {
    static std::vector<Peek> log;
    return log;
}

// Control texts are UTF-16; Peek keeps UTF-8 so tests compare them with plain string literals.
std::string Utf8(const std::u16string& s) { return CString(s.c_str()).ToUtf8(); }

// Its one instance registers both verbs when the library's statics are made.
struct TestVerbs {
    TestVerbs() {
        camhost::Session::RegisterUiVerb(
            "peek",
            [](const camhost::UserAction& a, HWND dialog) {
                // The one argument is the control id in decimal; a control the dialog lacks makes
                // the verb answer false.
                HWND c = GetDlgItem(dialog, std::stoi(a.args.at(0)));
                if (!c) return false;
                Peek p;
                p.text = Utf8(c->text);
                for (const auto& item : KelvoListItems(c)) {
                    p.items.push_back(Utf8(item.text));
                    p.checks.push_back(item.check);
                }
                p.selection = KelvoListSelection(c);
                p.check = static_cast<int>(SendMessageW(c, BM_GETCHECK, 0, 0));
                p.enabled = IsWindowEnabled(c) != FALSE;
                p.image = SendMessageW(c, BM_GETIMAGE, IMAGE_BITMAP, 0) != 0;
                PeekLog().push_back(p);
                return true;
            },
            [](const std::vector<std::string>& args) { return args.size() == 1 ? "" : "expects peek <control id>"; });
        camhost::Session::RegisterUiVerb(
            "erase",
            [](const camhost::UserAction& a, HWND) {
                int id = std::stoi(a.args.at(0));
                // Deletes the first entity in the database with that id; false when none has it,
                // e.g. after an earlier erase.
                for (DB_LIST_ENT* n = Cnc::Globals::Database::DbStart(); n; n = n->next)
                    if (n->eptr && n->eptr->id == id) return DeleteEntity(n, false, false, false, false, false);
                return false;
            },
            [](const std::vector<std::string>& args) { return args.size() == 1 ? "" : "expects erase <entity id>"; });
    }
} testVerbs;

}  // namespace

std::string PartText(const std::vector<Level>& levels, const std::vector<RefPoint>& points, const std::string& moreFields) {
    std::ostringstream s;
    // Seventeen significant digits are enough for each double to read back as the same value.
    s.precision(17);
    s << "{\"format\": \"kelvo-part\", \"version\": 1, \"units\": \"mm\",\n\"levels\": [";
    // A comma and line break go before every entry but the first, so two levels give
    // [\n{...},\n{...}].
    for (size_t i = 0; i < levels.size(); ++i)
        s << (i ? ",\n" : "\n") << "{\"number\": " << levels[i].number << ", \"name\": \"" << levels[i].name
          << "\", \"visible\": " << (levels[i].visible ? "true" : "false") << "}";
    s << "],\n\"entities\": [";
    for (size_t i = 0; i < points.size(); ++i) {
        const RefPoint& p = points[i];
        // Each point is a full circle of radius 1; the other values come from the RefPoint as
        // given.
        s << (i ? ",\n" : "\n") << "{\"id\": " << p.id << ", \"kind\": \"arc\", \"level\": " << p.level
          << ", \"colour\": " << p.colour << ", \"flag\": " << p.flag << ", \"sub_kind\": " << p.subKind
          << ", \"centre\": [" << p.x << ", " << p.y << ", " << p.z << "], \"radius\": 1, \"start_angle\": " << p.angle
          << ", \"sweep\": 6.283185307179586, \"view\": " << p.view << "}";
    }
    s << "]";
    // Extra fields join the top-level object after a comma; empty text adds nothing.
    if (!moreFields.empty()) s << ",\n" << moreFields;
    s << "}\n";
    return s.str();
}

const std::vector<Peek>& Peeks() { return PeekLog(); }


std::vector<std::string> ReadLines(const std::string& path) {
    std::string text = ReadText(path);
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        // E.g. "a\r\nb\r\n" gives "a" then "b"; after the second, start equals the size and the
        // loop ends.
        size_t end = text.find("\r\n", start);
        EXPECT_NE(end, std::string::npos) << "the last line has no CR LF";
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        EXPECT_EQ(line.find('\n'), std::string::npos) << "a bare line feed in: " << line;
        lines.push_back(line);
        // Skips CR LF; after an unterminated last line start passes the end, which also stops the
        // loop.
        start = end + 2;
    }
    return lines;
}

void SparvelTest::SetUp() {
    // A library that did not load ends the test here with the loader's error.
    ASSERT_TRUE(m_addin) << KelvoLastLoadError();
    m_folder = kelvotest::TempDir(testing::UnitTest::GetInstance()->current_test_info()->name());
    // Each test starts without a stored backup, in an existing folder.
    fs::remove(BackupPath());
    fs::create_directories(fs::path(BackupPath()).parent_path());
    KelvoSetUserName(u"tester");
    PeekLog().clear();
}

void SparvelTest::TearDown() {
    camhost::NewPart();
    KelvoSetUserName(nullptr);
}

int SparvelTest::Run(const std::vector<std::string>& actions) {
    // Cleared again per run, so Peeks() holds only this run's; the actions are queued before the
    // command begins.
    PeekLog().clear();
    kelvotest::Queue(actions);
    camhost::Session::Current().BeginCommand();
    return m_addin.Proc<int (*)(void*)>("m_main")(nullptr);
}

std::string SparvelTest::OpenPart(const std::string& text, const std::string& name) {
    std::string path = m_folder + "/" + name;
    fs::create_directories(fs::path(path).parent_path());
    WriteText(path, text);
    camhost::PartFileResult r = camhost::LoadPartFile(path);
    // A load failure fails the test with its description, but the path is still returned.
    EXPECT_TRUE(r) << r.description;
    return path;
}

std::string SparvelTest::BackupPath() {
    return KelvoCommonDocumentsFolder() + "/Kelvo/templates/electrodes/backup.xml";
}

bool SparvelTest::PartBlock(std::string& bytes) {
    std::vector<char> data;
    // Reads the part's third-party data stored under kBlockId; false when the handler reads none.
    if (!Cnc::Db::Api::GetIThirdPartyDataHandler()->ReadData(kBlockId, data)) return false;
    bytes.assign(data.begin(), data.end());
    return true;
}

void SparvelTest::SetPartBlock(const std::string& bytes) {
    Cnc::Db::Api::GetIThirdPartyDataHandler()->WriteData(kBlockId, std::vector<char>(bytes.begin(), bytes.end()));
}

}  // namespace sparveltest
