// kelvo-rc: the output: the C++ source of the resource table, and the depfile.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "rc_resources.h"

namespace kelvorc {

// The C++ source that defines the resource table of the resources.
std::string writeTable(const std::vector<Resource>& resources, const std::string& script);
// Make's escaping for a path in a depfile.
std::string depfilePath(const std::string& path);
// Writes next to the target and renames, so a failed run leaves no half-written file.
bool writeFile(const std::filesystem::path& path, const std::string& content);

}  // namespace kelvorc
