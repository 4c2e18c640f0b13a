#pragma once
// The connection list panels of a multiplayer session: in the setup screen
// between races and over the race. Each shows one row per connection (at
// most 48) with its driver name, its lag and the buttons to message, kick,
// ban, join or view it. Every action goes through the session: game
// messages are queued, control messages go to the host.
#include <cstdint>

#include "shell/process.h"

// Mode 0 shows the list, 1 and 2 also take clicks (the owner screen
// given); the setup and swap columns when their flags are set.
void DrawRaceConnectionList(ScreenProcess* owner, int mode, int setupColumn, int swapColumn);
void DrawSetupConnectionList(ScreenProcess* owner, float top, float bottom);
// The left edge the race list took in its last frame (the overlays keep
// clear of it).
extern float RaceConnectionListLeft;

// The lag byte as it is shown: below 100 v x 10 ms ("%d"), 100..189
// (v - 90) x 0.1 s ("%.1f"), from 190 (v - 180) s ("%.0f"); red from 100.
// The text goes into out; result true when it is shown in red.
bool FormatLag(uint8_t lag, char* out, int size);

// The button actions (value: the connection index).
void ConnListMessage(ScreenProcess* screen, int mouseEvent, intptr_t index);
// The host's "options" cell: the host options screen as the screen's child.
void ConnListHostOptions(ScreenProcess* screen, int mouseEvent, intptr_t index);
void ConnListKick(ScreenProcess* screen, int mouseEvent, intptr_t index);
void ConnListBan(ScreenProcess* screen, int mouseEvent, intptr_t index);
void ConnListJoin(ScreenProcess* screen, int mouseEvent, intptr_t index);
void ConnListTogglePositionKind(ScreenProcess* screen, int mouseEvent, intptr_t index);
void ConnListSendSetup(ScreenProcess* screen, int mouseEvent, intptr_t index);
void ConnListViewCar(ScreenProcess* screen, int mouseEvent, intptr_t index);
