#pragma once
// A car of the traffic rules' own records on a straight road along +y
// whose path nodes lie 5 m apart: the traffic tests and the traffic
// benchmark build their scenes from it.
#include <cstdint>

#include "race/aitraffic.h"

namespace trafficfix {

constexpr float kNodeSpacing = 5.0f;  // m between the road's nodes

// At a node and along metres past it, lateral metres across, moving along
// the road at speed: a 1.8 m wide, 4.2 m long body in fourth gear.
inline TrafficCar CarAt(int32_t node, float along, float lateral, float speed) {
    TrafficCar c{};
    c.present = 1;
    c.node = node;
    c.position = FixVec{int32_t(lateral * 65536.0f), int32_t((node * kNodeSpacing + along) * 65536.0f), 0};
    c.referencePoint = c.position;
    c.lateral = lateral;
    c.speed = speed;
    c.velocity = Vec3f{0.0f, speed, 0.0f};
    c.forward = Vec3f{0.0f, 1.0f, 0.0f};
    c.right = Vec3f{1.0f, 0.0f, 0.0f};
    c.frontEnd = 2.1f;
    c.rearEnd = -2.1f;
    c.boxHalfWidth = c.halfWidth = 0.9f;
    c.radius = 2.3f;
    c.gear = 4;
    c.orientation.m[0][0] = c.orientation.m[1][1] = c.orientation.m[2][2] = 1.0f;
    return c;
}

}  // namespace trafficfix
