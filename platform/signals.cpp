#include "platform/signals.h"

#include <signal.h>

namespace plat {

namespace {
volatile sig_atomic_t g_signal = 0;

void OnSignal(int number) { g_signal = number; }
}  // namespace

void InstallTerminationHandlers() {
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

bool TerminationRequested() { return g_signal != 0; }
int TerminationSignal() { return g_signal; }
void ClearTerminationRequest() { g_signal = 0; }

}  // namespace plat
