// The host's STL writer: the selected entities as one binary STL file.
#pragma once

#include <windows.h>

#include "cam_sysfile.h"

// Writes the selected entities of the current part into the open file as binary STL:
//   80 bytes header: "Kelvo STL " and the name (UTF-8, cut at a whole character), zero-padded;
//   uint32 triangle count;
//   per triangle: the unit normal (v1 - v0) x (v2 - v0) normalised, (0, 0, 0) for a triangle
//   without area; the three vertices in world coordinates; all as float32; then uint16 0.
// Meshes give their triangles, in database order and each mesh's own order. Points, lines, arcs
// and splines carry no surface and add nothing, so a selection without a mesh gives a valid file
// of no triangles.
// tolerance: the chord tolerance for surfaces; meshes are exact, so it changes nothing here.
// view, and the two flags: the host's options for its other exports, kept as given; this writer
// always writes binary STL in world coordinates (the suite passes -1, false, false).
// False when the file is not open, a write failed, or more than 2^32 - 1 triangles are selected
// (the Windows last error then says why: the file's, or ERROR_FILE_TOO_LARGE for the count). Bytes
// the file still buffers may fail later: SysFile::Close gives the final answer.
KELVO_EXPORT bool wr_stl(double tolerance, SysFile& file, LPCTSTR name, int view, bool option1, bool option2);
