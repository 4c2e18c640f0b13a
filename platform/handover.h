#pragma once
// The channel by which a second start of the program hands a file over to
// the instance that already runs in the same working folder.
//
// The running instance listens on a local socket whose name is made from
// the user id and a hash of the real path of its working folder, so two
// instances started in different folders never see each other. A request
// is one packet: the four bytes "VKHO", the file type (one byte), the
// length of the name (one byte, 0..255) and the name's bytes without a
// terminator. The answer is one byte. Both sides check that the other end
// belongs to the same user; anything else is dropped unanswered.
#include <cstddef>
#include <cstdint>

namespace plat {

// Longest name a request can carry that the receiver will read.
constexpr int HANDOVER_NAME_MAX = 64;

struct HandOverRequest {
    int type;                          // 0..255
    bool nameOk;                       // the name was at most HANDOVER_NAME_MAX bytes, no zero byte
    char name[HANDOVER_NAME_MAX + 1];  // "" unless nameOk
};

// Starts listening as the running instance of the working folder. Result
// false when another instance of this folder listens already or the socket
// cannot be made. Listening again while listening does nothing.
bool HandOverListen();
void HandOverStopListening();
bool HandOverListening();

// Called by the main loop: takes at most one waiting request, asks answer
// for the reply and sends it back. Never waits for a connection; a peer
// that connected waits at most a fraction of a second for its packet.
// Result true when a request was answered.
using HandOverAnswerFn = int (*)(const HandOverRequest& request, void* user);
bool HandOverPoll(HandOverAnswerFn answer, void* user);

// Whether an instance listens for the working folder.
bool HandOverInstanceRunning();

// Result codes of HandOverSend besides the answer byte 0..255.
constexpr int HANDOVER_NO_INSTANCE = -1;  // nobody (of this user) listens here
constexpr int HANDOVER_FAILED = -2;       // the request or its answer did not get through

// Sends a request to the running instance and waits at most timeoutMs for
// its answer. name may be null (sent as empty); names longer than 255
// bytes cannot be sent (HANDOVER_FAILED).
int HandOverSend(int type, const char* name, uint32_t timeoutMs);

}  // namespace plat
