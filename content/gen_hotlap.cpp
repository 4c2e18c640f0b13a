// The default hot-lap replay: one lap of the default track driven by the
// local player's car in a hot-lap session, under a scripted steering and
// speed law along the lap path fed in as the player's controller, recorded
// through the game view and saved as data/spr/<HOT_LAP_REPLAY_NAME>.spr.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/checksum.h"
#include "base/fixmath.h"
#include "base/options.h"
#include "base/services.h"
#include "car/car.h"
#include "car/carcatalogue.h"
#include "car/tyre_curve.h"
#include "car/vehicleclass.h"
#include "content/generators.h"
#include "devices/controls.h"
#include "net/flow.h"
#include "net/session.h"
#include "race/gameview.h"
#include "race/hotlap.h"
#include "race/replayfile.h"
#include "race/scripted_driver.h"
#include "race/session.h"
#include "race/spreplay.h"
#include "shell/mainloop.h"
#include "world/path.h"
#include "world/windmesh.h"
#include "world/world.h"

namespace content {
namespace {

// The lap's driver: it aims at the path node 12 m and a quarter of a
// second ahead, takes each bend of the path's centre line (not a racing
// line) at 0.8 g sideways, inside the grip of the road tyres with a margin
// for its rough line, brakes for the next at 0.6 g, and goes up and down
// through every gear the car has.
ScriptedDriverSettings LapDriver() {
    ScriptedDriverSettings s;
    s.aimDistance = 12.0f;
    s.aimTime = 0.25f;
    s.steerGain = 2.0f;
    s.cornerAcceleration = 8.0f;
    s.brakeDeceleration = 6.0f;
    s.topSpeed = 60.0f;
    s.planAhead = 0.5f;
    s.topGear = CAR_GEARS - 1;
    return s;
}
// Gear index of first gear (0 reverse, 1 neutral), and the steps a shift
// button is held and then left before it is pressed again.
constexpr int kFirstGear = 2;
constexpr int kShiftPressSteps = 3;
// One lap from the grid and the timed lap behind it fit well inside this.
constexpr int kMostSteps = 100 * 60 * 15;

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
    ResetLocalSession();
    SteeringInputMode = 1;
    // A fixed seed: the same lap on every run.
    SetRaceRandomSeed(0x00010001u);
    PlayerDesc d{};
    std::strcpy(d.name, "Velkor");
    d.playerId = 1;
    d.kind = PLAYER_LOCAL;
    // Written in the replay's player record: its playback sets the same aids.
    d.flags = HOT_LAP_PLAYER_FLAGS;
    d.racePlan[RACE_PLAN_START_FUEL] = 40;
    PlayerSlot* slot = race->AddPlayer(d);
    std::strncpy(slot->carInfo.carName, CarName(0), sizeof slot->carInfo.carName - 1);
    // The track's path side data stay as the track generator wrote them.
    const int32_t updatePath = Options.updatePath;
    Options.updatePath = 0;
    GameMode = GAME_LIVE;
    GameView* view = GameView::Create(nullptr, GAME_VIEW_NORMAL, 0);
    ok = view && slot->car;
    // The controller's shift buttons of the default controls.
    SetDefaultControls();
    ScriptedDriver driver;
    driver.car = slot->car;
    driver.settings = LapDriver();
    driver.Plan(world->lapPath);
    for (int step = 0; ok && CurrentGameView && step < kMostSteps && race->bestHotLapNumber == 0; ++step) {
        const bool go = world->startPhase >= 4 && race->RaceTime() > 0;
        driver.Think(world->lapPath, go);
        // The car stands in neutral on the grid: first gear goes in through
        // the recorded shift control while the lights count down.
        if (!go && slot->car && slot->car->selectedGear < kFirstGear)
            driver.shiftUp = (step / kShiftPressSteps) % 2 == 0;
        driver.ToController();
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
    Options.updatePath = updatePath;
    return ok;
}

}  // namespace content
