// A computer driver's traffic handling per 10 ms step: the traffic scan over
// a full grid of cars (the cost per scan and per other car, with every car
// examined in every step, the worst case), the lane test over the longest
// pass horizon, and the obstacle scan.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "race/aidriver.h"
#include "race/aitraffic.h"
#include "tests/race/traffic_cars.h"
#include "world/path.h"

namespace {

constexpr int32_t kNodes = 400;
constexpr float kSpacing = trafficfix::kNodeSpacing;  // m

// An open straight road along +y, 14 m between its limits, and its line.
struct Road {
    TrackPath path;
    CarKnowledge line{};
    Road() {
        path.mainCount = kNodes;
        path.mainNodes = new PathNode[kNodes];
        for (int32_t i = 0; i < kNodes; ++i) {
            PathNode& n = path.mainNodes[i];
            n.y = int32_t(i * kSpacing * 65536.0f);
            n.direction = Vec3f{0.0f, 1.0f, 0.0f};
            n.leftLimit = -7.0f;
            n.rightLimit = 7.0f;
        }
        line.nodeCount = kNodes;
        line.nodes = static_cast<LineNode*>(std::calloc(kNodes, sizeof(LineNode)));
    }
    ~Road() { line.Clear(); }
};

// The own car at node 100 and range(0) others spread over the 20 nodes
// ahead and two lanes, all slower: every one is considered every step.
std::vector<TrafficCar> Field(int others) {
    std::vector<TrafficCar> cars{trafficfix::CarAt(100, 0.0f, 0.0f, 40.0f)};
    cars[0].own = 1;
    for (int i = 0; i < others; ++i)
        cars.push_back(trafficfix::CarAt(101 + (i % 19), 0.0f, (i & 1) ? 2.5f : -2.5f, 30.0f));
    return cars;
}

void BM_TrafficScan(benchmark::State& state) {
    Road road;
    AIDriver ai(2);
    ai.mainLine = road.line;
    ai.locator.node = 100;
    ai.state = AI_DRIVING;
    const std::vector<TrafficCar> cars = Field(int(state.range(0)));
    for (auto _ : state) {
        for (AICarRecord& r : ai.traffic.cars) r.recheckSteps = 0;
        ai.traffic.held = ai.traffic.laneBlocked = 0;
        ai.traffic.speedCap = AI_FREE_SPEED_CAP;
        TrafficScan(&ai, &road.path, cars[0], cars.data(), int32_t(cars.size()));
        benchmark::DoNotOptimize(ai.offset);
    }
    state.counters["per car"] = benchmark::Counter(double(state.iterations()) * double(state.range(0)),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    std::memset(static_cast<void*>(&ai.mainLine), 0, sizeof ai.mainLine);
}
BENCHMARK(BM_TrafficScan)->Arg(1)->Arg(11)->Arg(39);

void BM_LaneClearAhead12s(benchmark::State& state) {
    Road road;
    for (auto _ : state) {
        const int r = LaneClearAhead(&road.path, road.line, 50, 2.5f, 0.9f, 40.0f, 12.0f);
        benchmark::DoNotOptimize(r);
    }
    state.counters["nodes"] = 12.0 * 40.0 / kSpacing;
}
BENCHMARK(BM_LaneClearAhead12s);

void BM_ObstacleScan(benchmark::State& state) {
    Road road;
    AIDriver ai(2);
    ai.mainLine = road.line;
    ai.state = AI_IN_LAP;
    const std::vector<TrafficCar> cars = Field(39);
    for (auto _ : state) {
        ai.traffic.obstacleRecheckSteps = 0;
        ai.throttleTarget = 0.5f;
        BrakeForObstaclesAmong(&ai, kNodes, cars[0], cars.data(), int32_t(cars.size()));
        benchmark::DoNotOptimize(ai.traffic.obstacleBrakeLevel);
    }
    std::memset(static_cast<void*>(&ai.mainLine), 0, sizeof ai.mainLine);
}
BENCHMARK(BM_ObstacleScan);

}  // namespace
