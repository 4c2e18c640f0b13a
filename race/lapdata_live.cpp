// The lap data output of a race: arming the viewed car, starting and
// stopping at the lap line, one record a step.
#include "race/lapdata_live.h"

#include <cstdio>
#include <cstring>

#include "base/colour.h"
#include "base/language.h"
#include "base/services.h"
#include "base/text.h"
#include "base/version.h"
#include "car/car.h"
#include "car/services.h"
#include "race/gameview.h"
#include "race/session.h"
#include "world/world.h"

namespace {

// Live output writes every step: 10 ms a record.
constexpr uint8_t kLiveRecordMs = 10;
constexpr int kMessageBytes = 128;

// The one file written at a time and the car it belongs to.
struct LiveLapData {
    LapDataOutput output;
    Car* car = nullptr;
};
LiveLapData Live;

void Info(const char* text) { Msg(text, InterfacePalette[PAL_INFO]); }
void Refuse(const char* text) { Msg(text, InterfacePalette[PAL_ERROR]); }

}  // namespace

void FillLapDataHeader(const RaceSession& race, const PlayerSlot& slot, uint8_t msPerRecord,
                       LapDataHeader* h) {
    *h = LapDataHeader{};
    h->two = 2;
    h->msPerRecord = msPerRecord;
    h->headerSize = LAP_DATA_HEADER_BYTES;
    h->recordSize = LAP_DATA_RECORD_BYTES;
    h->wheelBlockSize = sizeof(LapWheelBlock);
    h->carBlockSize = sizeof(LapCarBlock);
    const World* w = CurrentWorld;
    if (w) {
        std::memcpy(h->trackCode, w->shortName, 2);
        if (w->configuration >= 1 && w->configuration <= w->configurationCount)
            SafeCopy(h->configurationName, w->configurations[w->configuration - 1].name,
                     int(sizeof h->configurationName));
        h->checkpointCount = uint8_t(w->GetCheckpointCount());
    }
    StripColours(h->playerName, slot.desc.name, int(sizeof h->playerName) - 1, 0);
    SafeCopy(h->carName, slot.carInfo.carName, int(sizeof h->carName));
    SafeCopy(h->trackName, race.trackName, int(sizeof h->trackName));
    std::memcpy(
        h->version, ProgramVersionText,
        sizeof ProgramVersionText < sizeof h->version ? sizeof ProgramVersionText : sizeof h->version);
    const Car* car = slot.car;
    h->wheelCount = LAP_DATA_WHEELS;
    if (!car) return;
    if (car->wheelCount < LAP_DATA_WHEELS) h->wheelCount = uint8_t(car->wheelCount < 0 ? 0 : car->wheelCount);
    h->mass = car->mass;
    h->finalDrive = car->finalDrive;
    // Gear indexes 0 and 1 are reverse and neutral.
    const int forward = int(car->gearCount) > 2 ? int(car->gearCount) - 2 : 0;
    h->forwardGears = uint8_t(forward);
    for (int g = 0; g < forward && g < 7 && g + 2 < CAR_GEARS; ++g) h->gearRatios[g] = car->gearRatios[g + 2];
}

void FillLapDataRecord(const Car& car, LapDataRecord* r) {
    *r = LapDataRecord{};
    r->car.gear = uint8_t(car.gear);
    r->car.speed = car.speed;
    r->car.distance = car.lapDistance;
    r->car.engineSpeed = car.engine.engineSpeed;
    r->car.centreOfMass[0] = car.referencePosition.x;
    r->car.centreOfMass[1] = car.referencePosition.y;
    r->car.centreOfMass[2] = car.referencePosition.z;
    for (int a = 0; a < 3; ++a) {
        r->car.axes[a] = LapAxisValue(car.orientation.m[a][0]);
        r->car.axes[3 + a] = LapAxisValue(car.orientation.m[a][1]);
    }
}

void RequestLapData(const char* name) {
    Car* car = GameViewFlags.exists ? GameViewFlags.viewedCar : nullptr;
    if (!car) {
        Refuse("no cars in race");
        return;
    }
    char message[kMessageBytes];
    const bool armed = Live.output.Request(name, message, sizeof message);
    Info(message);
    if (armed)
        car->lapDataState = LAP_DATA_ARMED;
    else if (!Live.output.IsActive() && car->lapDataState == LAP_DATA_ARMED)
        car->lapDataState = LAP_DATA_OFF;
}

bool IsLapDataActive() { return Live.output.IsActive(); }

int StartLapData(Car* car) {
    if (!car) return 0;
    if (Live.output.IsActive()) {
        Refuse(Tx(TX_3a_alrdyout));
        return 0;
    }
    int index = -1;
    const PlayerSlot* slot = CurrentRace ? CurrentRace->PlayerByCar(car, &index) : nullptr;
    if (!slot) {
        Refuse("Output : Could not find car's driver");
        return 0;
    }
    LapDataHeader h;
    FillLapDataHeader(*CurrentRace, *slot, kLiveRecordMs, &h);
    if (const char* why = Live.output.Start(nullptr, h)) {
        Refuse(why);
        return 0;
    }
    Live.car = car;
    Info(Tx(TX_3d_outstart));
    return 1;
}

void WriteLapDataStep(Car* car) {
    if (!car || car != Live.car || !Live.output.IsActive()) return;
    LapDataRecord r;
    FillLapDataRecord(*car, &r);
    Live.output.WriteStep(r);
}

void StopLapData(Car* car) {
    if (!car) return;
    if (car->lapDataState != LAP_DATA_WRITING || car != Live.car) {
        car->lapDataState = LAP_DATA_OFF;
        return;
    }
    car->lapDataState = LAP_DATA_OFF;
    Live.car = nullptr;
    uint32_t timing[4];
    for (int i = 0; i < 4; ++i) timing[i] = uint32_t(car->splitTimes[i]);
    const uint8_t state = CurrentRace && CurrentRace->hotLapTiming ? uint8_t(CurrentRace->currentLapState)
                                                                   : 0;
    Live.output.Stop(state, timing);
    Live.output.name[0] = 0;
    Info(Tx(TX_3d_outfinis));
}
