// OpenGL as Windows' gl/GL.h declares it, with the BGRA pixel format of the GDI-era extension.
#pragma once

#include <windows.h>

#include <GL/gl.h>

#ifndef GL_BGRA_EXT
#define GL_BGRA_EXT 0x80E1
#endif
