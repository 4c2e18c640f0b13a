#pragma once
// What the race code reads and sets of a player's car. The car record
// defines these; the race keeps its own race-control state of each car in
// the player slot (CarRaceState).
#include <cstdint>

#include "base/types.h"

class Car;
class PhysicsObject;
struct PathLocator;
struct CarSetup;
struct ColourConfig;

// The car as a physics object (never null for a car).
PhysicsObject* CarBody(Car* car);
// 16.16 position and velocity (m/s).
FixVec CarPosition(const Car* car);
Vec3f CarVelocity(const Car* car);
// The unit forward axis of the car.
Vec3f CarForward(const Car* car);
// The car's place on the track path, and its located flag (the race keeps
// both for every car it asks about; CarDestroy drops them).
PathLocator* CarLocator(Car* car);
void CarSetLocatedFlag(Car* car);
void CarClearLocatedFlag(Car* car);
bool CarLocatedFlag(const Car* car);
// Simulated on this computer.
bool CarIsLocal(const Car* car);
// Standing still (set by the car step).
bool CarAtRest(const Car* car);
// Half width of the body (m).
float CarHalfWidth(const Car* car);
// The three-letter code of the car model.
const char* CarModelCode(const Car* car);
// The car's two links into its slot: the setup and the colour block.
void CarSetSlotLinks(Car* car, CarSetup* setup, ColourConfig* colours);
CarSetup* CarSetupLink(const Car* car);
ColourConfig* CarColourLink(const Car* car);
// Fuel in litres, and the refuelling rate of the car's class (litres/s).
float CarFuel(const Car* car);
void CarSetFuel(Car* car, float litres);
float CarRefuelRate(const Car* car);
// The speed (km/h) the car's pit limiter holds while its switch is on; 0
// for a car without a limiter or a limit of 255 (no speed-limit zone).
void CarSetPitLimiterSpeed(Car* car, int kmh);
// The wheel work of a pit stop, as pit work flag bits: per wheel a repair
// bit (in a service, when the wheel is damaged) and above it a tyre-change
// bit (when its tyre is worn at the tyre change level, percent, or its
// axle is in newTyreAxles: bit 0 the rear, bit 1 the front). Front wheels
// use bits 4 and 6, rear wheels 10 and 12, left then right; a car of
// classes 4 and 10 uses 2 for its front wheel and 8 for its rear wheel.
uint32_t CarPitWheelWork(const Car* car, bool service, int tyreChangeLevel, int newTyreAxles = 0);
// The dents the car has taken (its damage events).
int CarDamageEvents(const Car* car);
// The crew's work on the car: with damage repair, every dent, wheel and
// engine damage goes; in either case every tyre worn at the tyre change
// level (percent: 0 changes all, 100 only those that came off or were marked
// for a change) is replaced by a new one, its wear and heat as fitted.
void CarRepair(Car* car, bool damage, int tyreChangeLevel);
// A setup installed in a car that is already built (a pit stop's): the
// setup in force (*car->setup) becomes setup, brought into the ranges every
// setup keeps, and is applied; an axle whose tyre type changed gets new
// tyres of that type; the car is repaired at the tyre change level and its
// driving aids set again from the player's flags. The pit instructions
// start again from the setup in force.
void CarInstallSetup(Car* car, const CarSetup& setup, int tyreChangeLevel, uint16_t playerFlags);
// The fuel that a pit fuel percentage asks for (litres).
float CarRefuelTarget(const Car* car, int percent);
// Sets the car up for a race start (the race clears its own state).
void CarPrepareForStart(Car* car);
// Destroys and frees a car.
void CarDestroy(Car* car);
// Puts the car onto the track at a 16.16 position with a heading (radians,
// forward (-sin h, cos h)), at rest with its engine at idle.
void CarPlaceOnTrack(Car* car, const FixVec& position, float heading);
// The car's reference speed at its place on the path (m/s): the speed its
// driver is expected to hold there.
float CarPathReferenceSpeed(const Car* car);
// The car's own count of the laps it completed and the checkpoint it
// expects next (2.. the splits, the count + 1 the line).
int CarLapsCompleted(const Car* car);
int CarNextSplit(const Car* car);
// The car's own lap and split timing of a checkpoint it crossed (1 the
// line, 2.. the splits in order).
void CarOnPathMarker(Car* car, int checkpoint);
// The player's chosen setup and colour set of a car model (three-letter
// code); 1 when the chosen one could not be read (zeros instead). Defined
// with the car record.
int LoadDefaultSetup(CarSetup* setup, const char* carCode);
int LoadDefaultColours(ColourConfig* colours, const char* carCode);
