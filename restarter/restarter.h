#pragma once
// vkr_restart: completes an automatic update once the program has ended.
// It waits for the program of its folder to end, reads and deletes the
// restarter data file, checks and runs each listed package in turn, asks
// whether to start the program again, deletes the packages that ran and
// starts "VKR" when the answer is yes.
#include <cstdint>

#include "net/update_trust.h"

// The whole run; the result is the exit code (0 when the work ran to its
// end, 1 on a failure or an empty command line). Packages are run only
// when their signature holds under key.
int RestarterMain(int argc, char** argv, const uint8_t key[UPDATE_KEY_BYTES]);

// How the restarter speaks: message boxes when a display exists, else
// lines on standard error. Ask answers false (no) when nobody can be
// asked.
enum RestarterIcon { RESTARTER_INFORMATION, RESTARTER_WARNING };
void RestarterShow(const char* caption, const char* text, RestarterIcon icon);
bool RestarterAsk(const char* caption, const char* question);
