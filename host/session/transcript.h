// The transcript: what a person at the host would have seen, one line per happening.
#pragma once

#include <string>
#include <vector>

#include <windows.h>

#include "cam_types.h"

namespace camhost {

// Categories keep the transcript greppable: "host", "dialog", "user", "msgbox", "prompt",
// "graphics", "file", "command", "part".
KELVO_EXPORT void Transcript(const std::string& category, const std::string& text);
KELVO_EXPORT const std::vector<std::string>& TranscriptLines();
KELVO_EXPORT void ClearTranscript();
// Lines are also echoed to stdout while this is on (kelvo-host turns it on).
KELVO_EXPORT void SetTranscriptEcho(bool echo);
// Quotes a text for a transcript line, UTF-8, with control characters escaped.
KELVO_EXPORT std::string Quote(const std::u16string& text);
KELVO_EXPORT std::string Quote(const std::string& utf8);
// printf into a string of whatever length the text needs.
KELVO_EXPORT std::string TextFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A point as transcript lines show it: "(x, y, z)" with four decimals.
KELVO_EXPORT std::string PointText(const p_3d& p);

}  // namespace camhost
