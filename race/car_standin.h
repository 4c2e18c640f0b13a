#pragma once
// The car as the race code sees it until the car record is built: a
// physics body of kind 1 with the few values the race reads. The car record
// (car/) replaces this file and race/car_access_standin.cpp.
#include "base/colour.h"
#include "car/carsetup.h"
#include "car/physics.h"
#include "world/pathlocator.h"

class Car : public PhysicsObject {
public:
    int GetKind() override { return 1; }
    bool IsLocallySimulated() override { return !remote; }

    bool remote = false;
    bool atRest = false;
    uint8_t located = 0;
    char code[4] = "XFG";
    float halfWidth = 0.9f;
    float fuel = 20.0f;
    float tankCapacity = 50.0f;
    float refuelRate = 2.0f;  // litres per second
    int32_t startsPrepared = 0;
    float referenceSpeed = 0.0f;  // m/s
    CarSetup* slotSetup = nullptr;
    ColourConfig* slotColours = nullptr;
    PathLocator locator;
};
