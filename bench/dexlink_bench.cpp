// Dexlink: ping round trips of our own client through the server of this
// process over TCP and UDP on 127.0.0.1 (each trip one poll of the server,
// as one frame of the program makes), and the periodic car reports of a
// race of 40 cars to 8 programs at every fourth step.
//   round_trips_per_s  pings answered per second
//   per_report_step    the work of one reporting step (8 programs, 40 cars)
//   per_car_report     the same per car and program
// Run vkr_bench from the build folder, which holds the generated "data".
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "base/checksum.h"
#include "dexlink_client.h"
#include "race/services.h"
#include "remote/dexlink.h"
#include "shell/mainloop.h"
#include "tests/race/airace_harness.h"

namespace {

constexpr int kPrograms = 8;
constexpr int kCars = 40;
constexpr uint32_t kReportSteps = 4;

// The server on a port the system chooses.
bool OpenServer(uint16_t* port) {
    Dexlink::ResetForTests();
    ResetFloodHistory();
    if (Dexlink::Init("0") != 1) return false;
    *port = Dexlink::State.bound.port;
    return true;
}

// Frames of the server until the client's ping of reqI is answered.
bool RoundTrip(dlc::Client& c, uint8_t reqI) {
    if (!c.SendRaw(dlc::TinyPacket(dlc::TINY_PING, reqI))) return false;
    for (int frame = 0; frame < 100000; ++frame) {
        Dexlink::Poll();
        Dexlink::FlushTcp();
        c.Pump(0);
        for (size_t i = 0; i < c.inbox.size(); ++i)
            if (c.inbox[i].Type() == dlc::DLP_TINY && c.inbox[i].ReqI() == reqI) {
                c.inbox.clear();
                return true;
            }
    }
    return false;
}

void BM_DexlinkPing(benchmark::State& state) {
    const bool udp = state.range(0) != 0;
    uint16_t port = 0;
    if (!OpenServer(&port)) {
        state.SkipWithError("the server did not open");
        return;
    }
    dlc::Client c;
    if (!(udp ? c.OpenUdp(port) : c.ConnectTcp(port))) {
        state.SkipWithError("no connection");
        return;
    }
    dlc::Init init;
    init.reqI = 1;
    c.SendInit(init);
    for (int frame = 0; frame < 100000 && c.inbox.empty(); ++frame) {
        Dexlink::Poll();
        Dexlink::FlushTcp();
        c.Pump(0);
    }
    c.inbox.clear();
    uint8_t reqI = 1;
    int64_t trips = 0;
    for (auto _ : state) {
        if (!RoundTrip(c, reqI)) {
            state.SkipWithError("a ping was not answered");
            break;
        }
        reqI = uint8_t(reqI % 250 + 1);
        ++trips;
    }
    state.counters["round_trips_per_s"] = benchmark::Counter(double(trips), benchmark::Counter::kIsRate);
    Dexlink::ResetForTests();
}
BENCHMARK(BM_DexlinkPing)->Arg(0)->Arg(1)->ArgName("udp")->UseRealTime();

void BM_DexlinkCarReports(benchmark::State& state) {
    airace::Setup setup;
    setup.cars = kCars;
    setup.frameMs = 10;
    auto race = std::make_unique<airace::AIRace>(VKR_DATA_ROOT, setup);
    if (race->Fault()) {
        state.SkipWithError(race->Fault());
        return;
    }
    race->RunToGreen();
    uint16_t port = 0;
    if (!OpenServer(&port)) {
        state.SkipWithError("the server did not open");
        return;
    }
    // Eight programs that take their car reports by UDP every fourth step.
    std::vector<std::unique_ptr<dlc::Client>> programs;
    std::vector<std::unique_ptr<dlc::UdpListener>> listeners;
    for (int i = 0; i < kPrograms; ++i) {
        listeners.push_back(std::make_unique<dlc::UdpListener>());
        programs.push_back(std::make_unique<dlc::Client>());
        dlc::Init init;
        init.name = "p" + std::to_string(i);
        init.flags = dlc::DLF_MCI | dlc::DLF_NLP;
        init.intervalMs = kReportSteps * 10;
        init.udpPort = listeners.back()->Port();
        if (!programs.back()->ConnectTcp(port) || !programs.back()->SendInit(init)) {
            state.SkipWithError("a program did not connect");
            return;
        }
    }
    for (int frame = 0; frame < 100000; ++frame) {
        Dexlink::Poll();
        int ready = 0;
        for (const Dexlink::Conn& c : Dexlink::State.slots) ready += c.state == Dexlink::DLC_TCP_READY;
        if (ready == kPrograms) break;
    }
    RaceSession* r = race->Race();
    r->stepCounter -= r->stepCounter % kReportSteps;  // every step below reports
    std::vector<uint8_t> drain;
    int64_t steps = 0;
    for (auto _ : state) {
        r->stepCounter += kReportSteps;
        Dexlink::StepUpdate();
        ++steps;
        if (steps % 64 == 0) {
            state.PauseTiming();
            for (auto& l : listeners)
                while (l->Receive(&drain, 0)) {}
            state.ResumeTiming();
        }
    }
    // Seconds per item: the counters print as time ("138us").
    state.counters["per_report_step"] =
        benchmark::Counter(double(steps), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["per_car_report"] = benchmark::Counter(double(steps) * kCars * kPrograms,
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    Dexlink::ResetForTests();
}
BENCHMARK(BM_DexlinkCarReports)->UseRealTime();

}  // namespace
