// Stand-in, replaced by the training lesson module (editors/): what the car
// simulation asks of the training lessons; no lesson runs until then.
#include "car/services.h"
#include "race/services.h"

PhysicsObject* LessonWatchedCar() { return nullptr; }
void LessonOnCarCollision() {}
int32_t LessonRunningState() { return 0; }
void SetLessonState(int32_t) {}
void LessonRaceSetUp() {}
void LessonRouteFailure(int) {}
