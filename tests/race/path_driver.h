#pragma once
// A scripted driver that steers a car along the track path through its
// inputs only, and the helpers of the replay tests and benchmarks: a car's state as bytes
// and whole files read and written.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "car/car.h"
#include "devices/controls.h"
#include "world/path.h"

namespace pathdrive {

constexpr float kFix = 65536.0f;

// Steers along the path at a walking-to-town speed through the car's
// inputs only, so that the recorded controls are all that drives it.
struct PathDriver {
    Car* car;
    int node = -1;
    float steer = 0.0f, throttle = 0.0f, brake = 0.0f;

    void Think(const TrackPath* path, bool go) {
        steer = throttle = 0.0f;
        brake = go ? 0.0f : 1.0f;
        if (!go) return;
        const int n = path->mainCount;
        const float x = car->referencePosition.x / kFix, y = car->referencePosition.y / kFix;
        auto dist2 = [&](int i) {
            const PathNode& p = path->mainNodes[i];
            const float dx = p.x / kFix - x, dy = p.y / kFix - y;
            return dx * dx + dy * dy;
        };
        if (node < 0) {
            node = 0;
            for (int i = 1; i < n; ++i)
                if (dist2(i) < dist2(node)) node = i;
        }
        for (int k = 0; k < 8 && dist2((node + 1) % n) < dist2(node); ++k) node = (node + 1) % n;
        int aim = node;
        for (int k = 0; k < n && dist2(aim) < 12.0f * 12.0f; ++k) aim = (aim + 1) % n;
        const PathNode& t = path->mainNodes[aim];
        const float dx = t.x / kFix - x, dy = t.y / kFix - y;
        const float fx = car->orientation.m[0][1], fy = car->orientation.m[1][1];
        const float angle = std::atan2(fx * dy - fy * dx, fx * dx + fy * dy);
        steer = std::fmax(-1.0f, std::fmin(1.0f, -angle * 2.0f));
        if (car->speed < 11.0f)
            throttle = 0.8f;
        else if (car->speed > 14.0f)
            brake = 0.3f;
    }
    void Apply() const {
        car->inputs[INPUT_STEER] = static_cast<uint16_t>(std::lrint(steer * 32767.0f) + 32768);
        car->inputs[INPUT_THROTTLE] = static_cast<uint16_t>(std::lrint(throttle * 65535.0f));
        car->inputs[INPUT_BRAKE] = static_cast<uint16_t>(std::lrint(brake * 65535.0f));
    }
    void ToController() const {
        ControllerList.steer = steer;
        ControllerList.throttle = throttle > 0.0f ? 0.05f + 0.9f * throttle : 0.0f;
        ControllerList.brake = brake > 0.0f ? 0.05f + 0.9f * brake : 0.0f;
        ControllerList.clutch = 0.0f;
        ControllerList.handbrake = 0.0f;
    }
};

// The state a replay must reproduce, as bytes.
inline std::vector<uint8_t> CarState(const Car* car) {
    std::vector<uint8_t> out(sizeof car->referencePosition + sizeof car->orientation +
                             sizeof car->angularVelocity);
    uint8_t* p = out.data();
    std::memcpy(p, &car->referencePosition, sizeof car->referencePosition);
    p += sizeof car->referencePosition;
    std::memcpy(p, &car->orientation, sizeof car->orientation);
    p += sizeof car->orientation;
    std::memcpy(p, &car->angularVelocity, sizeof car->angularVelocity);
    return out;
}

inline std::vector<uint8_t> ReadFile(const char* path) {
    std::vector<uint8_t> b;
    if (FILE* f = std::fopen(path, "rb")) {
        uint8_t buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) b.insert(b.end(), buf, buf + n);
        std::fclose(f);
    }
    return b;
}

inline void WriteFile(const char* path, const std::vector<uint8_t>& b) {
    if (FILE* f = std::fopen(path, "wb")) {
        std::fwrite(b.data(), 1, b.size(), f);
        std::fclose(f);
    }
}

}  // namespace pathdrive
