// The default hot-lap replay: one lap of the default track driven by the
// local player's car in a hot-lap session, under a scripted steering and
// speed law along the lap path fed in as the player's controller, recorded
// through the game view and saved as data/spr/<HOT_LAP_REPLAY_NAME>.spr.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/checksum.h"
#include "base/fixmath.h"
#include "base/services.h"
#include "car/car.h"
#include "car/carcatalogue.h"
#include "car/tyre_curve.h"
#include "car/vehicleclass.h"
#include "content/generators.h"
#include "devices/controls.h"
#include "net/flow.h"
#include "net/session_standin.h"
#include "race/gameview.h"
#include "race/hotlap.h"
#include "race/net_standin.h"
#include "race/replayfile.h"
#include "race/session.h"
#include "race/spreplay.h"
#include "shell/mainloop.h"
#include "world/path.h"
#include "world/windmesh.h"
#include "world/world.h"

namespace content {
namespace {

constexpr float kFix = 65536.0f;
// The law aims at the first path node this far ahead (m).
constexpr float kAimDistance = 12.0f;
// Steering per radian of heading error to the aim point.
constexpr float kSteerGain = 2.0f;
// Held speed band (m/s): a second-gear pace that takes every bend of the
// track inside the grip of the road tyres.
constexpr float kSpeedLow = 11.0f, kSpeedHigh = 14.0f;
constexpr float kThrottle = 0.8f, kBrake = 0.3f;
// One lap from the grid and the timed lap behind it fit well inside this.
constexpr int kMostSteps = 100 * 60 * 15;

// The controller law: steer for the path node kAimDistance ahead, hold
// the speed band.
struct PathLaw {
    int node = -1;
    float steer = 0.0f, throttle = 0.0f, brake = 0.0f;

    void Think(const Car* car, const TrackPath* path, bool go) {
        steer = throttle = 0.0f;
        brake = go ? 0.0f : 1.0f;
        if (!go) return;
        const int n = path->mainCount;
        const float x = car->referencePosition.x / kFix, y = car->referencePosition.y / kFix;
        auto dist2 = [&](int i) {
            const PathNode& p = path->mainNodes[i];
            const float dx = p.x / kFix - x, dy = p.y / kFix - y;
            return dx * dx + dy * dy;
        };
        if (node < 0) {
            node = 0;
            for (int i = 1; i < n; ++i)
                if (dist2(i) < dist2(node)) node = i;
        }
        for (int k = 0; k < 8 && dist2((node + 1) % n) < dist2(node); ++k) node = (node + 1) % n;
        int aim = node;
        for (int k = 0; k < n && dist2(aim) < kAimDistance * kAimDistance; ++k) aim = (aim + 1) % n;
        const PathNode& t = path->mainNodes[aim];
        const float dx = t.x / kFix - x, dy = t.y / kFix - y;
        const float fx = car->orientation.m[0][1], fy = car->orientation.m[1][1];
        const float angle = std::atan2(fx * dy - fy * dx, fx * dx + fy * dy);
        steer = std::fmax(-1.0f, std::fmin(1.0f, -angle * kSteerGain));
        if (car->speed < kSpeedLow)
            throttle = kThrottle;
        else if (car->speed > kSpeedHigh)
            brake = kBrake;
    }
    // Fed in as the controller, as a player's would be.
    void ToController() const {
        ControllerList.steer = steer;
        ControllerList.throttle = throttle > 0.0f ? 0.05f + 0.9f * throttle : 0.0f;
        ControllerList.brake = brake > 0.0f ? 0.05f + 0.9f * brake : 0.0f;
        ControllerList.clutch = 0.0f;
        ControllerList.handbrake = 0.0f;
    }
};

}  // namespace

bool WriteHotLapContent() {
    // The tables the program's start-up builds.
    InitCrcTable();
    BuildSinCosTables();
    InitIdentityTransform();
    BuildAxisCurves();
    InitVehicleClasses();
    InitGripTable();
    const int32_t graphics = GraphicsEnabled;
    GraphicsEnabled = 0;
    World* world = new World();
    bool ok = world->OpenWorldFile(HOT_LAP_TRACK, HOT_LAP_TRACK_CODE, 1, HOT_LAP_CONFIGURATION, 0, 0) == 1;
    for (int i = 0; ok && i < 100000 && !world->LoadStep(); ++i) {}
    if (!ok || !world->lapPath) {
        std::fprintf(stderr, "hot lap: the default track cannot be opened\n");
        delete world;
        GraphicsEnabled = graphics;
        return false;
    }
    CurrentWorld = world;
    RaceSession* race = new RaceSession;
    race->Reset();
    CurrentRace = race;
    race->hotLapMode = 1;
    race->laps = 0;
    std::strncpy(race->trackName, HOT_LAP_TRACK, sizeof race->trackName - 1);
    ResetRaceNetStandIn();
    ResetSessionStandIn();
    PacketFlow::Reset();
    ClearOutgoingBundle();
    NetTime = 0;
    ProgramTimeMs = StepClockBaseMs = 0;
    SimSpeedFactor = 1.0f;
    SteeringInputMode = 1;
    // A fixed seed: the same lap on every run.
    SharedRandom = 1;
    SecondSharedRandom = 1;
    PlayerDesc d{};
    std::strcpy(d.name, "Velkor");
    d.playerId = 1;
    d.kind = PLAYER_LOCAL;
    d.racePlan[RACE_PLAN_START_FUEL] = 40;
    PlayerSlot* slot = race->AddPlayer(d);
    std::strncpy(slot->carInfo.carName, CarName(0), sizeof slot->carInfo.carName - 1);
    GameMode = GAME_LIVE;
    GameView* view = GameView::Create(nullptr, GAME_VIEW_NORMAL, 0);
    ok = view && slot->car;
    if (ok) PrepareHotLapCar(slot->car);
    PathLaw law;
    for (int step = 0; ok && CurrentGameView && step < kMostSteps && race->bestHotLapNumber == 0; ++step) {
        const bool go = world->startPhase >= 4 && race->RaceTime() > 0;
        law.Think(slot->car, world->lapPath, go);
        law.ToController();
        FrameTimeMs = 10;
        ScaledFrameTimeMs = 10;
        ProgramTimeMs += 10;
        CurrentGameView->Frame();
    }
    const uint32_t lap = race->bestHotLapNumber ? race->bestHotLapTimes[race->bestHotLapTimingCount - 1] : 0;
    if (CurrentGameView) {
        GameView::RequestLeave();
        CurrentGameView->Frame();
    }
    ok = ok && lap != 0;
    char saved[REPLAY_NAME_MAX + 1] = {};
    if (ok && SaveReplayAs(SPR_TEMP_PATH, "data\\spr", HOT_LAP_REPLAY_NAME, ".spr", true, saved)) ok = false;
    if (!ok) std::fprintf(stderr, "hot lap: no valid lap was recorded\n");
    race->FreePlayerObjects();
    CurrentRace = nullptr;
    delete race;
    CurrentWorld = nullptr;
    delete world;
    GameMode = 0;
    GraphicsEnabled = graphics;
    return ok;
}

}  // namespace content
