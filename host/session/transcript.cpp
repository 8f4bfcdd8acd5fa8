// The transcript of what a person would have seen.
#include "session/transcript.h"

#include <afxwin.h>

#include <cstdarg>
#include <cstdio>

#include "win/user.h"

namespace camhost {

namespace {
// Shared by every transcript function in this file; lines only grow until ClearTranscript empties
// them, and echo starts off.
struct TranscriptState {
    std::vector<std::string> lines;
    bool echo = false;
};
TranscriptState& State() {
    // Heap-allocated once and never deleted, so the state is not destroyed along with other
    // statics at exit.
    static auto* s = new TranscriptState;
    return *s;
}
}  // namespace

void Transcript(const std::string& category, const std::string& text) {
    // For example, Transcript("user", "click 1") stores the line "user: click 1".
    std::string line = category + ": " + text;
    State().lines.push_back(line);
    if (State().echo) {
        std::fputs(line.c_str(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    }
}

const std::vector<std::string>& TranscriptLines() { return State().lines; }
void ClearTranscript() { State().lines.clear(); }
void SetTranscriptEcho(bool echo) { State().echo = echo; }

std::string Quote(const std::string& utf8) { return KelvoQuote(utf8); }

std::string Quote(const std::u16string& text) { return Quote(KelvoUtf16ToUtf8(text)); }

std::string TextFormat(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    // The first pass, with no buffer, only measures; it consumes 'args', which is why the va_copy
    // above is kept for the second pass.
    const int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    // A negative length (an encoding error) gives an empty string.
    std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    // The size passed is one more than the text so that vsnprintf's terminating NUL lands in the
    // string's own terminator slot.
    if (length > 0) std::vsnprintf(text.data(), text.size() + 1, format, again);
    va_end(again);
    return text;
}

// For example, the point (1, 2.5, -3) gives "(1.0000, 2.5000, -3.0000)".
std::string PointText(const p_3d& p) { return TextFormat("(%.4f, %.4f, %.4f)", p.x, p.y, p.z); }

}  // namespace camhost
