#include "shell/valueentry.h"

#include <cmath>
#include <cstring>

float StepFromFormat(const char* format, int kind) {
    const char* at = format ? std::strstr(format, "%.") : nullptr;
    if (!at) return 0.0f;
    float step = kind == VALUE_KIND_THOUSANDS ? 1000.0f
                 : kind == VALUE_KIND_DEGREES ? static_cast<float>(M_PI / 180.0)
                                              : 1.0f;
    const char digit = at[2];
    if (digit >= '0' && digit <= '9')
        for (int i = 0; i < digit - '0'; ++i) step *= 0.1f;
    return step;
}

const char* DecimalsFormat(const char* format) {
    if (format) {
        if (std::strstr(format, ".1")) return "%.1f";
        if (std::strstr(format, ".2")) return "%.2f";
        if (std::strstr(format, ".3")) return "%.3f";
    }
    return "%.0f";
}

float ClampToStep(float min, float value, float max, float step) {
    if (value != value) return min;
    if (step > 0.0f) value = std::nearbyint(value / step) * step;
    if (value < min) value = min;
    if (value > max) value = max;
    return value;
}
