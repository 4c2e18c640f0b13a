// The race's queries of a player's car over the car record, and the race's
// own per-car values that the car record does not keep: the car's place on
// the track path and its located flag (the path belongs to the world, which
// the car code cannot see).
#include "race/car_access.h"

#include "car/car.h"
#include "car/vehicleclass.h"
#include "world/pathlocator.h"

namespace {

// One entry per car in a race; twice the slots so that cars being replaced
// never run out of entries.
constexpr int kCarPathEntries = 80;

struct CarPathEntry {
    const Car* car = nullptr;
    PathLocator locator;
    uint8_t located = 0;
};

CarPathEntry CarPathTable[kCarPathEntries];
// Shared by cars beyond the table (never in a race of 40 slots).
CarPathEntry SpareCarPathEntry;

CarPathEntry* FindEntry(const Car* car) {
    for (CarPathEntry& e : CarPathTable)
        if (e.car == car) return &e;
    return nullptr;
}

CarPathEntry* EntryOf(const Car* car) {
    if (CarPathEntry* e = FindEntry(car)) return e;
    CarPathEntry* e = FindEntry(nullptr);
    if (!e) e = &SpareCarPathEntry;
    e->car = car;
    e->locator.Reset();
    e->located = 0;
    return e;
}

}  // namespace

PhysicsObject* CarBody(Car* car) { return car; }
FixVec CarPosition(const Car* car) { return car->referencePosition; }
Vec3f CarVelocity(const Car* car) { return car->velocity; }
Vec3f CarForward(const Car* car) {
    return Vec3f{car->orientation.m[0][1], car->orientation.m[1][1], car->orientation.m[2][1]};
}
PathLocator* CarLocator(Car* car) { return &EntryOf(car)->locator; }
void CarSetLocatedFlag(Car* car) { EntryOf(car)->located = 1; }
void CarClearLocatedFlag(Car* car) { EntryOf(car)->located = 0; }
bool CarLocatedFlag(const Car* car) {
    const CarPathEntry* e = FindEntry(car);
    return e && e->located;
}
bool CarIsLocal(const Car* car) { return car->remote == 0; }
bool CarAtRest(const Car* car) { return car->stopped != 0; }
float CarHalfWidth(const Car* car) { return car->halfWidth; }
const char* CarModelCode(const Car* car) { return car->code; }

void CarSetSlotLinks(Car* car, CarSetup* setup, ColourConfig* colours) {
    if (setup) car->setup = setup;
    if (colours) car->colours = colours;
}
CarSetup* CarSetupLink(const Car* car) { return car->setup; }
ColourConfig* CarColourLink(const Car* car) { return car->colours; }

float CarFuel(const Car* car) { return car->fuel; }
void CarSetFuel(Car* car, float litres) {
    car->fuel = litres;
    if (car->emptyMass > 0.0f) car->UpdateMassWithFuel();
}
float CarRefuelRate(const Car* car) {
    const VehicleClass* c = GetVehicleClass(car->vehicleClass);
    return c ? c->refuelRate : 0.0f;
}
void CarSetPitLimiterSpeed(Car* car, int kmh) {
    const bool usable = (car->carFlags & CARF_PIT_LIMITER) && kmh > 0 && kmh < 255;
    car->pitLimiterSpeed = usable ? static_cast<uint8_t>(kmh) : 0;
}
void CarRepair(Car* car, bool damage, int tyreChangeLevel) {
    const int level = tyreChangeLevel < 0 ? 0 : (tyreChangeLevel > 100 ? 100 : tyreChangeLevel);
    if (damage)
        car->Repair(level, 1);
    else
        car->FitWornTyres(level);
}
uint32_t CarPitWheelWork(const Car* car, bool service, int tyreChangeLevel, int newTyreAxles) {
    constexpr int32_t kSingleTrackClasses[2] = {4, 10};
    const bool singleTrack = car->vehicleClass == kSingleTrackClasses[0] ||
                             car->vehicleClass == kSingleTrackClasses[1];
    int level = tyreChangeLevel < 0 ? 0 : (tyreChangeLevel > 100 ? 100 : tyreChangeLevel);
    uint32_t bits = 0;
    for (int i = 0; car->wheels && i < car->wheelCount; ++i) {
        const CarWheel& w = car->wheels[i];
        const bool front = w.axleIndex == 1;
        int b;
        if (singleTrack)
            b = front ? 2 : 8;
        else
            b = (front ? 4 : 10) + (w.side > 0.0f ? 2 : 0);
        if (service && (w.suspensionDamage >= DAMAGE_DAMAGED || w.toeDamage || w.destroyed)) bits |= 1u << b;
        if (CarWheel::IsWorn(&w, level) || (newTyreAxles & (1 << (w.axleIndex & 1)))) bits |= 1u << (b + 1);
    }
    return bits;
}
void CarInstallSetup(Car* car, const CarSetup& setup, int tyreChangeLevel, uint16_t playerFlags) {
    if (!car || !car->setup) return;
    CarSetup next = setup;
    ClampSetup(next);
    int newTyres = 0;
    for (int a = 0; a < 2; ++a) {
        const uint8_t was = a ? car->setup->front.tyreType : car->setup->rear.tyreType;
        if ((a ? next.front.tyreType : next.rear.tyreType) != was) newTyres |= 1 << a;
    }
    *car->setup = next;
    car->ApplySetup(1);
    // The tyres of another type come off; the repair fits the new ones.
    for (int a = 0; a < 2; ++a)
        if (newTyres & (1 << a)) car->MarkAxleTyresWorn(a);
    CarRepair(car, true, tyreChangeLevel);
    car->ApplyPlayerAids(playerFlags);
    car->liveSetup = *car->setup;
}
int CarDamageEvents(const Car* car) { return car->dentCount; }
float CarRefuelTarget(const Car* car, int percent) {
    // A plan cannot ask for more than the tank holds.
    const int share = percent < 0 ? 0 : (percent > 100 ? 100 : percent);
    return car->tankCapacity * static_cast<float>(share) / 100.0f;
}
void CarPrepareForStart(Car* car) { car->PrepareForStart(); }

void CarDestroy(Car* car) {
    if (CarPathEntry* e = FindEntry(car)) e->car = nullptr;
    if (SpareCarPathEntry.car == car) SpareCarPathEntry.car = nullptr;
    delete car;
}

void CarPlaceOnTrack(Car* car, const FixVec& position, float heading) {
    car->SetPosition(position);
    car->PlaceOnTrack(heading, 0, 0);
    // On a world the car has settled on the ground below it; without one it
    // hangs its wheels' height above the place, not above z = 0.
    FixVec hung = position;
    hung.z = WorldExists() ? car->referencePosition.z : hung.z + car->referencePosition.z;
    car->SetPosition(hung);
    car->UpdateReferencePoint();
    // The view takes the car where it now stands.
    car->UpdateViewRamps(0.0f, 0, 0.0f);
}

// The path keeps no speeds of its own: every moving car is faster than its
// reference.
float CarPathReferenceSpeed(const Car*) { return 0.0f; }

int CarLapsCompleted(const Car* car) { return car->lapsCompleted; }
int CarNextSplit(const Car* car) { return static_cast<int>(car->nextSplit); }
void CarOnPathMarker(Car* car, int checkpoint) { car->OnPathMarker(checkpoint); }
