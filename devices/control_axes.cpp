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

void HoldScriptedController(float steer, const float pedalTravel[3], bool shiftUp, bool shiftDown) {
    ControllerList.steer = steer;
    ControllerList.throttle = pedalTravel[0];
    ControllerList.brake = pedalTravel[1];
    ControllerList.clutch = pedalTravel[2];
    ControllerList.handbrake = 0.0f;
    const int functions[2] = {CF_SHIFT_UP, CF_SHIFT_DOWN};
    const bool held[2] = {shiftUp, shiftDown};
    for (int k = 0; k < 2; ++k) {
        const int b = Controls.buttons[functions[k]].button;
        if (b >= 0 && b < BUTTON_STATES) ControllerList.buttons[b] = held[k] ? 0x80 : 0;
    }
}

// A steering force exists once it was set up for the steer axis' controller
// and the profile has force feedback on.
bool SteeringForcePresent() { return Controls.forceFeedback && ForceFeedbackState.steerController >= 0; }

void ClearMouseButtonStates() { ClearMouseButtons(); }
