#pragma once
// The four friction curves that the wheel step reads: friction against slip,
// sampled at 64 points, built once at start-up (BuildAxisCurves).
#include <cstdint>

#include "base/assert.h"
#include "car/wheelmath.h"

constexpr int TYRE_CURVE_SAMPLES = 64;

struct TyreCurve {
    float xp;                           // peak position
    float xe;                           // end position
    float peakSlip;                     // start tangent x xp
    float step;                         // xe / 64
    float samples[TYRE_CURVE_SAMPLES];  // sample j: the value at (j + 1) x step
};
static_assert(sizeof(TyreCurve) == 272);

enum TyreCurveIndex {
    TYRE_CURVE_LONG_FIRM = 0,
    TYRE_CURVE_LONG_LOOSE = 1,
    TYRE_CURVE_LAT_FIRM = 2,
    TYRE_CURVE_LAT_LOOSE = 3,
    TYRE_CURVE_COUNT = 4
};

extern TyreCurve TyreCurves[TYRE_CURVE_COUNT];

// Builds the four curves (the same values on every call).
void BuildAxisCurves();

// The curve's value at x: u = x / step; up to u = 1 the value is u x sample 0;
// beyond, a straight line between the samples on either side; from the
// last sample on, the last sample. Read by the wheel step, twice a sub-step:
// inline, with no library calls.
inline float TyreCurveValue(const TyreCurve& curve, float x) {
    float u = x / curve.step;
    if (u <= 1.0f) return u * curve.samples[0];
    if (!(u < float(TYRE_CURVE_SAMPLES)))
        return curve.samples[TYRE_CURVE_SAMPLES - 1];  // also a slip that is not a number
    // The whole part of u, taken as the nearest integer to u - 0.499999.
    int32_t i = wheelmath::RoundToInt(u - 0.499999f);
    if (i >= TYRE_CURVE_SAMPLES) return curve.samples[TYRE_CURVE_SAMPLES - 1];
    VKR_ASSERT(i >= 1);  // u > 1 here
    float lo = curve.samples[i - 1];
    return lo + (curve.samples[i] - lo) * (u - float(i));
}
