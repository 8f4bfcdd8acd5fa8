// OpenGL and the OSMesa context calls, found in the OSMesa library the first time they are called:
// a process that never draws never maps the library (and the LLVM it brings, some 50 MB).
#define GL_GLEXT_PROTOTYPES 1
#include "gl/library.h"

#include <GL/osmesa.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <dlfcn.h>

#include <cstdlib>

namespace {

constexpr const char* kDefaultLibrary = "libOSMesa.so.8";
constexpr const char* kLibrarySetting = "KELVO_OPENGL_LIBRARY";

struct Library {
    void* handle = nullptr;
    OSMESAproc (*getProcAddress)(const char*) = nullptr;
    std::string error;
};

// Loaded once and never closed: the library keeps state for the life of the process, and the leak
// checker of the sanitizer builds must still find it by name at exit.
const Library& Loaded() {
    static const Library* library = [] {
        auto* l = new Library;
        const char* setting = std::getenv(kLibrarySetting);
        const char* path = setting && *setting ? setting : kDefaultLibrary;
        l->handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
        if (!l->handle) {
            const char* why = dlerror();
            l->error = std::string("the graphics library cannot be loaded: ") + (why ? why : path);
            return l;
        }
        l->getProcAddress = reinterpret_cast<OSMESAproc (*)(const char*)>(dlsym(l->handle, "OSMesaGetProcAddress"));
        for (const char* needed : {"OSMesaCreateContextAttribs", "OSMesaMakeCurrent", "OSMesaGetCurrentContext"})
            if (!dlsym(l->handle, needed)) {
                l->error = std::string("the graphics library ") + path + " has no " + needed;
                break;
            }
        return l;
    }();
    return *library;
}

// The library's entry point of that name, or null.
void* Entry(const char* name) {
    const Library& l = Loaded();
    if (!l.handle) return nullptr;
    if (void* f = dlsym(l.handle, name)) return f;
    return l.getProcAddress ? reinterpret_cast<void*>(l.getProcAddress(name)) : nullptr;
}

}  // namespace

bool KelvoLoadOpenGl(std::string* why) {
    const Library& l = Loaded();
    if (l.error.empty()) return true;
    if (why) *why = l.error;
    return false;
}

// Each call goes to the library's function; without the library it does nothing and answers zero
// (no context, no name, no buffer), which the callers take as "cannot draw". A call new to the suite
// gets a line here (the host program's link names any that is missing).
#define KELVO_GL_ENTRY(ret, name, params, args)                                          \
    extern "C" ret GLAPIENTRY name params {                                            \
        static const auto real = reinterpret_cast<decltype(&::name)>(Entry(#name));    \
        if (!real) return ret();                                                       \
        return real args;                                                              \
    }

KELVO_GL_ENTRY(OSMesaContext, OSMesaCreateContextAttribs, (const int* attribs, OSMesaContext share), (attribs, share))
KELVO_GL_ENTRY(void, OSMesaDestroyContext, (OSMesaContext context), (context))
KELVO_GL_ENTRY(GLboolean, OSMesaMakeCurrent,
               (OSMesaContext context, void* buffer, GLenum type, GLsizei width, GLsizei height),
               (context, buffer, type, width, height))
KELVO_GL_ENTRY(OSMesaContext, OSMesaGetCurrentContext, (void), ())

KELVO_GL_ENTRY(void, glAttachShader, (GLuint program, GLuint shader), (program, shader))
KELVO_GL_ENTRY(void, glBindBuffer, (GLenum target, GLuint buffer), (target, buffer))
KELVO_GL_ENTRY(void, glBufferData, (GLenum target, GLsizeiptr size, const void* data, GLenum usage),
               (target, size, data, usage))
KELVO_GL_ENTRY(void, glClear, (GLbitfield mask), (mask))
KELVO_GL_ENTRY(void, glClearColor, (GLclampf r, GLclampf g, GLclampf b, GLclampf a), (r, g, b, a))
KELVO_GL_ENTRY(void, glColor3f, (GLfloat r, GLfloat g, GLfloat b), (r, g, b))
KELVO_GL_ENTRY(void, glColorPointer, (GLint size, GLenum type, GLsizei stride, const GLvoid* pointer),
               (size, type, stride, pointer))
KELVO_GL_ENTRY(void, glCompileShader, (GLuint shader), (shader))
KELVO_GL_ENTRY(GLuint, glCreateProgram, (void), ())
KELVO_GL_ENTRY(GLuint, glCreateShader, (GLenum type), (type))
KELVO_GL_ENTRY(void, glDeleteBuffers, (GLsizei n, const GLuint* buffers), (n, buffers))
KELVO_GL_ENTRY(void, glDeleteShader, (GLuint shader), (shader))
KELVO_GL_ENTRY(void, glDepthFunc, (GLenum func), (func))
KELVO_GL_ENTRY(void, glDisable, (GLenum cap), (cap))
KELVO_GL_ENTRY(void, glDisableClientState, (GLenum cap), (cap))
KELVO_GL_ENTRY(void, glDrawArrays, (GLenum mode, GLint first, GLsizei count), (mode, first, count))
KELVO_GL_ENTRY(void, glDrawElements, (GLenum mode, GLsizei count, GLenum type, const GLvoid* indices),
               (mode, count, type, indices))
KELVO_GL_ENTRY(void, glEnable, (GLenum cap), (cap))
KELVO_GL_ENTRY(void, glEnableClientState, (GLenum cap), (cap))
KELVO_GL_ENTRY(void, glFinish, (void), ())
KELVO_GL_ENTRY(void, glGenBuffers, (GLsizei n, GLuint* buffers), (n, buffers))
KELVO_GL_ENTRY(void, glGetIntegerv, (GLenum name, GLint* values), (name, values))
KELVO_GL_ENTRY(void, glGetShaderiv, (GLuint shader, GLenum name, GLint* values), (shader, name, values))
KELVO_GL_ENTRY(GLint, glGetUniformLocation, (GLuint program, const GLchar* name), (program, name))
KELVO_GL_ENTRY(void, glLineWidth, (GLfloat width), (width))
KELVO_GL_ENTRY(void, glLinkProgram, (GLuint program), (program))
KELVO_GL_ENTRY(void, glLoadIdentity, (void), ())
KELVO_GL_ENTRY(void, glLoadMatrixd, (const GLdouble* m), (m))
KELVO_GL_ENTRY(void, glMatrixMode, (GLenum mode), (mode))
KELVO_GL_ENTRY(void, glOrtho,
               (GLdouble left, GLdouble right, GLdouble bottom, GLdouble top, GLdouble zNear, GLdouble zFar),
               (left, right, bottom, top, zNear, zFar))
KELVO_GL_ENTRY(void, glPixelStorei, (GLenum name, GLint value), (name, value))
KELVO_GL_ENTRY(void, glPointSize, (GLfloat size), (size))
KELVO_GL_ENTRY(void, glPolygonOffset, (GLfloat factor, GLfloat units), (factor, units))
KELVO_GL_ENTRY(void, glReadPixels,
               (GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, GLvoid* pixels),
               (x, y, width, height, format, type, pixels))
KELVO_GL_ENTRY(void, glShaderSource, (GLuint shader, GLsizei count, const GLchar* const* text, const GLint* length),
               (shader, count, text, length))
KELVO_GL_ENTRY(void, glUniform3f, (GLint location, GLfloat x, GLfloat y, GLfloat z), (location, x, y, z))
KELVO_GL_ENTRY(void, glUseProgram, (GLuint program), (program))
KELVO_GL_ENTRY(void, glVertexPointer, (GLint size, GLenum type, GLsizei stride, const GLvoid* pointer),
               (size, type, stride, pointer))
KELVO_GL_ENTRY(void, glViewport, (GLint x, GLint y, GLsizei width, GLsizei height), (x, y, width, height))

// The context the host's view draws with, when it is current on this thread.
HGLRC WINAPI wglGetCurrentContext() {
    if (!KelvoLoadOpenGl()) return nullptr;
    return reinterpret_cast<HGLRC>(OSMesaGetCurrentContext());
}
