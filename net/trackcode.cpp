// Short track codes: prefix, configuration number, variant letter.
#include <cstdio>

#include "world/services.h"

void FormatTrackCode(char* out, int32_t size, const char* prefix, int32_t configuration, int32_t variant) {
    if (!out || size <= 0) return;
    static const char* const kLetters[4] = {"", "R", "X", "Y"};
    const char* letter = variant >= 0 && variant < 4 ? kLetters[variant] : "";
    std::snprintf(out, size_t(size), "%s%d%s", prefix ? prefix : "", int(configuration), letter);
}
