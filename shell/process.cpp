#include "shell/process.h"

#include "base/colour.h"
#include "shell/buttons.h"
#include "shell/dialogs.h"
#include "shell/mainloop.h"
#include "shell/messagelist.h"
#include "shell/services.h"

ScreenProcess* ActiveScreen = nullptr;
int32_t CloseAllScreens = 0;
int32_t CloseReason = 0;
int32_t HostClosing = 0;

namespace {

uint32_t g_screenModes[MODE_STACK_DEPTH + 1];
int g_screenDepth = 0;
uint8_t g_inputModes[MODE_STACK_DEPTH + 1];
int g_inputDepth = 0;

constexpr Colour kInfoColour = {200, 200, 200, 0};
constexpr Colour kErrorColour = {250, 140, 120, 0};

}  // namespace

void InitProcess(ScreenProcess* process, ScreenProcess* parent, FrameHandler frame, KeyHandler key,
                 MouseHandler mouse, const char* backgroundPicture, int rawKeys, int overlay) {
    process->parent = parent;
    process->child = nullptr;
    process->alive = 1;
    process->rawKeys = GraphicsEnabled && rawKeys ? 1 : 0;
    process->overlay = overlay ? 1 : 0;
    process->initFlag = 1;
    process->backgroundPicture = backgroundPicture;
    process->frame = frame;
    process->key = key;
    process->mouse = mouse;
}

void AddSub(ScreenProcess* process, ScreenProcess* child) {
    if (!child) return;
    if (process->child) RemoveSub(process, "AddSub");
    process->child = child;
}

void RemoveSub(ScreenProcess* process, const char* tag) {
    ScreenProcess* child = process->child;
    if (!child) return;
    Terminate(child);
    process->child = child->frame ? child->frame(child) : nullptr;
    if (!process->child)
        MsgWithColonTag(tag, "removed subprocess", kInfoColour);
    else
        MsgWithColonTag(tag, "failed to remove subprocess", kErrorColour);
}

ScreenProcess* RunSub(ScreenProcess* process) {
    if (process->child && process->child->frame) process->child = process->child->frame(process->child);
    return process->child;
}

void Terminate(ScreenProcess* process) {
    if (process->child) RemoveSub(process, "Terminate");
    SetActiveScreen(process->parent);
    process->alive = 0;
}

void TerminateThis(ScreenProcess* process) { Terminate(process); }

void DetachChild(ScreenProcess* process) {
    process->child = nullptr;
    if (GraphicsEnabled) DialogOpen = 0;
    SetActiveScreen(process);
}

int ProcessPrologue(ScreenProcess* process) {
    if (process->child) return 1;
    if (CloseAllScreens && process->alive) Terminate(process);
    return NoDraw;
}

bool RunChildFirst(ScreenProcess* process) {
    const bool hasChild = process->child != nullptr;
    ProcessPrologue(process);
    if (hasChild) {
        RunSub(process);
        return true;
    }
    return !process->alive;
}

void DefaultProcessKey(ScreenProcess* process, int key) {
    if (key == 13 || key == 27 || key == 'Q' || key == 'X') Terminate(process);
}

void ProcessButtonsForward(ScreenProcess* process, MouseEvent* event) { ProcessButtons(process, event); }

void SetActiveScreen(ScreenProcess* process) {
    ActiveScreen = process;
    if (process && process->backgroundPicture) SetBackgroundPicture(process->backgroundPicture);
}

void RequestCloseAllScreens(int reason) {
    if (CloseAllScreens) return;
    CloseAllScreens = 1;
    if (reason) {
        CloseReason = reason;
        return;
    }
    // No multiplayer host runs yet; the remote-control link closes and
    // sound stops.
    DexlinkClose();
    StopSound();
    SetBackgroundPicture(nullptr);
}

void PushScreenMode(uint32_t mode) {
    if (g_screenDepth < MODE_STACK_DEPTH) g_screenModes[++g_screenDepth] = mode;
}

void PopScreenMode() {
    if (g_screenDepth > 0) --g_screenDepth;
}

void InsertScreenMode(uint32_t mode) {
    if (TopScreenMode() == 1) {
        PopScreenMode();
        PushScreenMode(mode);
        PushScreenMode(1);
    } else {
        PushScreenMode(mode);
    }
}

void RemoveScreenMode() {
    if (TopScreenMode() == 1) {
        PopScreenMode();
        PopScreenMode();
        PushScreenMode(1);
    } else {
        PopScreenMode();
    }
}

uint32_t TopScreenMode() { return g_screenModes[g_screenDepth]; }
int ScreenModeDepth() { return g_screenDepth; }

void PushInputMode(uint8_t mode) {
    if (g_inputDepth < MODE_STACK_DEPTH) g_inputModes[++g_inputDepth] = mode;
}

void PopInputMode() {
    if (g_inputDepth > 0) --g_inputDepth;
}

uint8_t TopInputMode() { return g_inputModes[g_inputDepth]; }
int InputModeDepth() { return g_inputDepth; }

void ResetScreenProcesses() {
    ActiveScreen = nullptr;
    CloseAllScreens = 0;
    CloseReason = 0;
    HostClosing = 0;
    g_screenDepth = 0;
    g_screenModes[0] = 0;
    g_inputDepth = 0;
    g_inputModes[0] = 0;
}
