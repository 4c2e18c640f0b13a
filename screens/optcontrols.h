#pragma once
// The Controls tab's values that others read.
#include <cstdint>

struct ScreenProcess;

// The sub-page shown: 0 "Buttons 1", 1 "Buttons 2", 2 "CTRL +", 3 "ALT +",
// 4 "Axes / FF", 5 "Shifter"; kept while the program runs.
extern int32_t ControlsSubPage;
// The open Controls tab, or none.
extern ScreenProcess* ControlsTabOpen;
// Asks the main loop to start the controllers again, only while the
// Controls tab is open (after a command changed a controller setting).
void RequestControllerRefreshIfOpen();
