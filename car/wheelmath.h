#pragma once
// The few maths operations of the wheel code, written so that the wheel step
// calls no library function: square root and rounding straight from the
// processor's instructions, sine and cosine from a fixed polynomial (the same
// bits on every machine), and vector helpers on top of vecops.
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#else
#include <cmath>
#endif

#include "car/vecops.h"

namespace wheelmath {

using namespace vecops;

constexpr float kPi = 3.14159265358979f;
constexpr float kTwoPi = 6.28318530717959f;

inline bool IsNumber(float v) { return v == v; }
// Finite: not a NaN and not an infinity.
inline bool IsFinite(float v) { return v - v == 0.0f; }
inline bool IsFinite(const Vec3f& v) { return IsFinite(v.x) && IsFinite(v.y) && IsFinite(v.z); }

inline float Abs(float v) { return v < 0.0f ? -v : v; }
inline float Min(float a, float b) { return b < a ? b : a; }
inline float Max(float a, float b) { return a < b ? b : a; }
inline float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Correctly rounded square root; 0 for negative input.
inline float Sqrt(float v) {
    if (!(v > 0.0f)) return 0.0f;
#if defined(__SSE2__)
    return _mm_cvtss_f32(_mm_sqrt_ss(_mm_set_ss(v)));
#else
    return std::sqrt(v);
#endif
}

// Nearest integer, ties to even (the default rounding mode). The caller
// keeps v within the 32-bit range.
inline int32_t RoundToInt(float v) {
#if defined(__SSE2__)
    return _mm_cvtss_si32(_mm_set_ss(v));
#else
    return static_cast<int32_t>(std::nearbyint(v));
#endif
}

// a / b, or 0 when b is 0 (a parameter that was never set).
inline float SafeDiv(float a, float b) { return b != 0.0f ? a / b : 0.0f; }

// Sine and cosine of an angle in radians, from polynomials over the quarter
// turn around 0 after reduction by whole turns.
inline void SinCos(float x, float* s, float* c) {
    if (!IsFinite(x) || Abs(x) > 1.0e6f) x = 0.0f;
    int32_t turns = RoundToInt(x * (1.0f / kTwoPi));
    // Two-part 2 pi keeps the reduction exact for moderate turn counts.
    x = (x - static_cast<float>(turns) * 6.28125f) - static_cast<float>(turns) * 1.9353071795864769e-3f;
    float sign = 1.0f;
    if (x > 0.5f * kPi) {
        x = kPi - x;
        sign = -1.0f;
    } else if (x < -0.5f * kPi) {
        x = -kPi - x;
        sign = -1.0f;
    }
    float x2 = x * x;
    float sp = ((((((-1.0f / 6227020800.0f) * x2 + 1.0f / 39916800.0f) * x2 - 1.0f / 362880.0f) * x2 +
                  1.0f / 5040.0f) *
                     x2 -
                 1.0f / 120.0f) *
                    x2 +
                1.0f / 6.0f);
    *s = x - x * x2 * sp;
    float cp = ((((((-1.0f / 87178291200.0f) * x2 + 1.0f / 479001600.0f) * x2 - 1.0f / 3628800.0f) * x2 +
                  1.0f / 40320.0f) *
                     x2 -
                 1.0f / 720.0f) *
                    x2 +
                1.0f / 24.0f);
    *c = sign * (1.0f - 0.5f * x2 + x2 * x2 * cp);
}

// Rotation by angle about a unit axis, as Mat3f::FromAxisAngle builds it.
inline Mat3f AxisAngle(const Vec3f& axis, float angle) {
    float s, c;
    SinCos(angle, &s, &c);
    float x = axis.x, y = axis.y, z = axis.z, k = 1.0f - c;
    return Mat3f{{{x * x + (1.0f - x * x) * c, x * y * k - z * s, x * z * k + y * s},
                  {x * y * k + z * s, y * y + (1.0f - y * y) * c, y * z * k - x * s},
                  {x * z * k - y * s, y * z * k + x * s, z * z + (1.0f - z * z) * c}}};
}

inline float Length(const Vec3f& v) { return Sqrt(LengthSquared(v)); }

// v scaled to unit length; v itself when its length is 0.
inline Vec3f Normalised(const Vec3f& v) {
    float l = Length(v);
    if (!(l > 0.0f)) return v;
    float inv = 1.0f / l;
    return Vec3f{v.x * inv, v.y * inv, v.z * inv};
}

}  // namespace wheelmath
