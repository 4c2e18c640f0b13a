#include "platform/sdl_input.h"

#include <SDL2/SDL.h>

#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace plat {

namespace {

std::atomic<bool> g_changed{false};
std::atomic<bool> g_stale{true};

constexpr int kMaxDevices = 16;

struct Device {
    SDL_Joystick* joystick;
    SDL_GameController* controller;
    SDL_Haptic* haptic;
    int effect;  // the constant-force effect, -1 none
    bool running;
};

bool ContainsNoCase(const char* text, const char* word) {
    const size_t n = std::strlen(word);
    for (const char* p = text; *p; ++p) {
        size_t i = 0;
        while (i < n && p[i] && std::tolower(static_cast<unsigned char>(p[i])) == word[i]) ++i;
        if (i == n) return true;
    }
    return false;
}

class SdlControllers final : public InputBackend {
public:
    ~SdlControllers() override { CloseAll(); }

    int Enumerate(ControllerDesc* out, int max) override {
        if (g_stale.exchange(false)) Reopen();
        for (int i = 0; i < count_ && i < max && out; ++i) Describe(i, &out[i]);
        return count_;
    }

    bool Read(int index, ControllerReading* out) override {
        if (index < 0 || index >= count_ || !out) return false;
        SDL_Joystick* j = devices_[index].joystick;
        if (!j || !SDL_JoystickGetAttached(j)) return false;
        if (index == 0) SDL_JoystickUpdate();
        std::memset(out, 0, sizeof *out);
        const int axes = SDL_JoystickNumAxes(j);
        for (int a = 0; a < axes && a < INPUT_AXES; ++a) out->axes[a] = AxisFromSdl(SDL_JoystickGetAxis(j, a));
        int b = 0;
        const int buttons = SDL_JoystickNumButtons(j);
        for (; b < buttons && b < INPUT_BUTTONS; ++b) out->buttons[b] = SDL_JoystickGetButton(j, b) ? 0x80 : 0;
        const int hats = SDL_JoystickNumHats(j);
        for (int h = 0; h < hats; ++h) {
            const Uint8 v = SDL_JoystickGetHat(j, h);
            const Uint8 bits[4] = {SDL_HAT_UP, SDL_HAT_RIGHT, SDL_HAT_DOWN, SDL_HAT_LEFT};
            for (int k = 0; k < 4 && b < INPUT_BUTTONS; ++k, ++b) out->buttons[b] = (v & bits[k]) ? 0x80 : 0;
        }
        return true;
    }

    bool SetSteerForce(int index, float force) override {
        if (index < 0 || index >= count_) return false;
        Device& d = devices_[index];
        if (!d.haptic || d.effect < 0) return false;
        if (force > 1.0f) force = 1.0f;
        if (force < -1.0f) force = -1.0f;
        SDL_HapticEffect e{};
        e.type = SDL_HAPTIC_CONSTANT;
        e.constant.direction.type = SDL_HAPTIC_CARTESIAN;
        e.constant.direction.dir[0] = 1;
        e.constant.length = SDL_HAPTIC_INFINITY;
        e.constant.level = static_cast<Sint16>(force * 32767.0f);
        if (SDL_HapticUpdateEffect(d.haptic, d.effect, &e) != 0) return false;
        if (!d.running) {
            if (SDL_HapticRunEffect(d.haptic, d.effect, 1) != 0) return false;
            d.running = true;
        }
        return true;
    }

private:
    void CloseAll() {
        for (int i = 0; i < count_; ++i) {
            Device& d = devices_[i];
            if (d.haptic) {
                if (d.effect >= 0) SDL_HapticDestroyEffect(d.haptic, d.effect);
                SDL_HapticClose(d.haptic);
            }
            if (d.controller)
                SDL_GameControllerClose(d.controller);
            else if (d.joystick)
                SDL_JoystickClose(d.joystick);
            d = Device{};
        }
        count_ = 0;
    }

    void Reopen() {
        CloseAll();
        const int n = SDL_NumJoysticks();
        for (int i = 0; i < n && count_ < kMaxDevices; ++i) {
            Device d{nullptr, nullptr, nullptr, -1, false};
            if (SDL_IsGameController(i)) {
                d.controller = SDL_GameControllerOpen(i);
                d.joystick = d.controller ? SDL_GameControllerGetJoystick(d.controller) : nullptr;
            } else {
                d.joystick = SDL_JoystickOpen(i);
            }
            if (!d.joystick) continue;
            if (SDL_JoystickIsHaptic(d.joystick) == 1) {
                d.haptic = SDL_HapticOpenFromJoystick(d.joystick);
                if (d.haptic && (SDL_HapticQuery(d.haptic) & SDL_HAPTIC_CONSTANT)) {
                    SDL_HapticEffect e{};
                    e.type = SDL_HAPTIC_CONSTANT;
                    e.constant.direction.type = SDL_HAPTIC_CARTESIAN;
                    e.constant.direction.dir[0] = 1;
                    e.constant.length = SDL_HAPTIC_INFINITY;
                    d.effect = SDL_HapticNewEffect(d.haptic, &e);
                }
            }
            devices_[count_++] = d;
        }
    }

    void Describe(int index, ControllerDesc* out) {
        const Device& d = devices_[index];
        std::memset(out, 0, sizeof *out);
        const SDL_JoystickGUID guid = SDL_JoystickGetGUID(d.joystick);
        std::memcpy(out->guid, guid.data, sizeof out->guid);
        const char* name = SDL_JoystickName(d.joystick);
        std::snprintf(out->name, sizeof out->name, "%s", name ? name : "Controller");
        const SDL_JoystickType type = SDL_JoystickGetType(d.joystick);
        if (type == SDL_JOYSTICK_TYPE_WHEEL || ContainsNoCase(out->name, "wheel"))
            out->type = 0;
        else if (d.controller || type == SDL_JOYSTICK_TYPE_GAMECONTROLLER)
            out->type = 2;
        else
            out->type = 3;
        const int axes = SDL_JoystickNumAxes(d.joystick);
        for (int a = 0; a < axes && a < INPUT_AXES; ++a) out->axisMask |= uint8_t(1u << a);
        out->hasForce = d.effect >= 0 ? 1 : 0;
        int buttons = SDL_JoystickNumButtons(d.joystick) + 4 * SDL_JoystickNumHats(d.joystick);
        out->buttonCount = buttons > INPUT_BUTTONS ? INPUT_BUTTONS : buttons;
    }

    Device devices_[kMaxDevices] = {};
    int count_ = 0;
};

}  // namespace

int AxisFromSdl(int value) {
    // -32768..32767 onto -1000..1000, the centre at 0 and both ends reached.
    const long v = value < 0 ? long(value) * 1000 / 32768 : long(value) * 1000 / 32767;
    return int(v);
}

void ControllersChanged() {
    g_stale = true;
    g_changed = true;
}

bool TakeControllersChanged() { return g_changed.exchange(false); }

InputBackend* CreateSdlControllers(char* why, int whyBytes) {
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) != 0) {
        if (why) std::snprintf(why, whyBytes, "%s", SDL_GetError());
        return nullptr;
    }
    // Force feedback is optional: a machine without it still has controllers.
    SDL_InitSubSystem(SDL_INIT_HAPTIC);
    g_stale = true;
    return new SdlControllers();
}

void DestroySdlControllers(InputBackend* backend) {
    if (!backend) return;
    delete backend;
    SDL_QuitSubSystem(SDL_INIT_HAPTIC);
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
}

}  // namespace plat
