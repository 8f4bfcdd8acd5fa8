// Tool libraries as SQLite files: the person's choice of file, the schema, and additions in one
// transaction each.
#include "cam_toollib.h"

#include <sqlite3.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <system_error>
#include <utility>
#include <vector>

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

// Why a file that another program holds locked cannot be used now.
const char* const kBusy = "another program has it open and holds it locked";

// Why the last statement on the connection failed, in the person's terms where SQLite's own words
// ("database is locked") would not say who holds it.
std::string Why(sqlite3* db) {
    const int code = sqlite3_errcode(db) & 0xff;
    return code == SQLITE_BUSY || code == SQLITE_LOCKED ? kBusy : sqlite3_errmsg(db);
}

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

// Whether the open connection's database is a tool library of this version: empty when it is,
// else why not.
std::string JudgeSchema(sqlite3* db) {
    Statement marker(db, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'kelvo_tool_library'");
    if (!marker.Ok() || sqlite3_step(marker.get()) != SQLITE_ROW) return Why(db);
    if (sqlite3_column_int(marker.get(), 0) == 0) return "the file is no tool library";
    Statement version(db, "SELECT version FROM kelvo_tool_library WHERE format = 'kelvo-tool-library'");
    const int step = version.Ok() ? sqlite3_step(version.get()) : SQLITE_ERROR;
    if (step == SQLITE_ROW) return sqlite3_column_int(version.get(), 0) == 1 ? "" : "the tool library is of another version";
    if (step == SQLITE_DONE) return "the file is no tool library";
    return Why(db);
}

// Judges the database that SQLite opens at this name with these flags, then closes it. write: in a
// write transaction, so that a file that SQLite reads but does not write is refused as well.
std::string JudgeDatabase(const std::string& name, int flags, bool write = false) {
    sqlite3* db = nullptr;
    std::string why;
    if (sqlite3_open_v2(name.c_str(), &db, flags, nullptr) != SQLITE_OK)
        why = db ? Why(db) : "out of memory";
    else if (write && sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
        why = Why(db);
    else
        why = JudgeSchema(db);
    sqlite3_close(db);
    return why;
}

// The path of the file that SQLite itself opens for a name, every link followed (it says so with
// SQLITE_OK_SYMLINK): its journal and log lie beside that file, not beside a link. Empty when the
// path cannot be made full.
std::string SqlitePath(const std::string& native) {
    sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
    if (!vfs) return "";
    std::vector<char> full(static_cast<size_t>(vfs->mxPathname) + 1);
    const int rc = vfs->xFullPathname(vfs, native.c_str(), vfs->mxPathname + 1, full.data());
    return rc == SQLITE_OK || rc == SQLITE_OK_SYMLINK ? std::string(full.data()) : "";
}

// A shared lock on the database file, the one that each reader of it takes, taken through SQLite's
// own file layer so that it counts with every connection, in this program and in others. While it
// is held nobody writes the file itself in rollback mode, nor rolls a journal back into it.
class ReaderLock {
public:
    // path: as SqlitePath gives it. A writer that holds the file is waited for up to waitMs.
    // writable: the file is opened for writing too, as Alone needs.
    explicit ReaderLock(const std::string& path, int waitMs = 2000, bool writable = false) : m_writable(writable) {
        m_vfs = sqlite3_vfs_find(nullptr);
        if (!m_vfs) {
            m_why = "SQLite has no file layer";
            return;
        }
        m_name = sqlite3_create_filename(path.c_str(), (path + "-journal").c_str(), (path + "-wal").c_str(), 0, nullptr);
        m_file = static_cast<sqlite3_file*>(sqlite3_malloc(m_vfs->szOsFile));
        if (!m_name || !m_file) {
            m_why = "out of memory";
            return;
        }
        std::memset(m_file, 0, static_cast<size_t>(m_vfs->szOsFile));
        int opened = 0;
        if (m_vfs->xOpen(m_vfs, m_name, m_file, SQLITE_OPEN_MAIN_DB | (writable ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY), &opened) != SQLITE_OK) {
            m_why = "unable to open database file";
            return;
        }
        // Someone who holds the file for writing lets go within the time a write takes.
        for (int waited = 0;; waited += 10) {
            const int rc = m_file->pMethods->xLock(m_file, SQLITE_LOCK_SHARED);
            if (rc == SQLITE_OK) {
                m_locked = true;
                return;
            }
            if (rc != SQLITE_BUSY) {
                m_why = "the file cannot be locked for reading";
                return;
            }
            if (waited >= waitMs) {
                m_why = kBusy;
                return;
            }
            sqlite3_sleep(10);
        }
    }
    ~ReaderLock() {
        if (m_file && m_file->pMethods) {
            if (m_locked) m_file->pMethods->xUnlock(m_file, SQLITE_LOCK_NONE);
            m_file->pMethods->xClose(m_file);
        }
        sqlite3_free(m_file);
        sqlite3_free_filename(m_name);
    }
    ReaderLock(const ReaderLock&) = delete;
    ReaderLock& operator=(const ReaderLock&) = delete;

    // Empty when the lock is held, else why it is not.
    const std::string& Why() const { return m_why; }
    // Whether a connection holds the file for writing: its journal then is no leftover.
    bool WriterPresent() const {
        int reserved = 1;
        m_file->pMethods->xCheckReservedLock(m_file, &reserved);
        return reserved != 0;
    }
    // Takes the file for this lock alone, without waiting; true when no other connection has it
    // open in write-ahead mode (each keeps its shared lock while open) nor is reading it.
    bool Alone() { return m_writable && m_locked && m_file->pMethods->xLock(m_file, SQLITE_LOCK_EXCLUSIVE) == SQLITE_OK; }

private:
    sqlite3_vfs* m_vfs = nullptr;
    sqlite3_filename m_name = nullptr;
    sqlite3_file* m_file = nullptr;
    bool m_locked = false;
    bool m_writable = false;
    std::string m_why;
};

// The write-ahead log beside a file as it stands: whether it is there and its header, which a
// writer changes each time it starts the log over.
struct LogStamp {
    bool exists = false;
    std::string header;
    bool operator==(const LogStamp& o) const { return exists == o.exists && header == o.header; }
};

LogStamp StampOf(const std::string& log) {
    LogStamp stamp;
    if (FILE* f = std::fopen(log.c_str(), "rb")) {
        char header[32];
        stamp.exists = true;
        stamp.header.assign(header, std::fread(header, 1, sizeof header, f));
        std::fclose(f);
    }
    return stamp;
}

// Copies a file's bytes into a new file; empty when done, else why not.
std::string CopyBytes(const std::string& from, const std::string& to) {
    FILE* in = std::fopen(from.c_str(), "rb");
    if (!in) return std::strerror(errno);
    FILE* out = std::fopen(to.c_str(), "wbx");
    std::string why = out ? "" : std::strerror(errno);
    char buffer[65536];
    while (why.empty()) {
        const size_t n = std::fread(buffer, 1, sizeof buffer, in);
        if (n && std::fwrite(buffer, 1, n, out) != n) why = std::strerror(errno);
        if (n < sizeof buffer) {
            if (std::ferror(in)) why = "read error";
            break;
        }
    }
    if (out && std::fclose(out) != 0 && why.empty()) why = std::strerror(errno);
    std::fclose(in);
    return why;
}

// Judges a copy of the file with the journal or log beside it, in a private folder: SQLite there
// rolls the journal back or reads the log as it would beside the file, and nothing of the file
// itself changes.
std::string JudgeCopy(const std::string& native, bool journal, bool log) {
    std::error_code ec;
    std::string folder = (std::filesystem::temp_directory_path(ec) / "kelvo-toollib-XXXXXX").string();
    if (ec || !mkdtemp(folder.data())) return "cannot make a folder to look at a copy: " + std::string(std::strerror(errno));
    const std::string copy = folder + "/library";
    std::string why = CopyBytes(native, copy);
    if (!why.empty()) why = "cannot read it: " + why;
    for (const auto& [side, wanted] : {std::pair<const char*, bool>{"-journal", journal}, {"-wal", log}}) {
        if (!why.empty() || !wanted) continue;
        why = CopyBytes(native + side, copy + side);
        if (!why.empty()) why = "cannot read " + native + side + ", which another program has open or left unfinished: " + why;
    }
    // Rolling a journal back changes the file itself: what the writer will refuse is refused here.
    if (why.empty()) why = JudgeDatabase(copy, SQLITE_OPEN_READWRITE, true);
    std::filesystem::remove_all(folder, ec);
    return why;
}

// Which of the files that a connection in write-ahead mode keeps beside the database lie there.
struct Beside {
    bool log = false;
    bool index = false;
};

Beside BesideOf(const std::string& path) {
    std::error_code ec;
    return Beside{std::filesystem::exists(path + "-wal", ec), std::filesystem::exists(path + "-shm", ec)};
}

// Closes a connection to a refused file without writing its log back, and takes away the empty
// log and the shared index that the connection made beside it, which SQLite keeps when it closes
// so; only when no other connection has the file open, since its own would be among them. A log
// that was there before, or that holds something, stays as it is.
void CloseRefused(sqlite3* db, const std::string& path, Beside before) {
    if (!db) return;
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_close(db);
    const Beside now = BesideOf(path);
    const bool madeLog = now.log && !before.log;
    const bool madeIndex = now.index && !before.index;
    if (!madeLog && !madeIndex) return;
    ReaderLock lock(path, 0, true);
    if (!lock.Why().empty() || !lock.Alone()) return;
    std::error_code ec;
    if (madeLog && std::filesystem::file_size(path + "-wal", ec) == 0 && !ec) std::filesystem::remove(path + "-wal", ec);
    if (madeIndex) std::filesystem::remove(path + "-shm", ec);
}

// Whether an existing file is a tool library of this version, judged on its committed state as
// SQLite reads it (changes in a write-ahead log beside it included, an unfinished transaction's
// journal rolled back) without any chance of changing the file: empty when it is, else why not.
// The lock is taken for the look and kept; the caller lets it go once its own connection holds the
// file, or before when its open may first roll a journal back into it (mayRollBack).
// An empty file is refused too: it cannot be told from a file that someone else made and keeps
// empty (a placeholder, a lock, a database being set up), and a new name makes a new library.
std::string ProbeLibrary(const std::string& path, std::unique_ptr<ReaderLock>& lock, bool& mayRollBack) {
    mayRollBack = false;
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec) return ec.message();
    if (size == 0) return "an empty file is no tool library";
    lock = std::make_unique<ReaderLock>(path);
    if (!lock->Why().empty()) return lock->Why();
    // Under the lock the file and a leftover journal hold still; a log is only added to, unless a
    // writer starts it over, which its header shows: then the look is taken again.
    for (int look = 0; look < 5; ++look) {
        const LogStamp before = StampOf(path + "-wal");
        mayRollBack = std::filesystem::exists(path + "-journal", ec) && !lock->WriterPresent();
        const std::string why = before.exists || mayRollBack ? JudgeCopy(path, mayRollBack, before.exists)
                                                            : JudgeDatabase(ReadOnlyUri(path), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
        if (StampOf(path + "-wal") == before) return why;
    }
    return kBusy;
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
    // Through links, the file itself and what lies beside it are judged and written.
    const std::string file = SqlitePath(native);
    if (file.empty()) return Fail("cannot " + std::string(existed ? "use " : "make ") + native + ": the path cannot be made full");
    std::unique_ptr<ReaderLock> lock;
    if (existed) {
        bool mayRollBack = false;
        const std::string why = ProbeLibrary(file, lock, mayRollBack);
        if (!why.empty()) return Fail("cannot use " + native + ": " + why);
        // Rolling the journal back needs the file to itself; the copy showed a library after it.
        if (mayRollBack) lock.reset();
    } else {
        // SQLite would delete a journal or log it finds beside a new file: someone's leftovers stay.
        for (const char* side : {"-journal", "-wal"})
            if (std::filesystem::exists(file + side, ec))
                return Fail("cannot make " + native + ": " + file + side + " lies beside it");
        // The name is taken here, so that a file someone makes meanwhile is not written into.
        FILE* made = std::fopen(file.c_str(), "wx");
        if (!made) return Fail("cannot make " + native + ": " + std::strerror(errno));
        std::fclose(made);
    }

    const Beside before = BesideOf(file);
    sqlite3* db = nullptr;
    std::string why;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        why = db ? Why(db) : "out of memory";
    } else {
        sqlite3_busy_timeout(db, 2000);
        // Until the file is seen to be a library on this connection, closing it writes nothing of
        // a log back into it.
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        if (!existed && sqlite3_exec(db, (std::string("BEGIN IMMEDIATE;") + kSchema + "COMMIT;").c_str(), nullptr,
                                     nullptr, nullptr) != SQLITE_OK) {
            why = Why(db);
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        } else if (existed) {
            // What was looked at is what this connection writes to: judged again in its own
            // transaction, with the reader's lock still held.
            if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
                why = Why(db);
            } else {
                why = JudgeSchema(db);
                // Nothing was written: ending it so never waits for the reader's lock.
                sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            }
        }
        if (why.empty()) sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    }
    lock.reset();
    if (!why.empty()) {
        CloseRefused(db, file, before);
        // The file that this open made is not left behind.
        if (!existed) std::filesystem::remove(file, ec);
        return Fail("cannot " + std::string(existed ? "use " : "make ") + native + ": " + why);
    }
    m_db = db;
    m_path = native;
    m_file = file;
    m_hadLog = before.log;
    m_hadIndex = before.index;
    m_refused = false;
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
        return Fail("nothing stored in " + m_path + ": " + Why(m_db));
    // Another program may have made the file its own since it was opened.
    const std::string notLibrary = JudgeSchema(m_db);
    if (!notLibrary.empty()) {
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_db_config(m_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        m_refused = true;
        return Fail("nothing stored in " + m_path + ": " + notLibrary);
    }
    const std::string name = item->GetName().ToUtf8();
    bool ok;
    std::string why;
    // The statement's own message, taken before the statement is finalised.
    auto note = [&](bool done) {
        if (!done && why.empty()) why = Why(m_db);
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
        if (why.empty()) why = Why(m_db);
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
    if (m_refused)
        CloseRefused(m_db, m_file, Beside{m_hadLog, m_hadIndex});
    else
        sqlite3_close(m_db);
    m_db = nullptr;
    camhost::Transcript("host", "tool library: closed " + m_path);
    m_path.clear();
}

}}  // namespace Cnc::Tool
