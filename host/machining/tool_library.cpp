// Tool libraries as SQLite files: the person's choice of file, the schema, and additions in one
// transaction each.
#include "cam_toollib.h"

#include <sqlite3.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "session/session.h"
#include "session/transcript.h"
#include "win/pathconv.h"
#include "win/user.h"

namespace {

const char* const kSchema =
    "CREATE TABLE kelvo_tool_library (format TEXT NOT NULL, version INTEGER NOT NULL);"
    "INSERT INTO kelvo_tool_library VALUES ('kelvo-tool-library', 1);"
    "CREATE TABLE holders (id INTEGER PRIMARY KEY, name TEXT NOT NULL,"
    "  units TEXT NOT NULL CHECK (units IN ('mm', 'inch')));"
    "CREATE TABLE holder_stages (holder_id INTEGER NOT NULL REFERENCES holders(id), position INTEGER NOT NULL,"
    "  first_diameter REAL NOT NULL, second_diameter REAL NOT NULL, height REAL NOT NULL,"
    "  PRIMARY KEY (holder_id, position));"
    "CREATE TABLE tools (id INTEGER PRIMARY KEY, name TEXT NOT NULL,"
    "  units TEXT NOT NULL CHECK (units IN ('mm', 'inch')), kind INTEGER NOT NULL, number INTEGER NOT NULL,"
    "  diameter REAL NOT NULL, tip_offset REAL NOT NULL);";

// A prepared statement that finalises itself.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) { m_rc = sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr); }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    bool Ok() const { return m_rc == SQLITE_OK && m_stmt; }
    sqlite3_stmt* get() const { return m_stmt; }
    // Runs a statement that answers no rows; true when it did.
    bool Run() { return Ok() && sqlite3_step(m_stmt) == SQLITE_DONE; }

private:
    sqlite3_stmt* m_stmt = nullptr;
    int m_rc = SQLITE_ERROR;
};

std::string Units(bool metric) { return metric ? "mm" : "inch"; }

// The file as an SQLite URI that opens it read-only and immutable: no lock is taken and no journal
// or write-ahead log beside it is looked at, so nothing can be written or rolled into the file.
std::string ReadOnlyUri(const std::string& native) {
    std::error_code ec;
    std::string path = std::filesystem::absolute(native, ec).string();
    if (ec) path = native;
    static const char hex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    for (unsigned char c : path) {
        if (std::isalnum(c) || std::strchr("/-._~", c)) {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 15];
        }
    }
    return uri + "?mode=ro&immutable=1";
}

// Whether an existing file is a tool library of this version, looked at without any chance of
// changing it: empty when it is, else why not. An empty file is refused too: it cannot be told
// from a file that someone else made and keeps empty (a placeholder, a lock, a database being set
// up), and a new name makes a new library.
std::string ProbeLibrary(const std::string& native) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(native, ec);
    if (ec) return ec.message();
    if (size == 0) return "an empty file is no tool library";
    sqlite3* db = nullptr;
    std::string why;
    if (sqlite3_open_v2(ReadOnlyUri(native).c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) != SQLITE_OK) {
        why = db ? sqlite3_errmsg(db) : "out of memory";
    } else {
        Statement marker(db, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'kelvo_tool_library'");
        if (!marker.Ok() || sqlite3_step(marker.get()) != SQLITE_ROW) {
            why = sqlite3_errmsg(db);
        } else if (sqlite3_column_int(marker.get(), 0) == 0) {
            why = "the file is no tool library";
        } else {
            Statement version(db, "SELECT version FROM kelvo_tool_library WHERE format = 'kelvo-tool-library'");
            const int step = version.Ok() ? sqlite3_step(version.get()) : SQLITE_ERROR;
            if (step == SQLITE_ROW)
                why = sqlite3_column_int(version.get(), 0) == 1 ? "" : "the tool library is of another version";
            else if (step == SQLITE_DONE)
                why = "the file is no tool library";
            else
                why = sqlite3_errmsg(db);
        }
    }
    sqlite3_close(db);
    return why;
}

}  // namespace

namespace Cnc { namespace Tool {

ToolLibrarySystem::ToolLibrarySystem() = default;

ToolLibrarySystem::~ToolLibrarySystem() { CloseLibrary(); }

bool ToolLibrarySystem::Fail(const std::string& why) {
    m_error = why;
    camhost::Transcript("host", "tool library: " + why);
    return false;
}

bool ToolLibrarySystem::BrowseForToolLibraryToSaveOrAppend(CString& path, CWnd*) {
    camhost::Transcript("host", "tool library dialog: choose a library to add to");
    KelvoFileRequest request;
    request.kind = KelvoFileRequest::SaveFile;
    request.title = u"Tool library";
    request.filter = u"Tool libraries (*.tooldb)|*.tooldb|All files (*.*)|*.*||";
    std::u16string chosen;
    KelvoUserAgent* agent = KelvoGetUserAgent();
    if (!agent || !agent->ChooseFile(request, chosen) || chosen.empty()) return false;
    path = CString(chosen.c_str());
    return true;
}

bool ToolLibrarySystem::OpenLibrary(const CString& path, bool create, bool append) {
    CloseLibrary();
    m_error.clear();
    if (path.IsEmpty()) return Fail("no file named");
    if (path.GetLength() >= MAX_PATH) return Fail("the path is 260 characters or longer");
    const std::string native = KelvoNativePath(path.GetString());
    std::error_code ec;
    const bool existed = std::filesystem::exists(native, ec);
    if (!existed && !create) return Fail("no library " + native);
    if (existed && !append) return Fail(native + " exists and is not to be added to");
    if (existed) {
        const std::string why = ProbeLibrary(native);
        if (!why.empty()) return Fail("cannot use " + native + ": " + why);
    } else {
        // SQLite would delete a journal or log it finds beside a new file: someone's leftovers stay.
        for (const char* side : {"-journal", "-wal"})
            if (std::filesystem::exists(native + side, ec))
                return Fail("cannot make " + native + ": " + native + side + " lies beside it");
        // The name is taken here, so that a file someone makes meanwhile is not written into.
        FILE* made = std::fopen(native.c_str(), "wx");
        if (!made) return Fail("cannot make " + native + ": " + std::strerror(errno));
        std::fclose(made);
    }

    sqlite3* db = nullptr;
    std::string why;
    if (sqlite3_open_v2(native.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        why = db ? sqlite3_errmsg(db) : "out of memory";
    } else {
        sqlite3_busy_timeout(db, 2000);
        char* error = nullptr;
        if (!existed && sqlite3_exec(db, (std::string("BEGIN IMMEDIATE;") + kSchema + "COMMIT;").c_str(), nullptr,
                                     nullptr, &error) != SQLITE_OK) {
            why = error ? error : "cannot write";
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        }
        sqlite3_free(error);
    }
    if (!why.empty()) {
        sqlite3_close(db);
        // The file that this open made is not left behind.
        if (!existed) std::filesystem::remove(native, ec);
        return Fail("cannot " + std::string(existed ? "open " : "make ") + native + ": " + why);
    }
    m_db = db;
    m_path = native;
    camhost::Transcript("host", "tool library: opened " + native);
    return true;
}

bool ToolLibrarySystem::Add(const std::shared_ptr<TlObject>& item) {
    m_error.clear();
    if (!m_db) return Fail("no library is open");
    const auto holder = std::dynamic_pointer_cast<TlHolder>(item);
    const auto tool = std::dynamic_pointer_cast<TlTool>(item);
    if (!holder && !tool) return Fail("only holders and tools go into a library");
    if (sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
        return Fail("cannot write " + m_path + ": " + sqlite3_errmsg(m_db));
    const std::string name = item->GetName().ToUtf8();
    bool ok;
    std::string why;
    // The statement's own message, taken before the statement is finalised.
    auto note = [&](bool done) {
        if (!done && why.empty()) why = sqlite3_errmsg(m_db);
        return done;
    };
    if (holder) {
        Statement insert(m_db, "INSERT INTO holders (name, units) VALUES (?, ?)");
        const std::string units = Units(holder->IsMetric());
        ok = insert.Ok() && sqlite3_bind_text(insert.get(), 1, name.c_str(), -1, SQLITE_TRANSIENT) == SQLITE_OK &&
             sqlite3_bind_text(insert.get(), 2, units.c_str(), -1, SQLITE_TRANSIENT) == SQLITE_OK && note(insert.Run());
        const sqlite3_int64 id = sqlite3_last_insert_rowid(m_db);
        int position = 0;
        for (const HolderStage& s : holder->GetStages()) {
            if (!ok) break;
            Statement stage(m_db, "INSERT INTO holder_stages VALUES (?, ?, ?, ?, ?)");
            ok = stage.Ok() && sqlite3_bind_int64(stage.get(), 1, id) == SQLITE_OK &&
                 sqlite3_bind_int(stage.get(), 2, position++) == SQLITE_OK &&
                 sqlite3_bind_double(stage.get(), 3, s.firstDiameter) == SQLITE_OK &&
                 sqlite3_bind_double(stage.get(), 4, s.secondDiameter) == SQLITE_OK &&
                 sqlite3_bind_double(stage.get(), 5, s.height) == SQLITE_OK && note(stage.Run());
        }
    } else {
        Statement insert(m_db, "INSERT INTO tools (name, units, kind, number, diameter, tip_offset) VALUES (?, ?, ?, ?, ?, ?)");
        const std::string units = Units(tool->IsMetric());
        ok = insert.Ok() && sqlite3_bind_text(insert.get(), 1, name.c_str(), -1, SQLITE_TRANSIENT) == SQLITE_OK &&
             sqlite3_bind_text(insert.get(), 2, units.c_str(), -1, SQLITE_TRANSIENT) == SQLITE_OK &&
             sqlite3_bind_int(insert.get(), 3, tool->GetToolType()) == SQLITE_OK &&
             sqlite3_bind_int(insert.get(), 4, tool->GetToolNumber()) == SQLITE_OK &&
             sqlite3_bind_double(insert.get(), 5, tool->GetOverallDiameter()) == SQLITE_OK &&
             sqlite3_bind_double(insert.get(), 6, tool->GetTipOffset()) == SQLITE_OK && note(insert.Run());
    }
    if (ok) ok = note(sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK);
    if (!ok) {
        if (why.empty()) why = sqlite3_errmsg(m_db);
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        return Fail("nothing stored in " + m_path + ": " + why);
    }
    camhost::Transcript("host", "tool library: stored " + std::string(holder ? "holder " : "tool ") + camhost::Quote(name) +
                                    (holder ? " with " + std::to_string(holder->GetStages().size()) + " stages" : "") +
                                    " in " + m_path);
    return true;
}

void ToolLibrarySystem::CloseLibrary() {
    if (!m_db) return;
    sqlite3_close(m_db);
    m_db = nullptr;
    camhost::Transcript("host", "tool library: closed " + m_path);
    m_path.clear();
}

}}  // namespace Cnc::Tool
