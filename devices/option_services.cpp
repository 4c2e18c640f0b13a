// What the options file needs of the sound and controller code. These stand
// until the devices' own definitions are linked in (weak, so those win).
#include "base/services.h"

__attribute__((weak)) void SetActiveControlMode(int mode) {}
