#include "platform/input_dev.h"

#include <cstdio>
#include <cstring>

namespace plat {

namespace {
class NoControllers final : public InputBackend {
public:
    int Enumerate(ControllerDesc*, int) override { return 0; }
    bool Read(int, ControllerReading*) override { return false; }
    bool SetSteerForce(int, float) override { return false; }
};
NoControllers g_none;
InputBackend* g_backend = nullptr;
}  // namespace

InputBackend* GetInputBackend() { return g_backend ? g_backend : &g_none; }
void SetInputBackend(InputBackend* backend) { g_backend = backend; }

VirtualWheel::VirtualWheel() : connected_(true), force_(0.0f), forceCalls_(0) {
    std::memset(&reading_, 0, sizeof reading_);
}

int VirtualWheel::Enumerate(ControllerDesc* out, int max) {
    if (!connected_) return 0;
    if (max >= 1 && out) {
        std::memset(out, 0, sizeof *out);
        for (int i = 0; i < 16; ++i) out->guid[i] = uint8_t(0xA0 + i);
        std::snprintf(out->name, sizeof out->name, "Virtual Wheel");
        out->type = 0;
        out->axisMask = 0x0F;  // x steer, y throttle, z brake, rx clutch
        out->hasForce = 1;
        out->buttonCount = 24;
    }
    return 1;
}

bool VirtualWheel::Read(int index, ControllerReading* out) {
    if (!connected_ || index != 0) return false;
    *out = reading_;
    return true;
}

bool VirtualWheel::SetSteerForce(int index, float force) {
    if (!connected_ || index != 0) return false;
    force_ = force;
    ++forceCalls_;
    return true;
}

void VirtualWheel::SetAxis(int kind, int value) {
    if (kind < 0 || kind >= INPUT_AXES) return;
    if (value < INPUT_AXIS_MIN) value = INPUT_AXIS_MIN;
    if (value > INPUT_AXIS_MAX) value = INPUT_AXIS_MAX;
    reading_.axes[kind] = value;
}

void VirtualWheel::SetButton(int button, bool down) {
    if (button < 0 || button >= INPUT_BUTTONS) return;
    reading_.buttons[button] = down ? 0x80 : 0;
}

}  // namespace plat
