// A host without a driver of its own relaying the car positions of 8, 24
// and 47 guests, each sending 12 a second over UDP (at 47, the race's 40
// cars: seven guests only watch). The host runs in this process on its real
// sockets on 127.0.0.1 with a test clock that moves 10 ms a frame (a
// dedicated host's frame); the guests joined it through the join exchange
// (tests' own guest) and drive one remote car each. An iteration is one
// second of the host's time. Counters, of the host alone: its CPU time per
// frame, its share of one core (CPU time per second of its own time), the
// relay latency from a guest's send to another guest's receipt in host
// time, and the share of the deliveries owed (every entry to every other
// guest) that were dropped. The synthetic guests run no simulation, so the
// host holds its sync checks back. Run from the build folder.
#include <benchmark/benchmark.h>
#include <time.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "base/checksum.h"
#include "base/fixmath.h"
#include "base/options.h"
#include "base/services.h"
#include "car/car.h"
#include "net/carstate.h"
#include "net/connections.h"
#include "net/hostjoin.h"
#include "net/flow.h"
#include "net/session.h"
#include "net/sessionstatus.h"
#include "platform/bytes.h"
#include "platform/clock.h"
#include "race/gameview.h"
#include "race/services.h"
#include "race/session.h"
#include "shell/mainloop.h"
#include "support/joinguest.h"
#include "support/testhost.h"
#include "world/world.h"

namespace {

constexpr uint32_t kFrameMs = testhost::kFrameMs;
constexpr int kFramesPerSecond = 100;
constexpr int kPositionsPerSecond = 12;
constexpr int kEntryBytes = 68;

uint64_t ThreadCpuNs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return uint64_t(t.tv_sec) * 1000000000ull + uint64_t(t.tv_nsec);
}

class RelayHost {
public:
    bool Start(int guests, uint16_t port, const char** why) {
        InitNetLock();
        BuildSinCosTables();
        GraphicsEnabled = 0;
        world_ = std::make_unique<World>();
        if (!world_->OpenWorldFile("velkorring", "VE", 1, 1, 0, 0))
            return Fail(why, "the default track did not open (run from the build folder)");
        while (!world_->LoadStep()) {
        }
        CurrentWorld = world_.get();
        race_ = std::make_unique<RaceSession>();
        race_->Reset();
        CurrentRace = race_.get();
        if (!host_.Start(port, MAX_CONNECTIONS, "Relay Host")) return Fail(why, "the host could not open its port");
        Session.syncChecksHeld = 1;
        for (int i = 0; i < guests; ++i) {
            auto g = std::make_unique<joinguest::Guest>([this] { Frame(); });
            // All come from one address: the flood window is not what is
            // measured here.
            ResetFloodHistory();
            char name[24];
            std::snprintf(name, sizeof name, "Relay%d", i + 1);
            if (!g->Connect(port) || !g->Join(name, name) || !g->RequestPositions(false))
                return Fail(why, "a guest did not join");
            guests_.push_back(std::move(g));
            for (int k = 0; k < 10; ++k) Frame();
        }
        if (SessionConnCount() != guests + 1) return Fail(why, "not every guest is in the session");
        // Each guest drives one remote car, up to the race's 40; the race
        // is under way.
        drivers_ = guests < MAX_CARS ? guests : MAX_CARS;
        for (int c = 1; c <= drivers_; ++c) {
            PlayerDesc d{};
            std::snprintf(d.name, sizeof d.name, "Relay%d", c);
            d.playerId = uint8_t(c);
            d.connectionId = uint8_t(c);
            PlayerSlot* s = race_->AddPlayer(d);
            if (!s) return Fail(why, "no player slot");
            s->car = new Car;
            s->car->remote = 1;
        }
        race_->stepCounter = 1000;
        GameMode = GAME_LIVE;
        return true;
    }

    void Stop() {
        guests_.clear();
        host_.Stop();
        if (race_) race_->FreePlayerObjects();
        CurrentRace = nullptr;
        CurrentWorld = nullptr;
    }

    // One host frame; its CPU time is counted.
    void Frame() {
        const uint64_t before = ThreadCpuNs();
        host_.Frame();
        hostNs_ += ThreadCpuNs() - before;
        ++frames_;
        ++frame_;
        for (auto& g : guests_) g->Drain();
    }

    // One second of the host's time: every guest sends its positions,
    // spread over the second, and reads what the host relays.
    void Second() {
        const int n = int(guests_.size());
        for (int f = 0; f < kFramesPerSecond; ++f) {
            for (int i = 0; i < drivers_; ++i) {
                // Guest i's sends fall on frames spread by its own phase.
                const int phase = (i * 37) % kFramesPerSecond;
                const int t = (f + phase) % kFramesPerSecond;
                if ((t * kPositionsPerSecond) / kFramesPerSecond == ((t + 1) * kPositionsPerSecond) / kFramesPerSecond)
                    continue;
                uint8_t e[kEntryBytes] = {};
                plat::StoreLe16(e, uint16_t(NetTime));
                e[2] = uint8_t(i + 1);
                plat::StoreLe32(e + 4, frame_);  // the frame it was sent at
                guests_[size_t(i)]->SendDatagram(e, kEntryBytes);
                ++sentEntries_;
            }
            Frame();
            for (int i = 0; i < n; ++i)
                for (const joinguest::Frame& d : guests_[size_t(i)]->Datagrams()) {
                    if (d.size() % kEntryBytes != 0) continue;
                    for (size_t at = 0; at < d.size(); at += kEntryBytes) {
                        ++received_;
                        latencyFrames_ += frame_ - plat::LoadLe32(d.data() + at + 4);
                    }
                }
        }
    }

    void ResetCounts() { hostNs_ = frames_ = sentEntries_ = received_ = latencyFrames_ = 0; }

    uint64_t hostNs_ = 0, frames_ = 0, sentEntries_ = 0, received_ = 0, latencyFrames_ = 0;
    int drivers_ = 0;
    size_t guests() const { return guests_.size(); }

private:
    static bool Fail(const char** why, const char* text) {
        *why = text;
        return false;
    }
    std::unique_ptr<World> world_;
    std::unique_ptr<RaceSession> race_;
    std::vector<std::unique_ptr<joinguest::Guest>> guests_;
    testhost::Host host_;
    uint32_t frame_ = 0;
};

uint16_t FreeLoopbackPort() {
    for (uint16_t port = 47000; port < 48000; ++port) {
        plat::SocketHandle t = plat::OpenTcpSocket(), u = plat::OpenUdpSocket();
        const bool free = t != plat::NO_SOCKET && u != plat::NO_SOCKET &&
                          plat::BindSocket(t, plat::NetAddress{plat::IPV4_LOOPBACK, port}) &&
                          plat::BindSocket(u, plat::NetAddress{plat::IPV4_LOOPBACK, port});
        plat::CloseSocket(t);
        plat::CloseSocket(u);
        if (free) return port;
    }
    return 0;
}

void BM_HostRelay(benchmark::State& state) {
    plat::SocketsStart();
    RelayHost host;
    const char* why = "";
    const uint16_t port = FreeLoopbackPort();
    if (port == 0 || !host.Start(int(state.range(0)), port, &why)) {
        state.SkipWithError(port == 0 ? "no free port" : why);
        host.Stop();
        return;
    }
    host.Second();  // the relay reaches its steady state
    host.ResetCounts();
    for (auto _ : state) host.Second();
    const double seconds = double(state.iterations());
    const double owed = double(host.sentEntries_) * double(host.guests() - 1);
    state.counters["host_us_per_frame"] = double(host.hostNs_) / 1000.0 / double(host.frames_);
    state.counters["cpu_share_pct"] = double(host.hostNs_) / 1e9 / seconds * 100.0;
    state.counters["latency_ms"] = host.received_ ? double(host.latencyFrames_) * kFrameMs / double(host.received_) : 0.0;
    state.counters["dropped_pct"] = owed > 0 ? (1.0 - double(host.received_) / owed) * 100.0 : 0.0;
    host.Stop();
}
BENCHMARK(BM_HostRelay)->Arg(8)->Arg(24)->Arg(47)->Unit(benchmark::kMillisecond);

}  // namespace
