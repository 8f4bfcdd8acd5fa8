// kelvo-rc: where in a script something is, and the error that stops the compilation there.
#pragma once

#include <string>

namespace kelvorc {

struct Location {
    std::string file;
    int line = 0;
};

struct CompileError {
    Location where;
    std::string what;
};

[[noreturn]] inline void fail(const Location& where, std::string what) {
    throw CompileError{where, std::move(what)};
}

}  // namespace kelvorc
