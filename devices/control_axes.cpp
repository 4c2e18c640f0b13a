// The controller's axis values as the game view's controls read them.
#include "devices/controls.h"

void ReadControlAxes(float* steer, float pedals[4]) {
    *steer = ControllerList.steer;
    pedals[0] = ControllerList.throttle;
    pedals[1] = ControllerList.brake;
    pedals[2] = ControllerList.clutch;
    pedals[3] = ControllerList.handbrake;
}
