// Stands in for the command processor's services of the multiplayer code
// and the car and view settings;
// each owning module replaces its part of this file.
#include "shell/command_services_standin.h"

#include <cmath>

#include "base/options.h"
#include "base/text.h"
#include "shell/services.h"

CommandServicesStandInState CommandServicesStandIn;

void ResetCommandServicesStandIn() {
    CommandServicesStandIn = CommandServicesStandInState{};
    CommandServicesStandIn.viewMode = 0;
}

namespace {
CommandServicesStandInState& S() { return CommandServicesStandIn; }
struct InitOnLoad {
    InitOnLoad() { ResetCommandServicesStandIn(); }
} g_init;
}  // namespace

bool GameFlowBusy() { return S().flowBusy; }


bool OwnCarIsFormula() { return S().formula; }
void SetOwnCarSiren(int state) { S().siren = state; }
void SetGameViewModeService(int mode) { S().viewMode = mode; }
int CurrentViewMode() { return S().viewMode; }
void FlagCarOptionsChanged() { ++S().carOptionsChanged; }
void SetVrConvergence(int eye, float radians) {
    if (eye == 0 || eye == 1) S().convergence[eye] = radians;
}
void SetDriverWheelTurn(float degrees) { S().wheelTurn = degrees; }
void SetSelectedCarName(const char* name) { SafeCopy(Options.selectedCar, name, sizeof Options.selectedCar); }
void SetAxisInvert(int function, int invert) {
    if (function >= 0 && function < 11) S().inverted[function] = invert;
}
