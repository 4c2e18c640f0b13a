#pragma once
// Cars built from the generated default data: the test moves into the data
// root while it builds one, and can copy a car's files into its own folder
// to build it from altered car data.
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "car/car.h"
#include "car/carcatalogue.h"
#include "car/impacts.h"
#include "car/vehicleclass.h"
#include "car/worldstep.h"
#include "devices/controls.h"
#include "race/gameview.h"
#include "race/session.h"
#include "support/datalinks.h"
#include "support/testutil.h"

namespace carfx {

inline void Prepare() {
    BuildAxisCurves();  // the tyre's friction curves
    InitVehicleClasses();
    InitGripTable();
}

// Runs in a folder that sees the generated data until it goes: the
// process's own folder with the data linked in (support/datalinks.h), so
// that what a test writes there (the path side data a view saves when it
// leaves, replays, lap data) is its own and never the generated data other
// tests read at the same time.
class InDataRoot {
public:
    InDataRoot() {
        char here[4096];
        home_ = getcwd(here, sizeof here) ? here : ".";
        ok_ = chdir(LinkedFolder().c_str()) == 0;
    }
    ~InDataRoot() {
        if (chdir(home_.c_str()) != 0) return;
    }
    bool ok() const { return ok_; }

private:
    // Made at the first use below the folder the process works in, and
    // again should a test's folder that held it have gone.
    static const std::string& LinkedFolder() {
        static std::string folder;
        namespace fs = std::filesystem;
        std::error_code ec;
        if (folder.empty() || !fs::exists(fs::path(folder) / "data", ec)) {
            folder = fs::absolute("data_root_" + std::to_string(getpid()), ec).string();
            fs::create_directories(folder, ec);
            char here[4096];
            const std::string back = getcwd(here, sizeof here) ? here : ".";
            if (chdir(folder.c_str()) == 0) {
                testutil::LinkGeneratedData(testutil::DataRoot());
                if (chdir(back.c_str()) != 0) folder.clear();
            }
        }
        return folder;
    }

    std::string home_;
    bool ok_ = false;
};

// A catalogue car built from the generated data (null when it fails).
inline Car* LoadCar(const char* code) {
    Prepare();
    InDataRoot root;
    if (!root.ok()) return nullptr;
    return CreateCarFromFile(code);
}

// A race object of the test's own, current while it lives, whose slots
// hold cars the test owns (taken out of the slots before it goes).
class RaceSlots {
public:
    RaceSlots() : race_(new RaceSession) {
        race_->Reset();
        CurrentRace = race_.get();
    }
    ~RaceSlots() {
        for (PlayerSlot& p : race_->players) p.car = nullptr;
        if (CurrentRace == race_.get()) CurrentRace = nullptr;
        GameViewFlags.raceRunning = false;
    }
    RaceSlots(const RaceSlots&) = delete;
    RaceSlots& operator=(const RaceSlots&) = delete;

    void Put(int slot, Car* car, uint8_t playerId, uint8_t kind = PLAYER_LOCAL) {
        PlayerSlot& p = race_->players[slot];
        p.car = car;
        p.desc.playerId = playerId;
        p.desc.kind = kind;
        if (race_->playerCount <= slot) race_->playerCount = slot + 1;
    }
    RaceSession* operator->() { return race_.get(); }

private:
    std::unique_ptr<RaceSession> race_;
};

// The world physics step over the test's own list of bodies (outside a
// race), the active list while it lives.
struct Scene {
    PhysicsObjectList list{};
    Scene() {
        CurrentRace = nullptr;
        ClearImpactTables();
        SetActivePhysicsList(&list);
    }
    ~Scene() { ClearActivePhysicsList(); }
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;
    void Step(int n = 1) {
        for (int i = 0; i < n; ++i) WorldPhysicsStep(&list, 0);
    }
};

// Starts the engine with the automatic clutch on, in first gear.
inline void StartInFirstGear(Car* car) {
    car->ApplyPlayerAids(1u << 9);  // the automatic clutch
    car->inputs[INPUT_IGNITION] = 1;
    car->UpdateStarter();
    car->inputs[INPUT_IGNITION] = 0;
    car->UpdateStarter();
    car->gear = car->selectedGear = 2;
}

inline std::string DataFile(const char* relative) {
    return std::string(testutil::DataRoot()) + "/" + relative;
}

}  // namespace carfx
