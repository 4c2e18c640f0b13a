#include "car/tyre_curve.h"

#include "base/assert.h"
#include "base/hermite.h"
#include "car/wheelmath.h"

TyreCurve TyreCurves[TYRE_CURVE_COUNT] = {};

// Each curve rises from 0 to its peak at xp and falls to its end value at
// xe, as two Hermite cubics: the start tangent sets the peak slip, the
// slope at the peak is peakSlope per unit of the segment's width.
void BuildAxisCurves() {
    struct Params {
        float xp, xe, peak, end, startTangent, peakSlope;
    };
    const Params kCurves[TYRE_CURVE_COUNT] = {
        {1.8f / 1.5f, 2.0f * 1.8f / 1.5f, 1.15f, 0.95f, 1.5f, 0.2f},
        {4.0f / 1.5f, 2.0f * 4.0f / 1.5f, 0.85f, 1.0f, 1.5f, 0.15f},
        // Sideways on firm ground the slope at the peak is 0.2, as on the
        // other curves: at 2.0 the falling cubic rose to 1.32 past the
        // peak, 39 % above its own peak value, and road tyres held 1.3 g.
        {0.95f * 1.8f / 1.5f, 2.0f * 1.8f / 1.5f, 0.95f, 0.95f, 1.5f, 0.2f},
        {4.0f / 1.5f, 2.0f * 4.0f / 1.5f, 0.9f, 1.1f, 1.5f, 0.2f},
    };
    for (int c = 0; c < TYRE_CURVE_COUNT; ++c) {
        const Params& p = kCurves[c];
        TyreCurve& t = TyreCurves[c];
        HermiteSegment rise, fall;
        HermiteSegment::Set(&rise, 0.0f, p.peak, p.startTangent, p.xp * p.peakSlope);
        HermiteSegment::Set(&fall, p.peak, p.end, (p.xe - p.xp) * p.peakSlope, 0.0f);
        t.xp = p.xp;
        t.xe = p.xe;
        t.peakSlip = p.startTangent * p.xp;
        t.step = p.xe / float(TYRE_CURVE_SAMPLES);
        for (int j = 0; j < TYRE_CURVE_SAMPLES; ++j) {
            float x = float(j + 1) * t.step;
            t.samples[j] = x <= p.xp ? rise.Value(x / p.xp) : fall.Value((x - p.xp) / (p.xe - p.xp));
        }
    }
}
