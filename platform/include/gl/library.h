// The library behind the OpenGL stand-in, loaded the first time anything draws: for the host, which
// says why nothing could be drawn.
#pragma once

#include <string>

#include <windows.h>

// Loads the OpenGL library (OSMesa; the environment setting KELVO_OPENGL_LIBRARY names another file)
// unless it is loaded already. False, with why, when it cannot be loaded or lacks the context calls;
// it is tried once a process, and the answer stays.
KELVO_PLATFORM_API bool KelvoLoadOpenGl(std::string* why = nullptr);
