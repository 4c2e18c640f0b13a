#pragma once
// Small scenes for the rigid-body tests: box bodies with a hull, a test car
// (a box that counts as a locally driven car), and one world step over a
// list of bodies in the order the world physics step uses.
#include <cstring>

#include "car/car.h"
#include "car/impacts.h"
#include "car/physics.h"
#include "car/services.h"
#include "net/flow.h"
#include "race/gameview.h"
#include "race/session.h"
#include "world/empty_world.h"

namespace fixture {

// The 12 faces of a box over corners numbered by bits (1: +x, 2: +y, 4: +z),
// counter-clockwise seen from outside.
inline const int32_t kBoxFaces[12][3] = {
    {0, 2, 1}, {1, 2, 3},  // bottom
    {4, 5, 6}, {5, 7, 6},  // top
    {0, 1, 4}, {1, 5, 4},  // -y
    {2, 6, 3}, {3, 6, 7},  // +y
    {0, 4, 2}, {2, 4, 6},  // -x
    {1, 3, 5}, {3, 7, 5},  // +x
};

struct BoxShape {
    float hx = 0.5f, hy = 0.5f, hz = 0.5f;
    float density = 10.0f;  // kg/m^2 of the shell
    float stiffness = 60000.0f;
    float damping = 300.0f;
    float friction = 0.8f;
    Vec3f centre{0.0f, 0.0f, 0.0f};  // body-frame offset of the box
};

// Builds a box body in the order every builder follows; false when refused.
inline bool BuildBox(PhysicsObject* body, const BoxShape& shape, FixVec position) {
    body->ClearArrays();
    body->Init(1, 1, nullptr);
    body->stiffness = shape.stiffness;
    body->friction = shape.friction;
    body->damping = shape.damping;
    Vec3f corners[8];
    for (int i = 0; i < 8; ++i)
        corners[i] = Vec3f{shape.centre.x + ((i & 1) ? shape.hx : -shape.hx),
                           shape.centre.y + ((i & 2) ? shape.hy : -shape.hy),
                           shape.centre.z + ((i & 4) ? shape.hz : -shape.hz)};
    if (!body->CreatePoints(corners, 8) || !body->CreateFaces(kBoxFaces, 12)) return false;
    body->UpdateBounds();
    if (!body->ComputeMassProperties(shape.density)) return false;
    Mat3f identity{};
    identity.m[0][0] = identity.m[1][1] = identity.m[2][2] = 1.0f;
    body->orientation = body->predictedOrientation = identity;
    body->referencePosition = body->predictedPosition = position;
    body->ResetMotion();
    return true;
}

inline FixVec Metres(float x, float y, float z) {
    return FixVec{static_cast<int32_t>(x * 65536.0f), static_cast<int32_t>(y * 65536.0f),
                  static_cast<int32_t>(z * 65536.0f)};
}

inline float ZMetres(const PhysicsObject& b) { return static_cast<float>(b.referencePosition.z) / 65536.0f; }

// A box that the impact code takes for a car driven on this computer
// (remote set: driven from elsewhere): a car record that moves as a plain
// body, without wheels, engine or car step.
class TestCar : public Car {
public:
    void CastPointsAtObjectLegacy(WorldObject* o, uint8_t u, uint8_t p, uint8_t x) override {
        PhysicsObject::CastPointsAtObjectLegacy(o, u, p, x);
    }
    void CastPointsAtObject(WorldObject* o, uint8_t u, uint8_t p, uint8_t x) override {
        PhysicsObject::CastPointsAtObject(o, u, p, x);
    }
    void TestPointsFacing(PhysicsObject* other, const FixVec* direction) override {
        PhysicsObject::TestPointsFacing(other, direction);
    }
    void TestAllPoints(PhysicsObject* other) override { PhysicsObject::TestAllPoints(other); }
    void TestFlatGround() override { PhysicsObject::TestFlatGround(); }
    void UpdateContactPoints() override { PhysicsObject::UpdateContactPoints(); }
    void Step(float dt, float gravity) override { PhysicsObject::Step(dt, gravity); }
    void PreStep(float dt) override { PhysicsObject::PreStep(dt); }
    void PostStep() override { PhysicsObject::PostStep(); }
};

// The race object of the physics tests, made current by StartRace.
inline RaceSession& TestRace() {
    static RaceSession race;
    return race;
}
inline RaceSession* StartRace() {
    CurrentRace = TestRace().Reset();
    return CurrentRace;
}
// Puts a car into player slot i (the slots below it stay empty).
inline void PutCar(int i, Car* car, uint8_t playerId, uint8_t kind) {
    PlayerSlot& s = CurrentRace->players[i];
    s.car = car;
    s.desc.playerId = playerId;
    s.desc.kind = kind;
    if (CurrentRace->playerCount <= i) CurrentRace->playerCount = i + 1;
}

// One world step over the list: every pre-step, the contact step of every
// dynamic body, the impacts, then every body's step.
inline int StepScene(PhysicsObjectList* list) {
    for (int i = 0; i < list->count; ++i) list->entries[i]->PreStep(0.01f);
    for (int i = 0; i < list->count; ++i) {
        PhysicsObject* b = list->entries[i];
        if (!b->dynamic) continue;
        if (b->GetKind() == 1) CollidingCar = b;
        b->Collide(0.01f, 0);
        CollidingCar = nullptr;
    }
    int fresh = ProcessImpacts();
    float g = WorldGravity();
    for (int i = 0; i < list->count; ++i) list->entries[i]->Step(0.01f, g);
    if (CurrentRace) ++CurrentRace->stepCounter;
    return fresh;
}

// Puts the shared physics, world and race state back to "nothing running".
inline void ResetGlobals() {
    ActivePhysicsList = nullptr;
    CollidingCar = nullptr;
    SteppingRemoteCar = 0;
    PhysicsVersion = 19;
    LayoutHasRoute = 0;
    ClearImpactTables();
    CarWriters = CarRecordWriters{nullptr, nullptr};
    EmptyWorld = EmptyWorldState{false, -9.81f, {0.0f, 0.0f, 0.0f}};
    CurrentRace = nullptr;  // the slots' cars belong to the test
    GameViewFlags = {};
    ClearOutgoingBundle();
}

}  // namespace fixture
