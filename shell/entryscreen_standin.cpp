// Stands in for the entry screen (main menu), which replaces this file. It
// names the replay given as the argument or handed over by another
// instance (the replay viewer will open it), opens the options screen on O,
// ends on Escape, and in a
// headless run without a reason to stay ends itself once it has been up for
// a few frames, so that the program always comes to an end.
#include <cstring>

#include "base/cmdline.h"
#include "base/colour.h"
#include "base/debuglog.h"
#include "base/services.h"
#include "base/text.h"
#include "shell/entryscreen.h"
#include "shell/handover.h"
#include "shell/process.h"
#include "shell/services.h"
#include "shell/window.h"

int EntryScreenHeadlessFrames = 0;

namespace {

struct EntryScreen {
    ScreenProcess head;
    int frames;
};
EntryScreen g_entry;
bool g_seen = false;

constexpr Colour kInfoColour = {200, 200, 200, 0};

ScreenProcess* EntryFrame(ScreenProcess* process) {
    EntryScreen* screen = reinterpret_cast<EntryScreen*>(process);
    if (!process->alive) {
        EntryScreenActive = false;
        return nullptr;
    }
    const bool hasChild = process->child != nullptr;
    // Under every screen: the remote control programs are served, and
    // their buttons are drawn while nothing is open over this screen.
    const bool buttons = !hasChild && DexlinkButtonSummary() != 0;
    DexlinkFramePoll(buttons);
    ProcessPrologue(process);  // nothing is drawn yet, so NoDraw does not matter
    if (hasChild) {
        RunSub(process);
        EntryScreenActive = false;
        return process;
    }
    if (!process->alive) {
        EntryScreenActive = false;
        return process;  // freed next frame
    }
    EntryScreenActive = ActiveScreen == process;
    if (DexlinkButtonSummary()) DexlinkPutButtons(process, true);
    if (screen->frames++ == 0) {
        Log("entry screen");
        g_seen = true;
        // A host or a join asked for on the command line opens over it.
        StartMultiplayerFromCommandLine(process);
    }
    if (HandOverType) {
        // The replay viewer opens it once it exists; for now it is named.
        LogF("replay to open : %s", HandOverName);
        MsgF2("Replay to open :", HandOverName, kInfoColour);
        HandOverType = 0;
    }
    if (EntryScreenHeadlessFrames > 0 && screen->frames >= EntryScreenHeadlessFrames) {
        Log("headless run: leaving the entry screen");
        Terminate(process);
    }
    return process;
}

// Escape ends the program; O opens the options screen; I clears the buttons
// of the host's programs, Shift+I those of the programs beside this
// simulator.
void EntryKey(ScreenProcess* process, int key) {
    if (key == 27) Terminate(process);
    if ((key == 'O' || key == 'o') && !process->child) AddSub(process, OpenOptions(process));
    if (key == 'I' || key == 'i') DexlinkClearButtons(ShiftDown != 0);
}

}  // namespace

bool EntryScreenSeen() { return g_seen; }

ScreenProcess* CreateEntryScreen() {
    std::memset(&g_entry, 0, sizeof g_entry);
    InitProcess(&g_entry.head, nullptr, EntryFrame, EntryKey, ProcessButtonsForward, nullptr, 1, 0);
    SetActiveScreen(&g_entry.head);
    // A replay given as the program's argument is opened like one handed over.
    if (ReplayArgumentType && ReplayArgumentName[0] && !HandOverType) {
        SafeCopy(HandOverName, ReplayArgumentName, HAND_OVER_NAME_BYTES);
        HandOverType = ReplayArgumentType;
    }
    return &g_entry.head;
}
