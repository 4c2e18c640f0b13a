#include "world/fixcubic.h"

namespace {

int32_t Wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

int64_t Mul16(int64_t a, int64_t b) { return (a * b) >> 16; }

}  // namespace

void FixCubic::SetHermite(FixCubic* cubic, int32_t p0, int32_t p1, int32_t t0, int32_t t1) {
    const int64_t P0 = p0, P1 = p1, T0 = t0, T1 = t1;
    cubic->a = Wrap(T0 + 2 * (P0 - P1) + T1);
    cubic->b = Wrap(3 * (P1 - P0) - 2 * T0 - T1);
    cubic->c = t0;
    cubic->d = p0;
}

void FixCubic::SetLinear(FixCubic* cubic, int32_t p0, int32_t p1) {
    cubic->a = 0;
    cubic->b = 0;
    cubic->c = Wrap(int64_t(p1) - p0);
    cubic->d = p0;
}

int32_t FixCubic::Value(int32_t u) const {
    const int64_t u2 = Mul16(u, u);
    const int64_t u3 = Mul16(Wrap(u2), u);
    return Wrap(int64_t(d) + Mul16(c, u) + Mul16(b, Wrap(u2)) + Mul16(a, Wrap(u3)));
}

int32_t FixCubic::Slope(int32_t u) const {
    const int64_t u2 = Mul16(u, u);
    return Wrap(Mul16(3 * int64_t(a), Wrap(u2)) + Mul16(2 * int64_t(b), u) + int64_t(c));
}
