// One wheel's step as the car runs it twenty times per 10 ms: a driven,
// slipping wheel rolling over flat ground, and a braked wheel standing on a
// slope.
#include <benchmark/benchmark.h>

#include "../tests/car/wheel_fixture.h"

namespace {

void BM_WheelStepRolling(benchmark::State& state) {
    wheelfx::Prepare();
    wheelfx::QuarterCar q;
    q.holdVelocity = true;
    q.position.z = -0.085f;
    q.velocity = Vec3f{0.0f, 20.0f, 0.0f};
    q.forceSpin = true;
    q.spin = 1.1f * 20.0f / q.axle.tyreRadius;
    q.Run(1.0f);
    for (auto _ : state) q.SubStep(wheelfx::kSubStep);
    benchmark::DoNotOptimize(q.wheel.bodyForce);
}
BENCHMARK(BM_WheelStepRolling);

void BM_WheelStepBrakedOnSlope(benchmark::State& state) {
    wheelfx::Prepare();
    wheelfx::QuarterCar q;
    q.slope = 0.2f;
    q.brakeTorque = 3000.0f;
    q.Run(1.0f);
    for (auto _ : state) q.SubStep(wheelfx::kSubStep);
    benchmark::DoNotOptimize(q.wheel.bodyForce);
}
BENCHMARK(BM_WheelStepBrakedOnSlope);

}  // namespace
