// kelvo-rc: the text codec (UTF-8, UTF-16) and the reading of scripts, headers and embedded files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kelvorc {

void appendUtf16(std::u16string& out, uint32_t cp);
void appendUtf8(std::string& out, uint32_t cp);
// Decodes one UTF-8 sequence at s[i]; advances i. Returns nullopt for a malformed sequence.
std::optional<uint32_t> decodeUtf8(const std::string& s, size_t& i);
std::string upperAscii(std::string s);
bool equalsNoCase(const std::string& a, const char* b);
std::u16string asciiToUtf16(const std::string& s);
// Reads a whole file; a UTF-16LE script (as some editors save them) becomes UTF-8, a BOM is dropped.
std::optional<std::string> readTextFile(const std::filesystem::path& path);
std::optional<std::vector<unsigned char>> readBinaryFile(const std::filesystem::path& path);
// Scripts written on Windows name files with backslashes ("res\\icon.png").
std::filesystem::path scriptPath(const std::filesystem::path& base, std::string name);

}  // namespace kelvorc
