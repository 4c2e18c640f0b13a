#pragma once
// The four friction curves that the wheel step reads: friction against slip,
// sampled at 64 points, built once at start-up (BuildAxisCurves).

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
// last sample on, the last sample.
float TyreCurveValue(const TyreCurve& curve, float x);
