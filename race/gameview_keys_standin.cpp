// Stands in for the controls' list of driving keys; the controls replace it.
#include "race/gameview_keys_standin.h"
#include "race/services.h"

DrivingKeysStandInState DrivingKeysStandIn;

bool IsDrivingControlKey(int key) { return key >= 0 && key < 512 && DrivingKeysStandIn.assigned[key]; }
