#pragma once
// Shared by the fuzz targets: each runs in a folder of its own (the .ci/fuzz
// script makes one), so inputs that a reader takes by name are written to
// a file there.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace fuzz {

// Writes the input to name; aborts when it cannot (that is no finding).
inline void WriteInput(const char* name, const uint8_t* data, size_t size) {
    FILE* f = std::fopen(name, "wb");
    if (!f) std::abort();
    if (size && std::fwrite(data, 1, size, f) != size) std::abort();
    if (std::fclose(f) != 0) std::abort();
}

// A property of the code under test broke: a finding.
inline void Require(bool holds) {
    if (!holds) std::abort();
}

}  // namespace fuzz
