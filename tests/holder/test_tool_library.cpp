// Tool libraries as SQLite files: made when missing, added to in one transaction each, and files
// that are no tool library left as they are.
#include <afxwin.h>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "cam_toollib.h"
#include "part/part_file.h"
#include "sqlite_states.h"
#include "test_support.h"

namespace fs = std::filesystem;
using namespace Cnc::Tool;
using namespace sqlitestates;

namespace {

std::shared_ptr<TlHolder> Holder(const char16_t* name, std::initializer_list<HolderStage> stages, bool metric = true) {
    auto holder = CreateITlAssemblyItemFactory()->CreateHolder(metric);
    for (const HolderStage& s : stages) holder->AddStage(s.firstDiameter, s.secondDiameter, s.height);
    holder->SetName(name);
    return holder;
}

// Runs a query and answers its rows, each as its columns' texts joined by '|'.
std::vector<std::string> Query(const std::string& path, const char* sql) {
    std::vector<std::string> rows;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
        while (s && sqlite3_step(s) == SQLITE_ROW) {
            std::string row;
            for (int i = 0; i < sqlite3_column_count(s); ++i)
                row += (i ? "|" : "") + std::string(reinterpret_cast<const char*>(sqlite3_column_text(s, i)));
            rows.push_back(row);
        }
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return rows;
}

const char* const kNoLibrary = "the file is no tool library";

class ToolLibraryTest : public testing::Test {
protected:
    void SetUp() override {
        m_root = kelvotest::TempDir(testing::UnitTest::GetInstance()->current_test_info()->name());
        m_path = m_root + "/lib.tooldb";
    }
    CString Path() const { return Name(m_path); }
    static CString Name(const std::string& path) { return CString(KelvoUtf8ToUtf16(path).c_str()); }
    std::string m_root;
    std::string m_path;
    OtherProgram m_other;
};

TEST_F(ToolLibraryTest, AMissingLibraryIsMadeAndTakesHoldersAndToolsInOrder) {
    {
        ToolLibrarySystem library;
        ASSERT_TRUE(library.OpenLibrary(Path(), true, true)) << library.LastError();
        EXPECT_TRUE(library.Add(Holder(u"Collet ER16", {{22, 22, 30.5}, {22, 32, 8}})));
        auto tool = CreateITlAssemblyItemFactory()->CreateTool(TOOL_KIND_FLAT_MILL, false);
        tool->SetName(u"End mill");
        tool->SetToolNumber(4);
        std::dynamic_pointer_cast<TlToolMill>(tool)->SetOverallDiameter(0.25);
        EXPECT_TRUE(library.Add(tool));
    }
    {
        ToolLibrarySystem library;
        ASSERT_TRUE(library.OpenLibrary(Path(), false, true)) << "an existing library is added to";
        EXPECT_TRUE(library.Add(Holder(u"Weldon 12", {{30, 30, 40}}, false)));
    }
    EXPECT_EQ(Query(m_path, "SELECT format, version FROM kelvo_tool_library"),
              (std::vector<std::string>{"kelvo-tool-library|1"}));
    EXPECT_EQ(Query(m_path, "SELECT id, name, units FROM holders"),
              (std::vector<std::string>{"1|Collet ER16|mm", "2|Weldon 12|inch"}));
    EXPECT_EQ(Query(m_path, "SELECT holder_id, position, first_diameter, second_diameter, height FROM holder_stages"),
              (std::vector<std::string>{"1|0|22.0|22.0|30.5", "1|1|22.0|32.0|8.0", "2|0|30.0|30.0|40.0"}));
    EXPECT_EQ(Query(m_path, "SELECT name, units, kind, number, diameter FROM tools"),
              (std::vector<std::string>{"End mill|inch|10|4|0.25"}));
}

// The library is looked at read-only before it is added to: a name with characters that mean
// something in a file URI still names the file itself.
TEST_F(ToolLibraryTest, AnExistingLibraryIsFoundWhateverItsNameHolds) {
    const std::string path = fs::path(m_path).parent_path().string() + "/holders #1?%20 ä.tooldb";
    const CString name(KelvoUtf8ToUtf16(path).c_str());
    for (const char* holder : {"First", "Second"}) {
        ToolLibrarySystem library;
        ASSERT_TRUE(library.OpenLibrary(name, true, true)) << library.LastError();
        EXPECT_TRUE(library.Add(Holder(KelvoUtf8ToUtf16(holder).c_str(), {{10, 10, 10}})));
    }
    EXPECT_EQ(Query(path, "SELECT name FROM holders"), (std::vector<std::string>{"First", "Second"}));
}

TEST_F(ToolLibraryTest, AFailedAddLeavesTheLibraryAsItWas) {
    {
        ToolLibrarySystem library;
        ASSERT_TRUE(library.OpenLibrary(Path(), true, true));
        ASSERT_TRUE(library.Add(Holder(u"First", {{10, 10, 10}})));
    }
    // The file refuses a holder's third stage: the holder and its first two stages go too.
    Exec(m_path,
         "CREATE TRIGGER full BEFORE INSERT ON holder_stages WHEN NEW.position = 2 "
         "BEGIN SELECT RAISE(ABORT, 'the library is full'); END");
    const std::string before = kelvotest::ReadText(m_path);
    ToolLibrarySystem library;
    ASSERT_TRUE(library.OpenLibrary(Path(), true, true));
    EXPECT_FALSE(library.Add(Holder(u"Second", {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}})));
    EXPECT_NE(library.LastError().find("the library is full"), std::string::npos) << library.LastError();
    library.CloseLibrary();
    EXPECT_EQ(Query(m_path, "SELECT name FROM holders"), (std::vector<std::string>{"First"}));
    EXPECT_EQ(Query(m_path, "SELECT count(*) FROM holder_stages"), (std::vector<std::string>{"1"}));
    EXPECT_EQ(kelvotest::ReadText(m_path), before);
}

TEST_F(ToolLibraryTest, FilesThatAreNoToolLibraryAreRefusedUntouched) {
    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;
        const char* why;
    } cases[] = {
        {"text", [](const std::string& p) { kelvotest::WriteText(p, "holders: none\n"); }, "file is not a database"},
        {"another database", [](const std::string& p) { Exec(p, "CREATE TABLE notes (text TEXT); INSERT INTO notes VALUES ('x')"); }, kNoLibrary},
        {"a newer library",
         [](const std::string& p) {
             Exec(p, "CREATE TABLE kelvo_tool_library (format TEXT, version INTEGER);"
                     "INSERT INTO kelvo_tool_library VALUES ('kelvo-tool-library', 2)");
         },
         "the tool library is of another version"},
        // Databases without a table of their own: schema objects of other kinds, header fields.
        {"a view only", [](const std::string& p) { Exec(p, "CREATE VIEW answer AS SELECT 42"); }, kNoLibrary},
        {"a trigger on a view",
         [](const std::string& p) {
             Exec(p, "CREATE VIEW answer AS SELECT 42 AS a;"
                     "CREATE TRIGGER keep INSTEAD OF INSERT ON answer BEGIN SELECT RAISE(ABORT, 'no'); END");
         },
         kNoLibrary},
        {"header settings only", [](const std::string& p) { Exec(p, "PRAGMA user_version = 7; PRAGMA application_id = 42"); }, kNoLibrary},
        {"a table with an index", [](const std::string& p) { Exec(p, "CREATE TABLE t (a); CREATE INDEX t_a ON t (a)"); }, kNoLibrary},
        {"a marker table without its row",
         [](const std::string& p) { Exec(p, "CREATE TABLE kelvo_tool_library (format TEXT, version INTEGER)"); }, kNoLibrary},
        {"an empty file", [](const std::string& p) { kelvotest::WriteText(p, ""); }, "an empty file is no tool library"},
        // A crash in the middle of someone's transaction: the hot journal would take the file back.
        {"a hot journal beside the file",
         [](const std::string& p) {
             CopyOpenDatabase(p, "PRAGMA cache_size = 2; CREATE VIEW answer AS SELECT 42; BEGIN;"
                                 "CREATE TABLE filler (b BLOB);"
                                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 60)"
                                 "  INSERT INTO filler SELECT randomblob(3000) FROM n");
             ASSERT_TRUE(fs::exists(p + "-journal"));
         },
         kNoLibrary},
        // A view that so far lives only in the write-ahead log beside the file.
        {"a write-ahead log beside the file",
         [](const std::string& p) {
             CopyOpenDatabase(p, "PRAGMA journal_mode = WAL; CREATE VIEW answer AS SELECT 42");
             ASSERT_TRUE(fs::exists(p + "-wal"));
         },
         kNoLibrary},
        // The file by itself is still a library; its log beside it holds another program's tables.
        {"a library that another program made its own in the write-ahead log",
         [](const std::string& p) {
             CopyOpenDatabase(p, LibrarySchema() + kReplaceLibraryInLog);
             ASSERT_EQ(FileAloneRows(p, "SELECT version FROM kelvo_tool_library"), std::vector<std::string>{"1"});
         },
         kNoLibrary},
        {"the same while the other program keeps it open",
         [this](const std::string& p) {
             m_other.Run(p, LibrarySchema() + kReplaceLibraryInLog);
             ASSERT_EQ(FileAloneRows(p, "SELECT version FROM kelvo_tool_library"), std::vector<std::string>{"1"});
         },
         kNoLibrary},
        // Another database whose unfinished transaction wrote a library's row into the file: the
        // journal beside it takes the row back out.
        {"another database with a library's row from an unfinished transaction",
         [](const std::string& p) {
             CopyOpenDatabase(p, "CREATE TABLE kelvo_tool_library (format TEXT, version INTEGER);"
                                 "CREATE TABLE filler (b BLOB); PRAGMA cache_size = 2; BEGIN;"
                                 "INSERT INTO kelvo_tool_library VALUES ('kelvo-tool-library', 1);"
                                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 60)"
                                 "  INSERT INTO filler SELECT randomblob(3000) FROM n");
             ASSERT_TRUE(fs::exists(p + "-journal"));
             ASSERT_EQ(FileAloneRows(p, "SELECT version FROM kelvo_tool_library"), std::vector<std::string>{"1"});
         },
         kNoLibrary},
    };
    // Through a link the journal and log that count lie beside the file itself, not beside the link.
    for (Reach reach : kReaches) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", " + ReachName(reach));
            const Reached r = MakeReach(m_root, reach);
            c.make(r.file);
            const std::map<std::string, std::string> before = FolderBytes(m_root);
            ToolLibrarySystem library;
            EXPECT_FALSE(library.OpenLibrary(Name(r.path), true, true));
            EXPECT_EQ(library.LastError(), "cannot use " + r.path + ": " + c.why);
            EXPECT_FALSE(library.Add(Holder(u"H", {{1, 1, 1}})));
            library.CloseLibrary();
            EXPECT_EQ(Changed(before, FolderBytes(m_root)), "") << "the file, what lies beside it, nothing added";
            m_other.Close();
        }
    }
}

// What SQLite reads as the file's committed state decides, with the write-ahead log or the
// journal of someone's unfinished transaction beside the file.
TEST_F(ToolLibraryTest, ALibraryIsTakenInTheStateThatItsLogOrJournalGivesIt) {
    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;
    } cases[] = {
        {"no file yet: the first add makes it", [](const std::string&) {}},
        {"a library as the host leaves it", [](const std::string& p) { Exec(p, LibrarySchema()); }},
        {"a library whose tables are only in its write-ahead log",
         [](const std::string& p) {
             CopyOpenDatabase(p, "PRAGMA journal_mode = WAL;" + LibrarySchema());
             ASSERT_TRUE(fs::exists(p + "-wal"));
         }},
        {"the same while its program keeps it open",
         [this](const std::string& p) { m_other.Run(p, "PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0;" + LibrarySchema()); }},
        // Someone's unfinished change took the library's row out of the file itself.
        {"a library beside the journal of another program's unfinished change",
         [](const std::string& p) {
             CopyOpenDatabase(p, LibrarySchema() + "PRAGMA cache_size = 2; BEGIN; DELETE FROM kelvo_tool_library;"
                                                   "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 60)"
                                                   "  INSERT INTO holders (name, units) SELECT hex(randomblob(3000)), 'mm' FROM n");
             ASSERT_TRUE(fs::exists(p + "-journal"));
             ASSERT_EQ(FileAloneRows(p, "SELECT count(*) FROM kelvo_tool_library"), std::vector<std::string>{"0"});
         }},
    };
    // Through a link: added to again and again, the log or journal beside the file itself counted.
    for (Reach reach : kReaches) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", " + ReachName(reach));
            const Reached r = MakeReach(m_root, reach);
            c.make(r.file);
            for (const char16_t* name : {u"Taken", u"Again"}) {
                ToolLibrarySystem library;
                ASSERT_TRUE(library.OpenLibrary(Name(r.path), true, true)) << library.LastError();
                EXPECT_TRUE(library.Add(Holder(name, {{1, 1, 1}}))) << library.LastError();
            }
            m_other.Close();
            EXPECT_EQ(Query(r.file, "SELECT name FROM holders"), (std::vector<std::string>{"Taken", "Again"}));
            EXPECT_EQ(Query(r.file, "SELECT version FROM kelvo_tool_library"), std::vector<std::string>{"1"});
            EXPECT_TRUE(fs::is_symlink(r.path) == (reach == Reach::LinkedFile || reach == Reach::LinkToLink))
                << "the links stay links";
        }
    }
}

// A file that cannot be read as it stands while another program writes it is refused with that
// reason, and left as it is.
TEST_F(ToolLibraryTest, AFileThatAnotherProgramIsWritingIsRefusedWithWhy) {
    struct Case {
        const char* name;
        const char* theirs;  // the other program's statements, its connection kept open
        bool library;
    } cases[] = {
        {"a library that another program writes", "BEGIN EXCLUSIVE; INSERT INTO holders (name, units) VALUES ('theirs', 'mm')", true},
        {"a library that another program has begun to change", "BEGIN IMMEDIATE; INSERT INTO holders (name, units) VALUES ('theirs', 'mm')", true},
        {"another database that its program holds in exclusive locking mode",
         "PRAGMA locking_mode = EXCLUSIVE; PRAGMA journal_mode = WAL; CREATE TABLE notes (t); INSERT INTO notes VALUES ('x')", false},
    };
    const std::string folder = fs::path(m_path).parent_path().string();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* side : {"", "-journal", "-wal", "-shm"}) fs::remove(m_path + side);
        Exec(m_path, c.library ? LibrarySchema() : "PRAGMA user_version = 1");
        m_other.Run(m_path, c.theirs);
        const std::map<std::string, std::string> before = FolderBytes(folder);
        {
            ToolLibrarySystem library;
            EXPECT_FALSE(library.OpenLibrary(Path(), true, true));
            EXPECT_NE(library.LastError().find("cannot use " + m_path + ": another program has it open"), std::string::npos)
                << library.LastError();
        }
        EXPECT_EQ(Changed(before, FolderBytes(folder)), "");
        m_other.Close();
        if (!c.library) continue;
        ToolLibrarySystem library;
        EXPECT_TRUE(library.OpenLibrary(Path(), true, true)) << "once the other program is done: " << library.LastError();
    }
}

// Each addition judges the file again in its own transaction: another program may have made the
// file its own since the library was opened.
TEST_F(ToolLibraryTest, AnAddAfterAnotherProgramTookTheFileOverStoresNothingInIt) {
    Exec(m_path, LibrarySchema());
    ToolLibrarySystem library;
    ASSERT_TRUE(library.OpenLibrary(Path(), false, true)) << library.LastError();
    m_other.Run(m_path, kReplaceLibraryInLog);
    const std::vector<std::string> before = DatabaseBytes(m_path);
    EXPECT_FALSE(library.Add(Holder(u"H", {{1, 1, 1}})));
    EXPECT_EQ(library.LastError(), "nothing stored in " + m_path + ": the file is no tool library");
    library.CloseLibrary();
    EXPECT_EQ(Query(m_path, "SELECT count(*) FROM holders"), std::vector<std::string>{"0"});
    const std::vector<std::string> after = DatabaseBytes(m_path);
    for (size_t i = 0; i < 3; ++i) EXPECT_TRUE(after[i] == before[i]) << "the file, its journal and its log";
}

// A file that passes the read-only look but that the writing connection refuses, or that another
// program makes its own between the open and an add, is left as it was: nothing new beside it (no
// empty log, no shared index), and a log that was there before stays as it was.
TEST_F(ToolLibraryTest, AFileRefusedForWritingIsLeftWithNothingNewBesideIt) {
    // Read-only, SQLite lets a CHECK that names a column the table lacks pass; for writing it does not.
    const std::string checkOfAMissingColumn =
        "PRAGMA writable_schema = ON;"
        "UPDATE sqlite_master SET sql = replace(sql, 'CHECK (units', 'CHECK (unit') WHERE name = 'tools';";
    // Above 2, the write version in the header lets SQLite read the file but not write it.
    const auto writeVersion3 = [](const std::string& p) {
        std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(18);
        f.put('\3');
    };
    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;
        // What another program does between the open and the add; none: the open is refused.
        std::function<void(const std::string&)> between;
        const char* why;
    } cases[] = {
        {"a CHECK of a missing column, in write-ahead mode",
         [&](const std::string& p) { Exec(p, "PRAGMA journal_mode = WAL;" + LibrarySchema() + checkOfAMissingColumn); }, nullptr,
         "malformed database schema (tools) - no such column: unit"},
        {"a write version above 2, in write-ahead mode",
         [&](const std::string& p) {
             Exec(p, "PRAGMA journal_mode = WAL;" + LibrarySchema());
             writeVersion3(p);
         },
         nullptr, "attempt to write a readonly database"},
        // The log holds a holder's row only, so the file's own header decides.
        {"the same with a log of its own beside it",
         [&](const std::string& p) {
             CopyOpenDatabase(p, "PRAGMA journal_mode = WAL;" + LibrarySchema() +
                                     "PRAGMA wal_checkpoint(TRUNCATE); INSERT INTO holders (name, units) VALUES ('theirs', 'mm')");
             ASSERT_TRUE(fs::file_size(p + "-wal") > 0);
             writeVersion3(p);
         },
         nullptr, "attempt to write a readonly database"},
        // Someone's unfinished change of rows that leaves the header alone: rolling it back would
        // change the file before the write version refuses it.
        {"a write version above 2 beside the journal of an unfinished change",
         [&](const std::string& p) {
             CopyOpenDatabase(p, LibrarySchema() + "CREATE TABLE filler (b BLOB);"
                                                   "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 60)"
                                                   "  INSERT INTO filler SELECT randomblob(3000) FROM n;"
                                                   "PRAGMA cache_size = 2; BEGIN; UPDATE filler SET b = randomblob(3000)");
             ASSERT_TRUE(fs::exists(p + "-journal"));
             writeVersion3(p);
         },
         nullptr, "attempt to write a readonly database"},
        {"a library that another program makes its own in write-ahead mode after the open",
         [](const std::string& p) { Exec(p, LibrarySchema()); },
         [](const std::string& p) { Exec(p, kReplaceLibraryInLog); }, kNoLibrary},
    };
    for (Reach reach : kReaches) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", " + ReachName(reach));
            const Reached r = MakeReach(m_root, reach);
            c.make(r.file);
            std::map<std::string, std::string> before = FolderBytes(m_root);
            ToolLibrarySystem library;
            if (!c.between) {
                EXPECT_FALSE(library.OpenLibrary(Name(r.path), true, true));
                EXPECT_EQ(library.LastError(), "cannot use " + r.path + ": " + c.why);
            } else {
                ASSERT_TRUE(library.OpenLibrary(Name(r.path), true, true)) << library.LastError();
                c.between(r.file);
                before = FolderBytes(m_root);
                EXPECT_FALSE(library.Add(Holder(u"H", {{1, 1, 1}})));
                EXPECT_EQ(library.LastError(), "nothing stored in " + r.path + ": " + c.why);
            }
            library.CloseLibrary();
            EXPECT_EQ(Changed(before, FolderBytes(m_root)), "");
        }
    }
}

// An add that another program's lock holds up says who holds it, in the words of a refused open,
// whether the other program writes or only reads.
TEST_F(ToolLibraryTest, AnAddHeldUpByAnotherProgramSaysThatItHoldsTheFileLocked) {
    for (const char* theirs : {"BEGIN; SELECT count(*) FROM holders", "BEGIN IMMEDIATE"}) {
        SCOPED_TRACE(theirs);
        for (const char* side : {"", "-journal", "-wal", "-shm"}) fs::remove(m_path + side);
        Exec(m_path, LibrarySchema());
        ToolLibrarySystem library;
        ASSERT_TRUE(library.OpenLibrary(Path(), false, true)) << library.LastError();
        m_other.Run(m_path, theirs);
        EXPECT_FALSE(library.Add(Holder(u"H", {{1, 1, 1}})));
        EXPECT_EQ(library.LastError(), "nothing stored in " + m_path + ": another program has it open and holds it locked");
        m_other.Close();
        EXPECT_TRUE(library.Add(Holder(u"H", {{1, 1, 1}}))) << "once it lets go: " << library.LastError();
    }
}

// A journal or log without its database is someone's leftover: a new library is not made over it.
TEST_F(ToolLibraryTest, AMissingFileWithLeftoversBesideItIsNotMade) {
    for (const char* side : {"-journal", "-wal"}) {
        SCOPED_TRACE(side);
        kelvotest::WriteText(m_path + side, "someone's pages");
        ToolLibrarySystem library;
        EXPECT_FALSE(library.OpenLibrary(Path(), true, true));
        EXPECT_FALSE(fs::exists(m_path));
        EXPECT_EQ(kelvotest::ReadText(m_path + side), "someone's pages");
        fs::remove(m_path + side);
    }
}

TEST_F(ToolLibraryTest, PathsAndChoicesThatCannotBeUsedAddNothing) {
    ToolLibrarySystem library;
    EXPECT_FALSE(library.OpenLibrary(Path(), false, true)) << "missing, and not to be made";
    EXPECT_FALSE(fs::exists(m_path));
    const std::string longName = fs::path(m_path).parent_path().string() + "/" + std::string(260, 'h') + ".tooldb";
    EXPECT_FALSE(library.OpenLibrary(CString(KelvoUtf8ToUtf16(longName).c_str()), true, true));
    EXPECT_FALSE(library.OpenLibrary(CString(), true, true));
    ASSERT_TRUE(library.OpenLibrary(Path(), true, true));
    library.CloseLibrary();
    EXPECT_FALSE(library.OpenLibrary(Path(), true, false)) << "an existing file without append";
    EXPECT_FALSE(library.Add(Holder(u"H", {{1, 1, 1}}))) << "nothing open";
    // The person's choice: a path, or nothing when they cancel.
    kelvotest::Queue({"choose-file \"" + m_path + "\"", "cancel"});
    CString chosen;
    EXPECT_TRUE(library.BrowseForToolLibraryToSaveOrAppend(chosen, nullptr));
    EXPECT_EQ(chosen.ToUtf8(), m_path);
    EXPECT_FALSE(library.BrowseForToolLibraryToSaveOrAppend(chosen, nullptr));
    camhost::Session::Current().Clear();
}

TEST(ToolSystemHolders, ThePartTakesHoldersWithStagesOnce) {
    IToolSystem& tools = GetToolSystem();
    auto holder = CreateITlAssemblyItemFactory()->CreateHolder(true);
    EXPECT_FALSE(tools.AddHolder(holder, 0, 0)) << "no stage";
    EXPECT_FALSE(holder->AddStage(1, -1, 2));
    EXPECT_FALSE(holder->AddStage(1, 1, std::nan("")));
    EXPECT_TRUE(holder->AddStage(1, 2, 3));
    EXPECT_TRUE(tools.AddHolder(holder, 0, 0));
    EXPECT_FALSE(tools.AddHolder(holder, 0, 0)) << "held already";
    EXPECT_FALSE(tools.AddHolder(CreateITlAssemblyItemFactory()->CreateTool(TOOL_KIND_FLAT_MILL, true), 0, 0));
    EXPECT_FALSE(tools.AddHolder(nullptr, 0, 0));
    camhost::NewPart();
}

}  // namespace
