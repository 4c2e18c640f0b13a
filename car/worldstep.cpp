// The world physics step: every listed body's pre-step, the broad phase
// that pulls nearby bodies and sleeping cars in, the contact step, the
// impacts, every body's step (each car after the slipstream of the others),
// the sleeping cars' idle update and the list's clean-up.
#include "car/worldstep.h"

#include <cmath>
#include <cstring>

#include "base/services.h"
#include "car/car.h"
#include "car/impacts.h"
#include "car/services.h"
#include "car/vecops.h"
#include "platform/workpool.h"

using namespace vecops;

namespace {

constexpr float kStep = 0.01f;
constexpr int kWarningRearm = 40;
constexpr int32_t kLowest = -20 * 65536;  // bodies of kind 0 outside this height band are dropped
constexpr int32_t kHighest = 160 * 65536;
constexpr int kActivityThreshold = 512;
constexpr int32_t kMovedCheckSteps = 100;  // the moved layout objects are looked at once a second
constexpr int32_t kTakeAwayChecks = 8;     // a knocked object is taken away after 8 s
constexpr const char* kTooManyBodies = "Too many physics objects";

Car* AsCar(PhysicsObject* body) { return body && body->GetKind() == 1 ? static_cast<Car*>(body) : nullptr; }

plat::WorkPool& Workers() {
    static plat::WorkPool pool;
    return pool;
}

// The bodies whose pre-steps run side by side.
struct PreStepBatch {
    PhysicsObject* bodies[PHYSICS_LIST_CAPACITY];
    int count;
};
PreStepBatch g_preSteps;

void PreStepItem(void* context, int item) { static_cast<PreStepBatch*>(context)->bodies[item]->PreStep(kStep); }

// The world casts of the step's dynamic bodies (the list's order, dynamic
// bodies only).
struct CastBatch {
    PhysicsObject* bodies[PHYSICS_LIST_CAPACITY];
    WorldCasts casts[PHYSICS_LIST_CAPACITY];
    int count;
};
CastBatch g_casts;

void CastItem(void* context, int item) {
    CastBatch& b = *static_cast<CastBatch*>(context);
    b.bodies[item]->CastAtWorld(&b.casts[item]);
}

// The cars whose physics runs side by side in the step.
struct PhysicsBatch {
    Car* cars[PHYSICS_LIST_CAPACITY];
    int count;
    float gravity;
};
PhysicsBatch g_physics;

void PhysicsItem(void* context, int item) {
    PhysicsBatch& b = *static_cast<PhysicsBatch*>(context);
    b.cars[item]->StepPhysics(kStep, b.gravity);
}

// The most pushes on other bodies the car's physics can make in one step:
// one per sub-step for every probe and contact point that touched a body.
int MostPushes(const Car* c) {
    int touching = 0;
    for (int i = 0; i < c->wheelCount; ++i) {
        touching += c->wheels[i].groundProbe.body ? 1 : 0;
        touching += c->wheels[i].sideProbe.body ? 1 : 0;
    }
    for (int k = 0; k < c->pointCount; ++k) touching += c->points[k].probe.body ? 1 : 0;
    return touching * (c->simplified ? 1 : PHYSICS_SUBSTEPS);
}

}  // namespace

void SetPhysicsThreads(int threads) { Workers().SetThreads(threads); }

int PhysicsThreads() { return Workers().Threads(); }

void PhysicsObjectList::Clear() {
    count = 0;
    std::memset(entries, 0, sizeof entries);
    warningAllowed = 0;
    ClearImpactTables();
}

void PhysicsObjectList::ResetToCars() {
    warningAllowed = 1;
    count = 0;
    for (int slot = 0; slot < RACE_PLAYER_SLOTS && count < PHYSICS_LIST_CAPACITY; ++slot)
        if (PhysicsObject* car = RaceSlotCar(slot)) entries[count++] = car;
}

bool PhysicsObjectList::Remove(PhysicsObject* body) {
    for (int i = 0; i < count; ++i) {
        if (entries[i] != body) continue;
        std::memmove(&entries[i], &entries[i + 1], sizeof(entries[0]) * (count - 1 - i));
        entries[--count] = nullptr;
        return true;
    }
    return false;
}

bool PhysicsObjectList::Add(PhysicsObject* body) {
    for (int i = 0; i < count; ++i)
        if (entries[i] == body) return false;
    if (count >= PHYSICS_LIST_CAPACITY) return false;
    if (count >= PHYSICS_LIST_MAX_BODIES && body->GetKind() != 1) {
        if (warningAllowed == 1) {
            MsgWarnBeep(kTooManyBodies);
            warningAllowed = 0;
        }
        return false;
    }
    entries[count++] = body;
    return true;
}

bool PhysicsObjectList::AddIfTouching(PhysicsObject* source, PhysicsObject* candidate) {
    return source->MayTouch(candidate) && Add(candidate);
}

void ApplySlipstream(Car* c, PhysicsObject* const* cars, int carCount) {
    for (int k = 0; k < carCount; ++k) {
        Car* s = AsCar(cars[k]);
        if (!s || s == c || !s->collidable || !(std::fabs(s->wakeDirection.z) < 0.5f)) continue;
        const Vec3f d = FixDeltaMetres(s->predictedPosition, c->predictedPosition);
        const Vec3f& dir = s->wakeDirection;
        const float along = Dot(d, dir);
        const float across = std::fabs(d.x * dir.y - d.y * dir.x);
        if (!(s->wakeFront < along && along < s->wakeLength && across < s->wakeRadius)) continue;
        const float L = along > 0.0f ? s->wakeLength : s->wakeFront;
        const float f = (along / L) * (along / L) + (across / s->wakeRadius) * (across / s->wakeRadius);
        if (!(f < 1.0f)) continue;
        const float w = (1.0f - f) * s->aeroTotals[0];
        for (int e = 0; e < CAR_AERO_ELEMENTS; ++e) {
            CarAeroElement& el = c->aero[e];
            if (!(el.flags & 1)) continue;
            const float sh = w * el.wakeSensitivity;
            el.airVelocity = Add(el.airVelocity, Scale(s->wakeVelocity, sh));
            if (e == 3) c->slipstream += sh;
        }
    }
}

void WorldPhysicsStep(PhysicsObjectList* list, int code) {
    // 1. Sleeping cars of the race wake on any input or motion.
    PhysicsObject* sleeping[RACE_PLAYER_SLOTS];
    int sleepingCount = 0;
    for (int slot = 0; slot < RACE_PLAYER_SLOTS; ++slot) {
        Car* car = AsCar(RaceSlotCar(slot));
        if (!car || car->awake) continue;
        const bool rests = !car->inputs[INPUT_IGNITION] && car->speed == 0.0f &&
                           car->engine.engineSpeed == 0.0f &&
                           AbsDiff(car->InputActivity(), car->inputActivity) < kActivityThreshold;
        if (rests) {
            sleeping[sleepingCount++] = car;
        } else if (list->Add(car)) {
            car->awake = 1;
            car->stillSteps = 0;
        }
    }

    // 2. Pre-steps. Each reads the world and writes its own body only, so
    // their order does not matter: the other bodies' and those of cars whose
    // shape is rebuilt after a dent (the car's model changes with it) in the
    // list's order, then the other cars' side by side.
    PreStepBatch& pre = g_preSteps;
    pre.count = 0;
    for (int i = 0; i < list->count; ++i) {
        PhysicsObject* b = list->entries[i];
        Car* car = AsCar(b);
        if (car && !car->rebuildShape)
            pre.bodies[pre.count++] = b;
        else
            b->PreStep(kStep);
    }
    Workers().Run(pre.count, PreStepItem, &pre);

    // 3. Broad phase: bodies and sleeping cars near the first N bodies.
    const int sources = list->count;
    for (int i = 0; i < sources; ++i) {
        PhysicsObject* o = list->entries[i];
        if (!o->collidable) continue;
        int x0, x1, y0, y1;
        const int32_t r = RoundToInt32(o->radius * 65536.0f);
        if (WorldGridCellRange(&x0, &x1, &y0, &y1, o->predictedPosition.x, o->predictedPosition.y, r)) {
            for (int row = y0; row <= y1; ++row)
                for (int col = x0; col <= x1; ++col) {
                    const int n = WorldGridCellCount(row, col);
                    for (int k = 0; k < n; ++k) {
                        PhysicsObject* b = LayoutObjectBody(WorldGridCellObject(row, col, k));
                        if (!b || (!b->dynamic && PhysicsVersion >= 18)) continue;
                        if (list->AddIfTouching(o, b)) b->PreStep(kStep);
                    }
                }
        }
        for (int k = 0; k < sleepingCount;) {
            Car* c = static_cast<Car*>(sleeping[k]);
            if (list->AddIfTouching(o, c)) {
                c->PreStep(kStep);
                c->awake = 1;
                c->stillSteps = 0;
                std::memmove(&sleeping[k], &sleeping[k + 1], sizeof(sleeping[0]) * (sleepingCount - 1 - k));
                --sleepingCount;
            } else {
                ++k;
            }
        }
    }
    if (list->count <= kWarningRearm) list->warningAllowed = 1;

    // 5-6. Contacts and impacts: every dynamic body's casts at the world,
    // side by side on the workers (each writes its own probes), then in the
    // list's order each one's tests against the other bodies, which read the
    // probes of both, and its contact points with their impacts.
    CastBatch& casts = g_casts;
    casts.count = 0;
    for (int i = 0; i < list->count; ++i)
        if (list->entries[i]->dynamic) casts.bodies[casts.count++] = list->entries[i];
    Workers().Run(casts.count, CastItem, &casts);
    for (int k = 0; k < casts.count; ++k) {
        PhysicsObject* b = casts.bodies[k];
        if (b->GetKind() == 1) CollidingCar = b;
        b->CollideWithBodies(code, casts.casts[k]);
        CollidingCar = nullptr;
    }
    ProcessImpacts();

    // 7. Integration. In the list's order each car takes the slipstream of
    // the other cars and starts its step (which may end it there, or leave
    // a remote car without records to coast). Then the started cars' physics
    // runs side by side on the workers, each car's pushes on other bodies
    // held in its log; a car that may push more than its log holds runs in
    // its place below instead. Last, in the list's order, the other bodies
    // step, and each car's pushes act and its step ends: every body sees the
    // others as it would if all stepped one after the other.
    const float g = WorldGravity();
    PhysicsObject* cars[PHYSICS_LIST_CAPACITY];
    CarStepRest rest[PHYSICS_LIST_CAPACITY];
    int carCount = 0;
    for (int i = 0; i < list->count; ++i)
        if (list->entries[i]->GetKind() == 1) cars[carCount++] = list->entries[i];
    PhysicsBatch& physics = g_physics;
    physics.count = 0;
    physics.gravity = g;
    for (int i = 0; i < list->count; ++i) {
        Car* car = AsCar(list->entries[i]);
        if (!car) continue;
        ApplySlipstream(car, cars, carCount);
        rest[i] = car->StepBegin(kStep);
        car->pushes.count = 0;
        if (rest[i] == CAR_STEP_PHYSICS && MostPushes(car) <= BodyPushLog::kCapacity) {
            car->pushLog = &car->pushes;
            physics.cars[physics.count++] = car;
        }
    }
    Workers().Run(physics.count, PhysicsItem, &physics);
    for (int i = 0; i < list->count; ++i) {
        PhysicsObject* b = list->entries[i];
        Car* car = AsCar(b);
        if (!car) {
            b->Step(kStep, g);
            continue;
        }
        if (rest[i] == CAR_STEP_COAST) {
            car->StepCoast();
        } else if (rest[i] == CAR_STEP_PHYSICS) {
            if (car->pushLog) {
                car->pushLog = nullptr;
                for (int k = 0; k < car->pushes.count; ++k) ApplyBodyPush(car->pushes.pushes[k]);
                car->pushes.count = 0;
            } else {
                car->StepPhysics(kStep, g);
            }
            car->StepEnd();
        }
        ++car->stepCounter;
        if (LayoutHasRoute && car->stepCounter == car->raceStart) {
            car->lapStart = car->raceStart;
            car->nextSplit = 2;
        }
    }

    // 8. The sleeping cars' idle update.
    for (int k = 0; k < sleepingCount; ++k) {
        Car* c = static_cast<Car*>(sleeping[k]);
        if (!c->remote) {
            c->UpdateStarter();
            c->IdleUpdate();
        }
        ++c->stepCounter;
    }

    // 9. Every 100th race step, the moved layout objects: one taken away 8
    // checks after it was knocked, put back at its placement at the first
    // check at which nothing is near it.
    if (RaceStepCounter() % kMovedCheckSteps == 0) {
        for (int i = 0; i < WorldMovedObjectCount();) {
            LayoutObject* o = WorldMovedObject(i);
            PhysicsObject* b = LayoutObjectBody(o);
            if (!b) {
                ++i;
                continue;
            }
            if (!LayoutObjectIsTakenAway(o)) {
                if (++b->restSeconds >= kTakeAwayChecks) {
                    LayoutObjectSetTakenAway(o);
                    for (int k = 0; k < list->count; ++k) {
                        if (list->entries[k] != b) continue;
                        list->entries[k] = list->entries[list->count - 1];
                        list->entries[--list->count] = nullptr;
                        break;
                    }
                    if (!b->awake) WorldGridRemove(o);
                }
                ++i;
                continue;
            }
            const FixVec at = WorldObjectPosition(LayoutObjectAsWorldObject(o));
            const int32_t m = static_cast<int32_t>(b->radius);
            bool near = false;
            for (int k = 0; k < list->count && !near; ++k)
                near = list->entries[k]->IsNearPoint(at.x, at.y, m);
            for (int k = 0; k < sleepingCount && !near; ++k) near = sleeping[k]->IsNearPoint(at.x, at.y, m);
            if (near) {
                ++i;
                continue;
            }
            // Putting it back takes it off the moved list: the last entry
            // takes its place, which is examined next.
            const int before = WorldMovedObjectCount();
            LayoutObjectPutBack(o);
            if (WorldMovedObjectCount() == before) ++i;
        }
    }

    // 10. Clean-up: bodies at rest and bodies of kind 0 gone out of the world.
    for (int i = 0; i < list->count;) {
        PhysicsObject* b = list->entries[i];
        const int32_t z = b->referencePosition.z;
        if (!b->awake || (b->GetKind() == 0 && (z < kLowest || z > kHighest))) {
            list->entries[i] = list->entries[list->count - 1];
            list->entries[--list->count] = nullptr;
            continue;
        }
        ++i;
    }
    FillPhysicsSoundStream(code);
}
