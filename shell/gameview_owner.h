#pragma once
// The screens that own a game view (the entry screen for replays, the game
// setup screen for races, the training lessons) hand it their keys and
// mouse events while it runs.
#include "shell/process.h"

// A key for the running game view: Escape opens the in-race menu over it,
// Shift + F2 and Shift + F3 halve and double the game speed; every other key
// goes to the view (V changes the view, Tab the viewed car ...).
void OwnerGameViewKey(ScreenProcess* owner, int key);
// A mouse event: the frame's buttons first.
void OwnerGameViewMouse(ScreenProcess* owner, MouseEvent* event);
