#pragma once
// Joining a host: the join screen takes a guest from the host's address (or
// its name, or a user's name, looked up through the master server) to a
// running session through 29 states (connect, password answer, the
// host's track loaded, skins, the host's queue, the UDP test, the new-user
// packet, the session's initial state, the first flow step played), with a
// time-out for each wait. Every frame it polls the host connection with the
// handler that fits its state and shows one status line. The host's side is
// net/hostjoin.h.
#include <cstdint>

struct ScreenProcess;

// Join kinds.
constexpr int JOIN_KIND_HOST = 0;       // join the given host (by address, or by name through the master server)
constexpr int JOIN_KIND_FIND_USER = 1;  // find a user through the master server
constexpr int JOIN_KIND_RECONNECT = 2;  // starts by itself after 2 s

// The join states that the tests and the status read.
enum JoinState : int32_t {
    JOIN_FORM = 0,
    JOIN_FIND_USER = 1,
    JOIN_MASTER_USER_LINK = 2,
    JOIN_FIND_HOST = 3,
    JOIN_MASTER_HOST_LINK = 4,
    JOIN_WAIT_USER = 5,
    JOIN_WAIT_HOST_ADDRESS = 6,
    JOIN_CONNECT = 7,
    JOIN_CONNECTING = 8,
    JOIN_LEAVE_MASTER = 9,
    JOIN_CONNECTING_ANNOUNCED = 10,
    JOIN_WAIT_TRACK = 11,
    JOIN_LOAD_TRACK = 14,
    JOIN_LOADING = 15,
    JOIN_WAIT_SKINS = 16,
    JOIN_SKIN = 17,
    JOIN_SKIN_DOWNLOAD = 18,
    JOIN_WELCOME = 19,
    JOIN_WAIT_OK = 20,
    JOIN_UDP = 21,
    JOIN_WORKER = 22,
    JOIN_WAIT_GUEST_INFO = 23,
    JOIN_NEW_USER = 25,
    JOIN_WAIT_DRIVERS = 27,
    JOIN_FIRST_MESSAGES = 28,
};

// The join settings (also written by the host list and the menus).
struct JoinSettingsRecord {
    uint8_t viaMaster;    // join through the master server
    uint8_t byHostName;   // the host is named, not addressed
    char hostIp[16];      // "host_ip"
    char hostPort[6];     // "host_port"
    char hostName[32];    // "host_nm"
    char password[16];    // "host_pw"
    char connectAddress[16];
    char connectPort[6];
    char shownName[32];   // the host's name as it told it
    uint8_t udpReplyReceived;
};
extern JoinSettingsRecord JoinSettings;

// Opens the join screen over the parent for a host by address or name, a
// port, the password typed and the kind; it becomes the active screen. With
// a host given (kind 0) the join starts at once: an address directly, a
// name through the master server. Kind 1 asks the master server where the
// user named in place of the host is. Result the screen.
ScreenProcess* OpenJoinScreen(ScreenProcess* parent, const char* hostOrAddress, const char* port,
                              const char* password, int kind, int storedHost);
// The screen, or none.
ScreenProcess* JoinScreenProcess();
int JoinScreenState();
int JoinScreenKind();
const char* JoinStatusText();
// Starts (again) from the form: a local-network address joins directly.
void StartJoin(ScreenProcess* screen);

// The replies of the host (and of the master server) before the initial
// state, told apart by length.
void JoinReply(int length, const uint8_t* packet);
