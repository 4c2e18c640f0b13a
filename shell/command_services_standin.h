#pragma once
// Stands in for what the command processor needs of the multiplayer code
// and the car and view
// settings until those modules are built: a plain record that
// tests set, and what the commands asked of them. Each owning module
// replaces its part of this record and shell/command_services_standin.cpp.
#include <cstdint>
#include <string>
#include <vector>

struct CommandServicesStandInState {
    // Multiplayer
    bool flowBusy;
    // Car and view
    bool formula;
    int siren;
    int viewMode;
    int carOptionsChanged;
    float convergence[2];
    float wheelTurn;
    int inverted[11];
};

extern CommandServicesStandInState CommandServicesStandIn;
// The defaults: nothing open.
void ResetCommandServicesStandIn();
