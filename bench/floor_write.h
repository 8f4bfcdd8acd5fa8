// The floor of every benchmark that writes a file: the same number of bytes with one fwrite.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

inline void WriteOnceFloor(benchmark::State& state, const char* data, size_t size, const std::string& out) {
    for (auto _ : state) {
        std::FILE* f = std::fopen(out.c_str(), "wb");
        if (!f || std::fwrite(data, 1, size, f) != size) state.SkipWithError("cannot write");
        if (f) std::fclose(f);
    }
}
