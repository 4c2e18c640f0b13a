#pragma once
// Stand-in, replaced by the modules the multiplayer screens open or ask
// that are not built yet, each deleting its section: the hand-over of a join
// link from a second start (net/), the confirmation help screen
// (shell/). Each call is recorded in
// HostingCalls and the answers come from it, so that tests can set them.
#include <cstdint>

struct ScreenProcess;

struct HostingCallRecord {
    // A join handed over from a second start (a link): waiting.
    bool linkJoinWaiting;
    // The confirmation help screen: opened with its topic, and its answer.
    int32_t confirmsOpened;
    char lastConfirmTopic[16];
    bool confirmAccepted;
};
extern HostingCallRecord HostingCalls;
void ResetHostingCalls();

// ---- Joining ----------------------------------------------------------------
// A join handed over by a second start, taken once.
bool TakeLinkJoin();


// ---- The help screen that asks for confirmation ----------------------------------
ScreenProcess* OpenConfirmHelp(ScreenProcess* parent, const char* title, const char* topic);
// Whether the last one was left with its accept button.
bool ConfirmHelpAccepted();
