#include "car/tyre_curve.h"

#include "base/assert.h"
#include "car/wheelmath.h"

TyreCurve TyreCurves[TYRE_CURVE_COUNT] = {};

// Read by the wheel step, twice a sub-step: no library calls.
float TyreCurveValue(const TyreCurve& curve, float x) {
    float u = x / curve.step;
    if (u <= 1.0f) return u * curve.samples[0];
    if (!(u < float(TYRE_CURVE_SAMPLES))) return curve.samples[TYRE_CURVE_SAMPLES - 1];  // also a slip that is not a number
    // The whole part of u, taken as the nearest integer to u - 0.499999.
    int32_t i = wheelmath::RoundToInt(u - 0.499999f);
    if (i >= TYRE_CURVE_SAMPLES) return curve.samples[TYRE_CURVE_SAMPLES - 1];
    VKR_ASSERT(i >= 1);  // u > 1 here
    float lo = curve.samples[i - 1];
    return lo + (curve.samples[i] - lo) * (u - float(i));
}
