#pragma once
// A scripted driver for cars driven without a computer driver (the
// generated hot lap and the race tests): it steers for the path node some
// metres ahead, holds a speed band or a speed planned from the path's
// bends, and shifts gears through the car's shift inputs. Its controls go
// either straight into the car's inputs or into the player's controller,
// to be read as a player's would be.
#include <cstdint>
#include <vector>

class Car;
struct TrackPath;

struct ScriptedDriverSettings {
    float aimDistance = 12.0f;  // m: it aims at the first node this far ahead
    float aimTime = 0.0f;       // s: and as much farther as the car covers in this time
    float steerGain = 2.0f;     // steering per radian of heading error to the aim point
    // Without a speed plan: below speedLow the throttle, above speedHigh
    // the brake (m/s, pedal values 0..1).
    float speedLow = 11.0f, speedHigh = 14.0f;
    float throttle = 0.8f, brake = 0.3f;
    // A speed plan instead of the band (when cornerAcceleration > 0): at
    // most this sideways acceleration in a bend, reached by braking with
    // at most brakeDeceleration (m/s²), never above topSpeed (m/s).
    float cornerAcceleration = 0.0f, brakeDeceleration = 0.0f, topSpeed = 0.0f;
    float planAhead = 0.0f;  // s: the planned speed is taken this far ahead of the car
    uint8_t topGear = 0;     // the highest gear it shifts up into; 0: it never shifts
};

struct ScriptedDriver {
    Car* car = nullptr;
    ScriptedDriverSettings settings;
    int node = -1;  // the path node the car is at (-1 until found)
    float steer = 0.0f, throttle = 0.0f, brake = 0.0f, clutch = 0.0f;
    bool shiftUp = false, shiftDown = false;  // shift controls held this step
    int pressLeft = 0;                        // calls the shift control stays held
    int pressDirection = 0;                   // 1 up, -1 down
    int shiftWait = 0;                        // calls before the next shift is chosen
    std::vector<float> plan;                  // m/s at each main node of the path

    // The speed plan of the path (with settings.cornerAcceleration set).
    void Plan(const TrackPath* path);
    // The controls of one call; go false holds the car on the brake.
    void Think(const TrackPath* path, bool go);
    // Into the car's inputs, for a car that reads no controller.
    void ApplyInputs() const;
    // Into the player's controller (axes with their dead zones, and the
    // shift controls' buttons), for the own car of the game view.
    void ToController() const;
};
