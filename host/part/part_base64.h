// Base64 (RFC 4648, with padding) over whole buffers, table-driven: the part file's bulk fields.
#pragma once

#include <cstddef>
#include <string>

namespace camhost::partfile {

constexpr size_t kNotBase64 = static_cast<size_t>(-1);

// The number of bytes the text decodes to, judged by its length and padding alone; kNotBase64 when
// the length is no multiple of 4 or the padding is misplaced.
size_t Base64DecodedSize(const char* text, size_t size);

// Decodes the text into out, which holds Base64DecodedSize bytes. False (out then holds part of
// the bytes) on a character outside the alphabet or a misplaced '='; *bad then is its offset.
bool DecodeBase64(const char* text, size_t size, unsigned char* out, size_t* bad = nullptr);

inline size_t Base64EncodedSize(size_t bytes) { return (bytes + 2) / 3 * 4; }
// Writes the base64 text of the bytes, Base64EncodedSize(size) characters, to out.
void EncodeBase64(const void* data, size_t size, char* out);
// Appends the base64 text of the bytes to out.
void AppendBase64(std::string& out, const void* data, size_t size);

}  // namespace camhost::partfile
