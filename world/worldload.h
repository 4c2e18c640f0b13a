#pragma once
// The load status that the loading screen shows while a world loads, and
// the program-wide values the loader consults.
#include <cstdint>

#include "base/language.h"

constexpr int LOAD_STATUS_BYTES = 64;
// The status text: a language text, or "%s %d%%" of one and a percentage.
extern char LoadStatusText[LOAD_STATUS_BYTES];
void SetLoadStatus(const char* text);
void SetLoadProgress(const char* text, int percent);
// done of total as a percentage rounded to the nearest (1 of 3: 33, 2 of 3: 67).
int LoadPercent(int32_t done, int32_t total);

// The game rule version (20 in live play; lowered while an older replay is
// opened) and the time budget of the sliced load states (ms).
extern int32_t GameVersion;
constexpr uint32_t LOAD_TIME_BUDGET_MS = 50;
