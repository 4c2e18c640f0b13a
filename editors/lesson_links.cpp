// Stand-in, replaced by the training lesson module (editors/): what the car
// simulation asks of the training lessons; no lesson runs until then.
#include "car/services.h"

PhysicsObject* LessonWatchedCar() { return nullptr; }
void LessonOnCarCollision() {}
int32_t LessonRunningState() { return 0; }
