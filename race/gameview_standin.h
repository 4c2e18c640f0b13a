#pragma once
// The game view as the race object and the car simulation see it until the
// game view is built: the few values they read. The game view (race/) replaces
// this record and race/gameview_standin.cpp.
#include <cstdint>

class Car;

struct GameViewStandInState {
    bool exists;
    Car* viewedCar;
    bool mprPlayback;      // a multiplayer replay plays back
    bool tyreWarmers;      // the race being set up has tyre warmers
    bool raceRunning;      // cleared by the first finish
    bool noWinnerYet;      // cleared when the winner is confirmed
};

extern GameViewStandInState GameViewStandIn;

// How often the start lights prepared every car for the start.
extern int32_t RaceStartsPrepared;
