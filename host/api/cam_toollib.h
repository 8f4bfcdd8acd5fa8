// Tool libraries: files that keep holders and tools outside a part, chosen by the person and
// added to, each addition whole or not at all.
//
// A tool library is an SQLite 3 database file with these tables (read it with the sqlite3 tool):
//   kelvo_tool_library (format TEXT, version INTEGER)
//       one row: 'kelvo-tool-library', 1. A file without this row is no tool library; a higher
//       version is refused.
//   holders (id INTEGER PRIMARY KEY, name TEXT, units TEXT)
//       one row per holder, in the order added; units 'mm' or 'inch'; name as given (UTF-8).
//   holder_stages (holder_id INTEGER REFERENCES holders(id), position INTEGER,
//                  first_diameter REAL, second_diameter REAL, height REAL,
//                  PRIMARY KEY (holder_id, position))
//       the holder's stages in order, position 0 first: the diameters at the stage's two ends and
//       its height, in the holder's units.
//   tools (id INTEGER PRIMARY KEY, name TEXT, units TEXT, kind INTEGER, number INTEGER,
//          diameter REAL, tip_offset REAL)
//       one row per tool: its kind (10-18, cam_tools.h), tool number, diameter and tip offset.
// Every value is NOT NULL.
//
// An existing file is judged before anything is written, on the state that SQLite reads as its
// committed one: changes still in a write-ahead log beside it count, an unfinished transaction
// whose journal lies beside it does not. It is looked at under a reader's lock, and through a copy
// in a private temporary folder when a log or such a journal lies beside it, so that nothing of it
// changes. A file that is not a tool library of this version is refused and left byte for byte,
// with its journal and log, whatever it holds: another database (tables, views, triggers, only
// header fields), no database, or an empty file (which cannot be told from one that another
// program made and keeps empty). A file that SQLite reads but will not write is refused as well,
// and a refused file keeps nothing new beside it (no empty log, no shared index). A path through
// symbolic links is judged and written as the file it leads to, with the journal and log beside
// that file. A file that another program keeps locked for 2 seconds (for writing, or for reading
// when an addition is to be written) is refused with that reason. The open and each addition
// judge the file again inside their own transaction, so nothing is written into a file that
// another program made its own.
#pragma once

#include <memory>
#include <string>

#include <afxwin.h>

#include "cam_tools.h"

struct sqlite3;

namespace Cnc { namespace Tool {

class KELVO_EXPORT ToolLibrarySystem {
public:
    ToolLibrarySystem();
    ~ToolLibrarySystem();  // closes the library
    ToolLibrarySystem(const ToolLibrarySystem&) = delete;
    ToolLibrarySystem& operator=(const ToolLibrarySystem&) = delete;

    // The person chooses a tool library file to add to, an existing one or a new name (a file
    // dialog; parent may be null). True and path the full path; false when they cancel.
    bool BrowseForToolLibraryToSaveOrAppend(CString& path, CWnd* parent);

    // Opens the library file. create: a missing file becomes a new, empty library, unless a
    // journal or write-ahead log of another database lies beside its name. append: an existing
    // library is added to; without it an existing file is refused. False, leaving the file (and
    // what lies beside it) as it was, for a path of 260 characters or more, a file that is not a
    // tool library (above), one that another program is writing, or one that cannot be read or
    // written.
    bool OpenLibrary(const CString& path, bool create, bool append);
    // Adds a holder (with its stages) or a tool in one transaction: all of it or, on any failure,
    // nothing. False when no library is open, for anything else, or when the file refuses it.
    bool Add(const std::shared_ptr<TlObject>& item);
    void CloseLibrary();
    bool IsOpen() const { return m_db != nullptr; }
    // Why the last open or add failed; empty after one that worked.
    const std::string& LastError() const { return m_error; }

private:
    bool Fail(const std::string& why);
    sqlite3* m_db = nullptr;
    std::string m_path;   // as the person named it
    std::string m_file;   // the file itself, links followed
    // What lay beside the file when it was opened, and whether an add found it no library since.
    bool m_hadLog = false;
    bool m_hadIndex = false;
    bool m_refused = false;
    std::string m_error;
};

}}  // namespace Cnc::Tool
