#pragma once
// The host's registration with the master server. One worker thread
// connects (request mode 2 with the host's name, flags and port), waits up
// to 12 s for the verdict, then tells the program version, sends the host
// details and, for a host that regains its link with guests on it, the
// master ids of its connections. An accepted registration leaves the link
// open for the host's reports (net/masterlink.h); a refused one closes it.
// The main thread only reads the state words while the thread runs.
#include <atomic>
#include <cstdint>

struct ScreenProcess;

// The outcome of the last registration: 0 none yet, else why it failed.
enum RegistrationResult : int32_t {
    REGISTRATION_NONE = 0,
    REGISTRATION_LINK_LOST = 1,     // "Error while waiting for reply"
    REGISTRATION_NAME_IN_USE = 2,   // "Host name is already in use"
    REGISTRATION_UNEXPECTED = 3,    // "Unexpected reply"
    REGISTRATION_SERVER_TEXT = 4,   // the server's own words
    REGISTRATION_BAD_SIZE = 5,      // "Unexpected size packet"
    REGISTRATION_NO_REPLY = 6,      // "No reply from master server"
};

struct RegistrationState {
    std::atomic<int32_t> running{0};
    std::atomic<int32_t> success{0};
    std::atomic<int32_t> result{0};
    char serverText[32];
    // Set while the start-new-host screen is open: its first registration
    // has no connections to tell of.
    std::atomic<int32_t> noList{0};
};
extern RegistrationState Registration;

// The local user's master id, handed out by an accepting server (0 none).
extern std::atomic<uint32_t> LocalMasterId;

// Starts the registration thread: false when one runs already or no thread
// could be made. Clears the success flag and the result first.
bool StartHostRegistration();
void HostRegistrationThread(void*);
// The thread's handler of what the server answers while it waits.
void OnRegistrationReply(int context, int length, const uint8_t* frame);
bool RegistrationThreadRunning();
// For the screens that wait on it: 0 still running, 1 registered, -1 the
// master server was not reached (MasterError tells why), -2 it refused
// (ShowRegistrationError tells why).
int HostRegistrationOutcome();
// The text of the result over the screen, or as a system message in the
// error colour without one.
void ShowRegistrationError(ScreenProcess* screen);
const char* RegistrationErrorText(int result);
