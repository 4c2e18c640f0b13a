// The car queries of the race over the stand-in car record; the car record
// (car/) replaces this file and race/car_standin.h.
#include "race/car_access.h"

#include <cstring>

#include "base/text.h"
#include "race/car_standin.h"

PhysicsObject* CarBody(Car* car) { return car; }
FixVec CarPosition(const Car* car) { return car->referencePosition; }
Vec3f CarVelocity(const Car* car) { return car->velocity; }
Vec3f CarForward(const Car* car) {
    return Vec3f{car->orientation.m[0][1], car->orientation.m[1][1], car->orientation.m[2][1]};
}
PathLocator* CarLocator(Car* car) { return &car->locator; }
void CarSetLocatedFlag(Car* car) { car->located = 1; }
bool CarIsLocal(const Car* car) { return !car->remote; }
bool CarAtRest(const Car* car) { return car->atRest; }
float CarHalfWidth(const Car* car) { return car->halfWidth; }
const char* CarModelCode(const Car* car) { return car->code; }
void CarSetSlotLinks(Car* car, CarSetup* setup, ColourConfig* colours) {
    car->slotSetup = setup;
    car->slotColours = colours;
}
CarSetup* CarSetupLink(const Car* car) { return car->slotSetup; }
ColourConfig* CarColourLink(const Car* car) { return car->slotColours; }
float CarFuel(const Car* car) { return car->fuel; }
void CarSetFuel(Car* car, float litres) { car->fuel = litres; }
float CarRefuelRate(const Car* car) { return car->refuelRate; }
float CarRefuelTarget(const Car* car, int percent) {
    return car->tankCapacity * static_cast<float>(percent) / 100.0f;
}
void CarPrepareForStart(Car* car) { ++car->startsPrepared; }
void CarDestroy(Car* car) { delete car; }
void CarPlaceOnTrack(Car* car, const FixVec& position, float heading) {
    car->referencePosition = position;
    car->velocity = Vec3f{0.0f, 0.0f, 0.0f};
    Mat3f::FromEuler(&car->orientation, heading, 0.0f, 0.0f);
}
float CarPathReferenceSpeed(const Car* car) { return car->referenceSpeed; }
// Until the car data is read: a zero setup and the car's default skin in
// grey.
void LoadDefaultSetup(CarSetup* setup, const char*) { std::memset(setup, 0, sizeof *setup); }
void LoadDefaultColours(ColourConfig* colours, const char*) {
    std::memset(colours, 0, sizeof *colours);
    SafeCopy(colours->name, "DEFAULT", sizeof colours->name);
    for (int i = 0; i < 4; ++i) colours->first[i] = colours->second[i] = Colour{128, 128, 128, 0};
}
