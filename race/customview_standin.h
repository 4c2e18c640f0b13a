#pragma once
// Stand-in, replaced by the camera and view files module of the race
// session: the per-car custom view settings that the View tab edits, bound
// to one car model and marked when changed, kept in memory only.
#include <cstdint>

constexpr int CUSTOM_VIEW_MIRRORS = 3;  // left, centre, right

struct CustomView {
    char carCode[4];  // the car model it is bound to; empty: none
    bool changed;
    // The driver's in-car view (camera mode 3).
    float inCarPitch, inCarRotation;  // rad
    float inCarOffset[3];             // m: x, y, z
    float inCarMirrorOffset[2];       // m: lateral, vertical
    // The car's custom view (camera mode 4).
    float customOffset[3];
    float customPitch, customRotation;
    float customMirrorOffset[2];
    int32_t lookFunction;      // 0..4
    int32_t accelShifts;       // 0 no, 1 yes
    int32_t mirrorMode;        // 0 off, 1 real, 2 virtual
    int32_t drawDriverWheel;   // 0..2
    int32_t clocksMode;        // 0..3
    int32_t drawMode;          // 0 none, 1 wheels, 2 body
    // Mirror angles, 0.1 degree units: [set: 0 in car, 1 custom][mirror][x, y].
    int16_t mirrorAngles[2][CUSTOM_VIEW_MIRRORS][2];

    bool HasCar() const { return carCode[0] != 0; }
    // Binds the view to a car model: a new code puts the settings of that
    // car in place (the stand-in keeps one set and clears it).
    void BindCar(const char* code);
};

extern CustomView PlayerCustomView;
// Set when the view code is to refresh its view from the settings.
extern bool ViewRefreshRequested;
