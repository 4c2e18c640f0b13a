// What the car simulation asks of the training lessons: no lesson runs until
// the lesson code is built.
#include "car/services.h"

PhysicsObject* LessonWatchedCar() { return nullptr; }
void LessonOnCarCollision() {}
