// The later parts of the game view that are not built yet: the camera and
// the on-screen display. The camera and display modules (race/) replace
// this file.
#include "race/services.h"

void UpdateGameCamera(Car*) {}
void DrawGameDisplay(Car*, Car*) {}
