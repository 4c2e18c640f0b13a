#pragma once
// The session track and its code, and the host's welcome text.
#include "base/services.h"

// The session track: a track site's name, its configuration (1-based),
// variant (0 none, 1 reversed, 2 and 3 the other variants) and environment
// preset.
void SetSessionTrack(const char* name, int configuration, int variant, int environment);
void SetSessionTrackCode(const char* code);

constexpr int HOST_WELCOME_BYTES = 200;
extern char HostWelcomeText[HOST_WELCOME_BYTES];
