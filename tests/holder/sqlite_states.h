// Database files in the states that other programs leave them in: a write-ahead log beside the
// file, the journal of an unfinished transaction, a connection that another program keeps open.
#pragma once

#include <afxwin.h>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "cam_toollib.h"
#include "test_support.h"

namespace sqlitestates {

inline void Exec(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

// The database that the statements leave while its connection is still open (a crash at that
// moment), copied to path with the journal or write-ahead log beside it.
inline void CopyOpenDatabase(const std::string& path, const std::string& sql) {
    namespace fs = std::filesystem;
    const std::string scratch = path + ".scratch";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(scratch.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    for (const char* side : {"", "-journal", "-wal"})
        if (fs::exists(scratch + side)) fs::copy_file(scratch + side, path + side);
    sqlite3_close(db);
    for (const char* side : {"", "-journal", "-wal", "-shm"}) fs::remove(scratch + side);
}

// Another program's connection to a file: it keeps what its statements took (a lock, an open
// transaction, a write-ahead log not yet written back) until it is closed.
class OtherProgram {
public:
    ~OtherProgram() { Close(); }
    void Run(const std::string& path, const std::string& sql) {
        if (!m_db) {
            ASSERT_EQ(sqlite3_open(path.c_str(), &m_db), SQLITE_OK);
        }
        char* error = nullptr;
        EXPECT_EQ(sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
        sqlite3_free(error);
    }
    void Close() {
        sqlite3_close(m_db);
        m_db = nullptr;
    }

private:
    sqlite3* m_db = nullptr;
};

// The statements that make a tool library's tables and its row, as a library made here has them.
inline std::string LibrarySchema() {
    const std::string path = kelvotest::TempDir("library-schema") + "/made.tooldb";
    {
        Cnc::Tool::ToolLibrarySystem library;
        EXPECT_TRUE(library.OpenLibrary(CString(KelvoUtf8ToUtf16(path).c_str()), true, true)) << library.LastError();
    }
    std::string sql;
    sqlite3* db = nullptr;
    sqlite3_stmt* s = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_prepare_v2(db, "SELECT sql FROM sqlite_master WHERE sql IS NOT NULL ORDER BY rowid", -1, &s, nullptr);
    while (s && sqlite3_step(s) == SQLITE_ROW) sql += reinterpret_cast<const char*>(sqlite3_column_text(s, 0)) + std::string(";");
    sqlite3_finalize(s);
    sqlite3_close(db);
    EXPECT_NE(sql.find("kelvo_tool_library"), std::string::npos);
    return sql + "INSERT INTO kelvo_tool_library VALUES ('kelvo-tool-library', 1);";
}

// Another program takes a library's file over in write-ahead mode: it drops the library's tables
// and makes its own, of the same names and shapes, and leaves that in the log.
inline const char* const kReplaceLibraryInLog =
    "PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0; BEGIN;"
    "DROP TABLE holder_stages; DROP TABLE holders; DROP TABLE tools; DROP TABLE kelvo_tool_library;"
    "CREATE TABLE holders (id INTEGER PRIMARY KEY, name TEXT, units TEXT);"
    "CREATE TABLE holder_stages (holder INTEGER, place INTEGER, a REAL, b REAL, c REAL);"
    "COMMIT;";

// Rows of a query on the file by itself, as it lies on the disk: no journal or log beside it read.
inline std::vector<std::string> FileAloneRows(const std::string& path, const char* sql) {
    std::vector<std::string> rows;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(("file:" + path + "?immutable=1").c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI,
                        nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
        while (s && sqlite3_step(s) == SQLITE_ROW) rows.push_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return rows;
}

// The bytes of the file and of its journal, log and shared index beside it.
inline std::vector<std::string> DatabaseBytes(const std::string& path) {
    std::vector<std::string> bytes;
    for (const char* side : {"", "-journal", "-wal", "-shm"})
        bytes.push_back(std::filesystem::exists(path + side) ? kelvotest::ReadText(path + side) : "(none)");
    return bytes;
}

// The ways a person's path reaches a database file: as it is, through a linked folder (a linked
// home or documents folder), a linked file, and a link to a link.
enum class Reach { Direct, LinkedFolder, LinkedFile, LinkToLink };
inline const Reach kReaches[] = {Reach::Direct, Reach::LinkedFolder, Reach::LinkedFile, Reach::LinkToLink};
inline const char* ReachName(Reach reach) {
    switch (reach) {
    case Reach::Direct: return "named as it is";
    case Reach::LinkedFolder: return "in a linked folder";
    case Reach::LinkedFile: return "through a linked file";
    case Reach::LinkToLink: return "through a link to a link";
    }
    return "";
}

// A database file in root/store (file, not made yet) and the path that reaches it (path); root is
// emptied first.
struct Reached {
    std::string file;
    std::string path;
};
inline Reached MakeReach(const std::string& root, Reach reach) {
    namespace fs = std::filesystem;
    fs::remove_all(root);
    fs::create_directories(root + "/store");
    Reached r{root + "/store/holders.tooldb", root + "/lib.tooldb"};
    switch (reach) {
    case Reach::Direct: r.path = r.file; break;
    case Reach::LinkedFolder:
        fs::create_directory_symlink(root + "/store", root + "/home");
        r.path = root + "/home/holders.tooldb";
        break;
    case Reach::LinkedFile: fs::create_symlink(r.file, r.path); break;
    case Reach::LinkToLink:
        fs::create_symlink("store/holders.tooldb", root + "/via.tooldb");
        fs::create_symlink("via.tooldb", r.path);
        break;
    }
    return r;
}

// Every file under a folder with its bytes, and every link with what it names.
inline std::map<std::string, std::string> FolderBytes(const std::string& folder) {
    namespace fs = std::filesystem;
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(folder)) {
        const std::string name = fs::relative(e.path(), folder).string();
        if (e.is_symlink())
            files[name] = "link to " + fs::read_symlink(e.path()).string();
        else if (e.is_regular_file())
            files[name] = kelvotest::ReadText(e.path().string());
    }
    return files;
}

// The names of the files that differ between two looks at a folder (made, changed or gone).
inline std::string Changed(const std::map<std::string, std::string>& before, const std::map<std::string, std::string>& after) {
    std::string names;
    for (const auto& [name, bytes] : after) {
        auto it = before.find(name);
        if (it == before.end() || it->second != bytes) names += " " + name;
    }
    for (const auto& entry : before)
        if (!after.count(entry.first)) names += " " + entry.first + " (gone)";
    return names;
}

}  // namespace sqlitestates
