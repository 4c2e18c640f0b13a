#pragma once
// The requests of the service manager or the terminal to end the program
// (SIGTERM, SIGINT). The handler only records the request; the main loop
// reads it and ends the program the orderly way.

namespace plat {

// Installs the handlers for SIGTERM and SIGINT (once is enough).
void InstallTerminationHandlers();
// Whether one of them arrived, and which (0 none).
bool TerminationRequested();
int TerminationSignal();
// Forgets a recorded request (tests).
void ClearTerminationRequest();

}  // namespace plat
