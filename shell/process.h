#pragma once
// Screen processes: the head of every screen, menu and dialog, the
// operations that link, run and end them, the program-wide close request
// and the two small mode stacks that screens push while they are shown.
//
// A screen's record starts with a ScreenProcess; its own fields follow. The
// frame handler is called once per frame (by the main loop for the root, by
// the parent's RunSub for a child) and returns the process to keep in its
// slot: itself, a successor, or null once it has ended and freed itself.
#include <cstdint>

#include "base/services.h"

// The record given to a screen's mouse handler.
struct MouseEvent {
    int32_t dx, dy;     // pixels moved since the previous event (0 outside the client area)
    int32_t leftDown;   // left button held
    int32_t rightDown;  // right button held
    int32_t press;      // 1 left, 2 right, +4 with Ctrl, +8 with Shift; 0 none
    int32_t wheel;      // 1 up, 2 down, 0 none
    int32_t release;    // 1 left, 2 right, 0 none
};

using FrameHandler = ScreenProcess* (*)(ScreenProcess* process);
using KeyHandler = void (*)(ScreenProcess* process, int key);
using MouseHandler = void (*)(ScreenProcess* process, MouseEvent* event);

struct ScreenProcess {
    ScreenProcess* parent;
    ScreenProcess* child;
    uint8_t alive;
    uint8_t rawKeys;  // takes key codes and no characters (never without graphics)
    uint8_t overlay;  // drawn over its parent, which keeps drawing
    uint8_t initFlag;
    const char* backgroundPicture;
    FrameHandler frame;
    KeyHandler key;
    MouseHandler mouse;
};

// The process that receives keys, characters and mouse events.
extern ScreenProcess* ActiveScreen;
// 0 normally; 1 every screen ends at its next frame; 2 the same after a live
// multiplayer host disconnected its guests.
extern int32_t CloseAllScreens;
extern int32_t CloseReason;  // 1: the close came from "/entry" (the entry screen stays)
extern int32_t HostClosing;

void InitProcess(ScreenProcess* process, ScreenProcess* parent, FrameHandler frame, KeyHandler key,
                 MouseHandler mouse, const char* backgroundPicture, int rawKeys, int overlay);
// Removes an existing child (tag "AddSub") and stores the new one.
void AddSub(ScreenProcess* process, ScreenProcess* child);
// Ends the child and runs it once so that it frees itself; reports with tag.
void RemoveSub(ScreenProcess* process, const char* tag);
// Runs the child's frame and keeps what it returns; result the new child.
ScreenProcess* RunSub(ScreenProcess* process);
void Terminate(ScreenProcess* process);
void TerminateThis(ScreenProcess* process);
void DetachChild(ScreenProcess* process);
// The common start of a frame handler: 1 while a child runs; ends the
// process when the screens close; otherwise NoDraw.
int ProcessPrologue(ScreenProcess* process);
// The start of a dialog's or sub-screen's frame: the prologue, and the
// child's frame while there is one. True when the frame does nothing more
// this time (a child ran, or the process was just ended).
bool RunChildFirst(ScreenProcess* process);
// Enter, Escape, Q and X end the process.
void DefaultProcessKey(ScreenProcess* process, int key);
void ProcessButtonsForward(ScreenProcess* process, MouseEvent* event);
void SetActiveScreen(ScreenProcess* process);

// Mode stacks: 16 entries, index 0 the base, depth at most 15.
constexpr int MODE_STACK_DEPTH = 15;
void PushScreenMode(uint32_t mode);
void PopScreenMode();
void InsertScreenMode(uint32_t mode);  // under a top mode 1
void RemoveScreenMode();               // the one under a top mode 1
uint32_t TopScreenMode();
int ScreenModeDepth();
void PushInputMode(uint8_t mode);
void PopInputMode();
uint8_t TopInputMode();
int InputModeDepth();

// Puts the close request, the active screen and the stacks back as at start.
void ResetScreenProcesses();
