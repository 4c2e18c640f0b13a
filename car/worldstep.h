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

// The threads of the world step (the calling one among them): the bodies'
// casts at the world and the cars' physics run side by side on them, each
// body's work whole on one thread, and every body's result is the same on
// any number of threads. 0 or less: as many as the processors this process
// may run on. One thread until set.
void SetPhysicsThreads(int threads);
int PhysicsThreads();
