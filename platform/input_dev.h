#pragma once
// The game controller seam. The program's controller code talks only to an
// InputBackend: it lists the controllers attached, reads each one's axes and
// buttons, and drives the steering force of those with force feedback. The
// default back-end finds no controllers (the program then runs in keyboard
// and mouse mode). VirtualWheel is a back-end with one scriptable wheel for
// tests; a real back-end implements the same interface and is installed with
// SetInputBackend.
#include <cstdint>

namespace plat {

constexpr int INPUT_AXES = 8;      // axis kinds 0..7: x, y, z, rx, ry, rz, slider 1, slider 2
constexpr int INPUT_BUTTONS = 96;  // buttons read per controller
constexpr int INPUT_AXIS_MIN = -1000;
constexpr int INPUT_AXIS_MAX = 1000;

struct ControllerDesc {
    uint8_t guid[16];
    char name[64];
    uint8_t type;      // 0 wheel, 1 first person controller, 2 gamepad, 3 joystick
    uint8_t axisMask;  // bit k set when axis kind k exists
    uint8_t hasForce;  // force feedback available
    uint8_t pad;
    int32_t buttonCount;  // at most INPUT_BUTTONS
};

struct ControllerReading {
    int32_t axes[INPUT_AXES];        // -1000..1000
    uint8_t buttons[INPUT_BUTTONS];  // 0x80 while down, else 0
};

class InputBackend {
public:
    virtual ~InputBackend() = default;
    // Fills up to max descriptions; result the number of controllers found.
    virtual int Enumerate(ControllerDesc* out, int max) = 0;
    // Reads controller index; false when it cannot be read (unplugged).
    virtual bool Read(int index, ControllerReading* out) = 0;
    // Sets the constant steering force of controller index, -1..1 (0: none).
    virtual bool SetSteerForce(int index, float force) = 0;
};

InputBackend* GetInputBackend();
// Installs a back-end (null: the one that finds nothing). The caller keeps
// ownership.
void SetInputBackend(InputBackend* backend);

// One wheel with force feedback whose axes and buttons a test sets.
class VirtualWheel final : public InputBackend {
public:
    VirtualWheel();
    int Enumerate(ControllerDesc* out, int max) override;
    bool Read(int index, ControllerReading* out) override;
    bool SetSteerForce(int index, float force) override;

    void SetAxis(int kind, int value);
    void SetButton(int button, bool down);
    void SetConnected(bool connected) { connected_ = connected; }
    float LastForce() const { return force_; }
    int ForceCalls() const { return forceCalls_; }

private:
    ControllerReading reading_;
    bool connected_;
    float force_;
    int forceCalls_;
};

}  // namespace plat
