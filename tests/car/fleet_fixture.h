#pragma once
// A fleet of generated cars in the world physics step, driving under
// scripted controls on flat ground: spread apart, packed on a grid or
// side by side close enough to run into each other, in full physics or,
// for the last `coarse` of them, as remote cars in coarse physics. The car benchmarks time it; the step tests compare its states.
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
#include "race/session.h"

namespace fleet {

enum class Layout { kApart, kPacked, kTouching };

struct Fleet {
    std::vector<std::unique_ptr<Car>> cars;
    PhysicsObjectList list{};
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
        CurrentRace = nullptr;
        ClearImpactTables();
        for (int i = 0; i < count; ++i) {
            Car* car = CreateCarFromFile(CarCode(i % CAR_MODEL_COUNT));
            if (!car) break;
            // Packed: a grid of two columns 8 m apart; apart: 60 m between
            // cars; touching: rows of four 2.1 m apart, 5 m between rows.
            float x = 60.0f * (i % 8), y = 60.0f * (i / 8);
            if (layout == Layout::kPacked) {
                x = 4.0f * (i % 2);
                y = -8.0f * (i / 2) - 4.0f * (i % 2);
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
        }
        SetActivePhysicsList(&list);
        if (chdir(home.c_str()) != 0) return;
        for (int i = 0; i < 100; ++i) Step();  // on their springs
    }
    ~Fleet() { ClearActivePhysicsList(); }
    Fleet(const Fleet&) = delete;
    Fleet& operator=(const Fleet&) = delete;

    bool Built(int count) const { return static_cast<int>(cars.size()) == count; }

    void Step() {
        for (size_t i = 0; i < cars.size(); ++i) {
            Car& c = *cars[i];
            c.inputs[INPUT_THROTTLE] = static_cast<uint16_t>(30000 + (step * 37 + i * 911) % 30000);
            c.inputs[INPUT_STEER] = static_cast<uint16_t>(32768 + 6000 * std::sin(step * 0.005f + i));
            c.lastRecordStep = c.stepCounter;  // the remote cars keep receiving
        }
        WorldPhysicsStep(&list, 0);
        ++step;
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
