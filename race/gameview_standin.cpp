// The game view values that the race object and the car simulation read,
// until the game view is built (it replaces this file and
// race/gameview_standin.h).
#include "race/gameview_standin.h"

GameViewStandInState GameViewStandIn = {};
