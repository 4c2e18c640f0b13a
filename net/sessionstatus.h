#pragma once
// The multiplayer state that the status files show, and the host's
// welcome text.
#include "base/services.h"

// Replaces the state that GetMultiplayerStatus gives.
void SetMultiplayerStatus(const MultiplayerStatus& status);
// Replaces the session track code ("" until set).
void SetSessionTrackCode(const char* code);

constexpr int HOST_WELCOME_BYTES = 200;
extern char HostWelcomeText[HOST_WELCOME_BYTES];
