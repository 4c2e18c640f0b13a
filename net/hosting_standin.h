#pragma once
// Stand-in, replaced by the modules the multiplayer screens open or ask
// that are not built yet, each deleting its section: the host's
// registration with the master server (net/: the registration thread and
// its error text; the link itself is net/master.h), the host list and the hand-over of a join
// link from a second start (net/), the confirmation help screen
// (shell/). Each call is recorded in
// HostingCalls and the answers come from it, so that tests can set them.
#include <cstdint>

struct ScreenProcess;

struct HostingCallRecord {
    // Registration with the master server: whether its thread runs, what
    // the attempt came to (0 running, 1 done, -1 the connect failed, -2 the
    // registration was refused), whether a thread could be made, and the
    // user's "closed by me" mark.
    bool registrationRunning;
    int32_t registrationOutcome;
    bool threadRefused;
    bool linkClosedByUser;
    int32_t registrations;
    int32_t registrationErrorsShown;
    // Host list: opened, cleared.
    int32_t hostListsOpened;
    int32_t hostListsCleared;
    // A join handed over from a second start (a link): waiting.
    bool linkJoinWaiting;
    // The confirmation help screen: opened with its topic, and its answer.
    int32_t confirmsOpened;
    char lastConfirmTopic[16];
    bool confirmAccepted;
};
extern HostingCallRecord HostingCalls;
void ResetHostingCalls();

// ---- Master server: the host's registration ----------------------------------
bool RegistrationThreadRunning();
// Starts the registration thread; false when none could be made.
bool StartHostRegistration();
// The attempt's outcome: 0 still running, 1 registered, -1 the master server
// could not be reached (MasterError tells why), -2 it refused the
// registration.
int HostRegistrationOutcome();
void SetMasterLinkClosedByUser(bool closed);
// The text of a refused registration, shown over the screen (none: as a
// message).
void ShowRegistrationError(ScreenProcess* screen);

// ---- Host list and joining ----------------------------------------------------
ScreenProcess* OpenHostList(ScreenProcess* parent);
void ClearHostList();
// A join handed over by a second start, taken once.
bool TakeLinkJoin();


// ---- The help screen that asks for confirmation ----------------------------------
ScreenProcess* OpenConfirmHelp(ScreenProcess* parent, const char* title, const char* topic);
// Whether the last one was left with its accept button.
bool ConfirmHelpAccepted();
