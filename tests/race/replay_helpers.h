#pragma once
// Helpers of the replay tests and benchmarks: the scripted driver that
// steers a car along the path through its inputs only (so that the
// recorded controls are all that drives it), a car's place and motion as
// bytes, and whole files read and written.
#include <cstdio>
#include <cstring>
#include <vector>

#include "car/car.h"
#include "race/scripted_driver.h"

namespace pathdrive {

// At a walking-to-town speed band in one gear: the scripted driver's
// default settings.
using PathDriver = ScriptedDriver;

// The place and motion a replay must reproduce, as bytes (a car rebuilt
// from its recorded states matches in these).
inline std::vector<uint8_t> CarState(const Car* car) {
    std::vector<uint8_t> out(sizeof car->referencePosition + sizeof car->orientation +
                             sizeof car->angularVelocity);
    uint8_t* p = out.data();
    std::memcpy(p, &car->referencePosition, sizeof car->referencePosition);
    p += sizeof car->referencePosition;
    std::memcpy(p, &car->orientation, sizeof car->orientation);
    p += sizeof car->orientation;
    std::memcpy(p, &car->angularVelocity, sizeof car->angularVelocity);
    return out;
}

inline std::vector<uint8_t> ReadFile(const char* path) {
    std::vector<uint8_t> b;
    if (FILE* f = std::fopen(path, "rb")) {
        uint8_t buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) b.insert(b.end(), buf, buf + n);
        std::fclose(f);
    }
    return b;
}

inline void WriteFile(const char* path, const std::vector<uint8_t>& b) {
    if (FILE* f = std::fopen(path, "wb")) {
        std::fwrite(b.data(), 1, b.size(), f);
        std::fclose(f);
    }
}

}  // namespace pathdrive
