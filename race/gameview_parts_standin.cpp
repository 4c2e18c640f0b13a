// The later parts of the game view that are not built yet: the single-player
// replay of each step, the camera and the on-screen display. The replay,
// camera and display modules (race/) replace this file.
#include "race/services.h"

void ReplayRecordStep() {}
void UpdateGameCamera(Car*) {}
void DrawGameDisplay(Car*, Car*) {}
