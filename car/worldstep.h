#pragma once
// The world physics step: one 10 ms step of every body in a list (the list
// operations are members of PhysicsObjectList, car/physics.h).
#include "car/physics.h"

class Car;

// One step of all listed bodies; code is the last-steps code handed to the
// sound stream (0 for steps whose result is not drawn).
void WorldPhysicsStep(PhysicsObjectList* list, int code);
// Adds the wakes of the other cars to the car's aerodynamic elements.
void ApplySlipstream(Car* car, PhysicsObject* const* cars, int carCount);
