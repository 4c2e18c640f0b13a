// A peer's car movement records into a remote car of the generated data on
// the empty world's flat ground, as the car state packets deliver them and
// as a multiplayer replay's position packets play them. The input is a
// series of 69-byte chunks: byte 0 picks the way (bit 0 a replay's position
// packet, at a sync point when bit 1 is set too; else a record as many
// steps old as bits 1-7 say), the other 68 bytes are the record. A record
// out of the world's limits changes nothing, the odometer only counts up,
// and nothing overflows (the sanitizers stop on that).
#include <unistd.h>

#include <cstring>
#include <memory>

#include "base/fixmath.h"
#include "car/car.h"
#include "car/carcatalogue.h"
#include "car/services.h"
#include "car/tyre_curve.h"
#include "car/vehicleclass.h"
#include "fuzz_common.h"
#include "race/mpreplay.h"
#include "race/replayfile.h"
#include "race/session.h"
#include "world/empty_world.h"
#include "world/world.h"

namespace {

constexpr int kChunk = 1 + static_cast<int>(sizeof(CarMovementRecord));
constexpr uint8_t kPlayerId = 5;

RaceSession* g_race = nullptr;

// A fresh remote car in the race's first slot, at rest on the ground.
Car* NewCar() {
    static bool prepared = false;
    if (!prepared) {
        BuildSinCosTables();
        BuildAxisCurves();
        InitVehicleClasses();
        InitGripTable();
        prepared = true;
    }
    char here[4096];
    if (!getcwd(here, sizeof here) || chdir(VKR_DATA_ROOT) != 0) std::abort();
    Car* car = CreateCarFromFile("CTU");
    if (chdir(here) != 0 || !car) std::abort();
    car->PlaceOnTrack(0.0f, 0, 0);
    car->MakeRemote();
    car->stepCounter = car->lastRecordStep = 200;
    return car;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 64 * kChunk) return 0;
    if (!g_race) g_race = new RaceSession;
    g_race->FreePlayerObjects();
    g_race->Reset();
    CurrentRace = g_race;
    CurrentWorld = nullptr;
    EmptyWorld.loaded = true;
    PlayerDesc d{};
    d.playerId = kPlayerId;
    d.kind = PLAYER_REMOTE;
    PlayerSlot* slot = g_race->AddPlayer(d);
    if (!slot) std::abort();
    slot->car = NewCar();
    Car* car = slot->car;
    static ReplayStep step;
    for (size_t at = 0; at + kChunk <= size; at += kChunk) {
        const uint8_t way = data[at];
        CarMovementRecord record;
        std::memcpy(record.bytes, data + at + 1, sizeof record.bytes);
        const FixVec before = car->referencePosition;
        const int32_t received = car->lastRecordStep;
        const int64_t odometer = car->odometer;
        const bool inLimits = MovementRecordInLimits(&record);
        if (way & 1) {
            record.bytes[2] = kPlayerId;
            step.count = 1;
            step.packets[0].kind = MPR_POSITION;
            step.packets[0].arg = 1;
            step.packets[0].length = MPR_POSITION_BYTES;
            std::memcpy(step.packets[0].bytes, record.bytes, MPR_POSITION_BYTES);
            MprPlayback = MprPlaybackState{};
            MprApplyCarStates(&step, (way & 2) ? 0 : 1);
        } else {
            car->StepRemote(&record, car->stepCounter - (way >> 1));
        }
        if (!inLimits) {
            fuzz::Require(car->lastRecordStep == received);
            fuzz::Require(car->referencePosition.x == before.x && car->referencePosition.y == before.y &&
                          car->referencePosition.z == before.z);
        }
        car->PostStep();
        ++car->stepCounter;
        fuzz::Require(car->odometer >= odometer);
    }
    EmptyWorld.loaded = false;
    return 0;
}
