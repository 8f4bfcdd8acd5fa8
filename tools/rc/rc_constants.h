// kelvo-rc: the Windows constants and class-name macros a resource script may use.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace kelvorc {

// The Windows constants a resource script uses, with their Windows values.
const std::map<std::string, int64_t>& builtinConstants();
// Window class names that commctrl.h gives as macros.
const std::map<std::string, std::string>& builtinClassNames();
// A constant of the table as a 32-bit value, for the compiler's own use of styles and flags.
uint32_t windowsValue(const std::string& name);

}  // namespace kelvorc
