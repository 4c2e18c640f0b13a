#pragma once
// A fleet of generated cars in the world physics step, driving under
// scripted controls on flat ground: spread apart, packed in contact (in the
// empty world, each car in a race slot: two columns wheel to wheel, every
// row pushing on a braked front row), or side by side close enough to run
// into each other, in full physics or, for the last `coarse` of them, as
// remote cars in coarse physics. The car benchmarks time it; the step tests
// compare its states.
// The caller names the folder that holds the generated data.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "car/car.h"
#include "car/carcatalogue.h"
#include "car/impacts.h"
#include "car/tyre_curve.h"
#include "car/vehicleclass.h"
#include "car/worldstep.h"
#include "devices/controls.h"
#include "net/flow.h"
#include "race/session.h"
#include "world/empty_world.h"

namespace fleet {

enum class Layout { kApart, kPacked, kTouching };

// The packed grid: the columns' centre lines (m) a car's width apart and
// the rows a car's length apart, so that neighbours touch.
constexpr float kPackedColumnX = 1.9f;
constexpr float kPackedRowY = 4.6f;

struct Fleet {
    std::vector<std::unique_ptr<Car>> cars;
    PhysicsObjectList list{};
    RaceSession race;  // the packed cars' slots
    bool packed = false;
    int step = 0;

    Fleet(const char* dataRoot, int count, bool packed, int coarse)
        : Fleet(dataRoot, count, packed ? Layout::kPacked : Layout::kApart, coarse) {}
    Fleet(const char* dataRoot, int count, Layout layout, int coarse) {
        BuildAxisCurves();
        InitVehicleClasses();
        InitGripTable();
        char here[4096];
        std::string home = getcwd(here, sizeof here) ? here : ".";
        if (chdir(dataRoot) != 0) return;
        packed = layout == Layout::kPacked;
        CurrentRace = nullptr;
        if (packed) {
            // Bodies meet only in a world (the empty one: the plane z = 0)
            // and contacts are between the cars of race slots.
            EmptyWorld.loaded = true;
            race.Reset();
            CurrentRace = &race;
        }
        ClearImpactTables();
        for (int i = 0; i < count; ++i) {
            Car* car = CreateCarFromFile(CarCode(i % CAR_MODEL_COUNT));
            if (!car) break;
            // Packed: two columns, side by side and nose to tail; apart:
            // 60 m between cars; touching: rows of four 2.1 m apart, 5 m
            // between rows.
            float x = 60.0f * (i % 8), y = 60.0f * (i / 8);
            if (layout == Layout::kPacked) {
                x = kPackedColumnX * (i % 2);
                y = -kPackedRowY * (i / 2);
            } else if (layout == Layout::kTouching) {
                x = 2.1f * (i % 4);
                y = -5.0f * (i / 4);
            }
            car->referencePosition =
                FixVec{static_cast<int32_t>(x * 65536.0f), static_cast<int32_t>(y * 65536.0f), 0};
            car->PlaceOnTrack(0.0f, 0, 0);
            car->ApplyPlayerAids(1u << 9);
            car->inputs[INPUT_IGNITION] = 1;
            car->UpdateStarter();
            car->inputs[INPUT_IGNITION] = 0;
            car->gear = car->selectedGear = 2;
            if (i >= count - coarse) {
                car->MakeRemote();
                car->recordState = 0;
                car->simplified = 1;
            }
            list.Add(car);
            cars.emplace_back(car);
            if (packed) {
                PlayerSlot& slot = race.players[i];
                slot.car = car;
                slot.desc.playerId = static_cast<uint8_t>(i + 1);
                slot.desc.kind = PLAYER_LOCAL;
                race.playerCount = i + 1;
            }
        }
        SetActivePhysicsList(&list);
        if (chdir(home.c_str()) != 0) return;
        for (int i = 0; i < 100; ++i) Step();  // on their springs
    }
    ~Fleet() {
        ClearActivePhysicsList();
        if (!packed) return;
        for (PlayerSlot& p : race.players) p.car = nullptr;
        if (CurrentRace == &race) CurrentRace = nullptr;
        EmptyWorld.loaded = false;
    }
    Fleet(const Fleet&) = delete;
    Fleet& operator=(const Fleet&) = delete;

    bool Built(int count) const { return static_cast<int>(cars.size()) == count; }

    void Step() {
        for (size_t i = 0; i < cars.size(); ++i) {
            Car& c = *cars[i];
            c.inputs[INPUT_THROTTLE] = static_cast<uint16_t>(30000 + (step * 37 + i * 911) % 30000);
            c.inputs[INPUT_STEER] = static_cast<uint16_t>(32768 + 6000 * std::sin(step * 0.005f + i));
            // Packed, the front row holds its brakes: every row behind
            // pushes on the one ahead.
            if (packed && i < 2) {
                c.inputs[INPUT_THROTTLE] = 0;
                c.inputs[INPUT_BRAKE] = 65535;
            }
            c.lastRecordStep = c.stepCounter;  // the remote cars keep receiving
        }
        WorldPhysicsStep(&list, 0);
        if (packed) ClearOutgoingBundle();  // the contact messages go nowhere
        ++step;
    }

    // The pairs of cars with a contact point of one on the hull of the other.
    int TouchingPairs() const {
        int pairs = 0;
        for (size_t a = 0; a < cars.size(); ++a)
            for (size_t b = a + 1; b < cars.size(); ++b) {
                bool touch = false;
                for (int k = 0; k < cars[a]->pointCount && !touch; ++k)
                    touch = cars[a]->points[k].probe.body == cars[b].get() && cars[a]->points[k].contactKind != 0;
                for (int k = 0; k < cars[b]->pointCount && !touch; ++k)
                    touch = cars[b]->points[k].probe.body == cars[a].get() && cars[b]->points[k].contactKind != 0;
                pairs += touch;
            }
        return pairs;
    }
};

// 64-bit FNV-1a over what the step moves of a car, continuing from h.
inline uint64_t CarStateHash(const Car& c, uint64_t h) {
    auto mix = [&h](const void* p, size_t n) {
        const uint8_t* b = static_cast<const uint8_t*>(p);
        for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    };
    mix(&c.referencePosition, sizeof c.referencePosition);
    mix(&c.orientation, sizeof c.orientation);
    mix(&c.velocity, sizeof c.velocity);
    mix(&c.angularMomentum, sizeof c.angularMomentum);
    mix(&c.engine.engineSpeed, sizeof c.engine.engineSpeed);
    mix(&c.engine.throttle, sizeof c.engine.throttle);
    mix(&c.fuel, sizeof c.fuel);
    mix(&c.gear, sizeof c.gear);
    mix(c.inputs, sizeof c.inputs);
    for (int i = 0; i < c.wheelCount; ++i) {
        const CarWheel& w = c.wheels[i];
        mix(&w.spinSpeed, sizeof w.spinSpeed);
        mix(&w.compression, sizeof w.compression);
        mix(&w.bodyForce, sizeof w.bodyForce);
        mix(&w.deflectionVector, sizeof w.deflectionVector);
        mix(&w.steerAngle, sizeof w.steerAngle);
        mix(w.segments, sizeof w.segments);
    }
    return h;
}

}  // namespace fleet
