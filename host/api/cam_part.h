// The current part as a whole: its file path, units, tolerances, current attributes, opening.
#pragma once

#include <windows.h>
#include <afx/cstring.h>

class CWnd;

// Path of the current part file, MAX_PATH wide characters with the terminator; empty for a part
// that has never been saved or opened. Writers keep to the buffer.
extern KELVO_EXPORT WCHAR geo_filename[MAX_PATH];
// The part file extension, with its dot.
extern KELVO_EXPORT const WCHAR mc_suffix[8];

// System tolerance: two values closer than this are equal (part units).
extern KELVO_EXPORT double tol;
// Z of the construction plane where new geometry is drawn (part units).
extern KELVO_EXPORT double constr_depth;
// Current colour index, level and attributes that new entities get.
extern KELVO_EXPORT int main_color;
extern KELVO_EXPORT int main_level;
extern KELVO_EXPORT int main_attrib;

// True for a metric part (millimetres), false for inches.
KELVO_EXPORT bool IsMetric();

// The host takes geo_filename as the name of its current part (title bar, recent files).
KELVO_EXPORT void UpdateCurrentPartName();
// The part counts as unchanged: closing it asks nothing until it changes again.
KELVO_EXPORT void set_db_unchanged();

// Lets the user choose a part file, starting in the folder `path` (ending in a separator), and opens
// it (merge false: replaces the current part; true: merges it into the current part).
// 1: done, path holds the chosen file's full path and, when opened, geo_filename too;
// 0: the user chose nothing; -1: the chosen file could not be read (the transcript says why).
KELVO_EXPORT int OpenFile(CString& path, CWnd* parent, bool merge);
