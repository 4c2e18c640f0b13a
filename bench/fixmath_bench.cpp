#include <benchmark/benchmark.h>

#include <cstdint>

#include "base/fixmath.h"
#include "base/floatmath.h"

namespace {

void EnsureTables() {
    static bool built = false;
    if (!built) {
        BuildSinCosTables();
        InitIdentityTransform();
        built = true;
    }
}

void BM_FixMatMultiply(benchmark::State& state) {
    EnsureTables();
    FixMat a, b, out;
    FixMat::RotationZXY(&a, 1234, 5678, 9012);
    FixMat::RotationZXY(&b, 40000, 300, 65000);
    for (auto _ : state) {
        benchmark::DoNotOptimize(&a);
        FixMat::Multiply(&a, &b, &out);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_FixMatMultiply);

void BM_FixTransformApply(benchmark::State& state) {
    EnsureTables();
    FixTransform tr;
    FixMat m;
    FixMat::RotationZXY(&m, 1234, 5678, 9012);
    FixVec t{100 * 65536, -50 * 65536, 3 * 65536};
    FixTransform::Set(&tr, &m, &t);
    FixVec p{65536, 2 * 65536, -65536}, out;
    for (auto _ : state) {
        benchmark::DoNotOptimize(&p);
        FixTransform::Apply(&tr, &p, &out);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_FixTransformApply);

void BM_FixRotationZXY(benchmark::State& state) {
    EnsureTables();
    FixMat out;
    uint32_t a = 0;
    for (auto _ : state) {
        a += 977;
        FixMat::RotationZXY(&out, a, a * 3, a * 7);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_FixRotationZXY);

void BM_FixRotationXY(benchmark::State& state) {
    EnsureTables();
    FixMat out;
    uint32_t a = 0;
    for (auto _ : state) {
        a += 977;
        FixMat::RotationXY(&out, a, a * 5);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_FixRotationXY);

void BM_Mat3fFromEuler(benchmark::State& state) {
    Mat3f out;
    float a = 0.0f;
    for (auto _ : state) {
        a += 0.001f;
        Mat3f::FromEuler(&out, a, a * 0.5f, a * 0.25f);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_Mat3fFromEuler);

void BM_BuildSinCosTables(benchmark::State& state) {
    for (auto _ : state) {
        BuildSinCosTables();
        benchmark::DoNotOptimize(SinTable[12345]);
    }
}
BENCHMARK(BM_BuildSinCosTables)->Unit(benchmark::kMillisecond);

}  // namespace
