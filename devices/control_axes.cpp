// The controller's axis values as the game view's controls read them.
#include "devices/controls.h"
#include "race/services.h"

void ReadControlAxes(float* steer, float pedals[4]) {
    *steer = ControllerList.steer;
    pedals[0] = ControllerList.throttle;
    pedals[1] = ControllerList.brake;
    pedals[2] = ControllerList.clutch;
    pedals[3] = ControllerList.handbrake;
}

void ReadControlProfile(ControlProfileView* out) {
    out->wheelTurn = Controls.wheelTurn;
    out->pedalInput = Controls.pedalInput;
    out->clutchInput = Controls.clutchInput;
    out->handbrakeInput = Controls.handbrakeInput;
}

// A key that drives: one the control profile gives to a named control
// function (the CTRL and ALT function-key rows are texts, not driving).
bool IsDrivingControlKey(int key) {
    if (key < 0) return false;
    for (int f = 0; f < NAMED_CONTROL_FUNCTIONS; ++f)
        if (Controls.buttons[f].key == key) return true;
    return false;
}
