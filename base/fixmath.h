#pragma once
// 16.16 fixed-point maths: the sine and cosine tables indexed by a 16-bit
// angle, the program-wide unit axes and identities, rounded integer lengths
// and the product rule that every fixed-point product follows. The
// operations of FixVec, FixMat and FixTransform are declared with the records
// in base/types.h.
//
// The product rule: each output element multiplies its pairs of 32-bit
// factors into 64-bit products, adds them in wrapping 64-bit arithmetic,
// shifts the sum right by 16 once (rounding toward minus infinity) and keeps
// the low 32 bits. A negated product is negated after the shift.
//
// All operations write their output only after reading their inputs, so an
// output may also be one of the inputs.
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#else
#include <cmath>
#endif

#include "base/types.h"

// round(sin(i x 2 pi / 65536) x 65536) and the same of cos, for a 16-bit
// angle i. Filled by BuildSinCosTables.
extern int32_t SinTable[65536];
extern int32_t CosTable[65536];

// One (cos, sin) pair of DegreeCosSinTable, 16.16.
struct CosSinPair {
    int32_t c, s;
};
static_assert(sizeof(CosSinPair) == 8);

// Indexed by a byte whose signed value s is a whole number of degrees: the
// pair of -s degrees for s in -90..90, zero for the other entries.
extern CosSinPair DegreeCosSinTable[256];

// Set by InitIdentityTransform.
extern FixVec FixAxisX;  // (65536, 0, 0)
extern FixVec FixAxisY;  // (0, 65536, 0)
extern FixVec FixAxisZ;  // (0, 0, 65536)
extern FixVec FixZeroVec;
extern FixMat FixIdentityMat;
extern FixTransform FixIdentityTransform;

// Fills SinTable, CosTable and DegreeCosSinTable; run once at start-up
// before any rotation is built.
void BuildSinCosTables();
// Sets the unit axes, the zero vector and the identities; run once at
// start-up.
void InitIdentityTransform();

// Rounded length of an integer vector, in the units of its input. A length
// beyond the 32-bit range gives 2147483647.
int32_t IntLength2D(int32_t x, int32_t y);
int32_t IntLength3D(int32_t x, int32_t y, int32_t z);

// A float rounded to the nearest integer, ties to even; values beyond the
// 32-bit range give its nearest end, NaN gives 0. Inline and without a
// library call: the physics rounds positions and matrices this way many
// times a step. Floats at and beyond +-2^31 are whole numbers, so the range
// test on f is the same as on its rounded value; the conversion rounds by the
// current mode (to nearest, as the program keeps it), as nearbyint does.
inline int32_t RoundToInt32(float f) {
    if (f != f) return 0;
    if (f >= 2147483648.0f) return INT32_MAX;
    if (f < -2147483648.0f) return INT32_MIN;
#if defined(__SSE2__)
    return _mm_cvtss_si32(_mm_set_ss(f));
#else
    return static_cast<int32_t>(std::nearbyint(f));
#endif
}

// The product rule for one, two and three products.
inline int32_t FixProduct(int32_t a, int32_t b) {
    return static_cast<int32_t>((static_cast<int64_t>(a) * b) >> 16);
}

inline int32_t FixProductSum2(int32_t a0, int32_t b0, int32_t a1, int32_t b1) {
    uint64_t sum = static_cast<uint64_t>(static_cast<int64_t>(a0) * b0) +
                   static_cast<uint64_t>(static_cast<int64_t>(a1) * b1);
    return static_cast<int32_t>(static_cast<int64_t>(sum) >> 16);
}

inline int32_t FixProductSum3(int32_t a0, int32_t b0, int32_t a1, int32_t b1, int32_t a2, int32_t b2) {
    uint64_t sum = static_cast<uint64_t>(static_cast<int64_t>(a0) * b0) +
                   static_cast<uint64_t>(static_cast<int64_t>(a1) * b1) +
                   static_cast<uint64_t>(static_cast<int64_t>(a2) * b2);
    return static_cast<int32_t>(static_cast<int64_t>(sum) >> 16);
}

// -(a x b >> 16): the negation comes after the shift.
inline int32_t FixNegProduct(int32_t a, int32_t b) {
    return static_cast<int32_t>(-((static_cast<int64_t>(a) * b) >> 16));
}

// Wrapping 32-bit addition and subtraction.
inline int32_t WrapAdd(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

inline int32_t WrapSub(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
