// Interface sounds, silent until the sound output is built.
#include "car/services.h"

bool PlayUISound(int) { return false; }
