// kelvo-rc: the parser of resource statements.
#pragma once

#include <filesystem>
#include <vector>

#include "rc_preprocessor.h"
#include "rc_resources.h"

namespace kelvorc {

// The resources of a script, in the order it declares them; files are found from scriptDir.
std::vector<Resource> parseScript(Context& ctx, TokenStream& in, const std::filesystem::path& scriptDir);

}  // namespace kelvorc
