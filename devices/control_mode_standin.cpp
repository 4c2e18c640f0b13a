// Stand-in, replaced by the control-mode switch of the controller set-up
// (devices/controls.cpp) once the in-game control screens that change the
// active mode exist. Until then the mode read from the options file is kept
// in ControlModeOption alone and nothing else follows it.
#include "base/services.h"

void SetActiveControlMode(int) {}
