#include "platform/handover.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace plat {

namespace {

constexpr char kMagic[4] = {'V', 'K', 'H', 'O'};
constexpr int kHeaderBytes = 6;
constexpr int kPacketMax = kHeaderBytes + 255;
// How long an accepted peer may take to deliver its packet.
constexpr int kReceiveWaitMs = 200;

int g_listener = -1;

// The 64-bit FNV-1a hash's offset basis and prime.
constexpr uint64_t kFnvOffsetBasis = 14695981039346656037ULL;
constexpr uint64_t kFnvPrime = 1099511628211ULL;

// Abstract socket address (first byte of the path zero) for the working
// folder: "vkr-handover-<uid>-<64-bit FNV-1a of the real path in hex>".
bool MakeAddress(sockaddr_un* addr, socklen_t* len) {
    char* real = realpath(".", nullptr);
    if (!real) return false;
    uint64_t h = kFnvOffsetBasis;
    for (const char* p = real; *p; ++p) {
        h ^= static_cast<unsigned char>(*p);
        h *= kFnvPrime;
    }
    free(real);
    std::memset(addr, 0, sizeof *addr);
    addr->sun_family = AF_UNIX;
    int n = std::snprintf(addr->sun_path + 1, sizeof addr->sun_path - 1, "vkr-handover-%u-%016llx",
                          static_cast<unsigned>(getuid()), static_cast<unsigned long long>(h));
    if (n <= 0 || n >= static_cast<int>(sizeof addr->sun_path - 1)) return false;
    *len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + n);
    return true;
}

bool PeerIsSameUser(int fd) {
    struct ucred cred;
    socklen_t len = sizeof cred;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred) return false;
    return cred.uid == getuid();
}

void SetReceiveTimeout(int fd, uint32_t ms) {
    struct timeval tv;
    tv.tv_sec = static_cast<time_t>(ms / 1000);
    tv.tv_usec = static_cast<suseconds_t>((ms % 1000) * 1000);
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

// Connects to the listener of the working folder; -1 when none listens or
// the listener is not this user's.
int ConnectToInstance() {
    sockaddr_un addr;
    socklen_t len;
    if (!MakeAddress(&addr, &len)) return -1;
    int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0 || !PeerIsSameUser(fd)) {
        close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

bool HandOverListen() {
    if (g_listener >= 0) return true;
    sockaddr_un addr;
    socklen_t len;
    if (!MakeAddress(&addr, &len)) return false;
    int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    // An abstract name is released by the kernel when its last socket
    // closes, so a failed bind means an instance is running.
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0 || listen(fd, 4) != 0) {
        close(fd);
        return false;
    }
    g_listener = fd;
    return true;
}

void HandOverStopListening() {
    if (g_listener >= 0) close(g_listener);
    g_listener = -1;
}

bool HandOverListening() { return g_listener >= 0; }

bool HandOverPoll(HandOverAnswerFn answer, void* user) {
    if (g_listener < 0 || !answer) return false;
    int fd = accept4(g_listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return false;
    if (!PeerIsSameUser(fd)) {
        close(fd);
        return false;
    }
    SetReceiveTimeout(fd, kReceiveWaitMs);
    unsigned char packet[kPacketMax];
    // MSG_TRUNC gives the packet's real length, so an oversized one is seen.
    ssize_t n = recv(fd, packet, sizeof packet, MSG_TRUNC);
    if (n < kHeaderBytes || n > kPacketMax || std::memcmp(packet, kMagic, 4) != 0 ||
        n != kHeaderBytes + packet[5]) {
        close(fd);
        return false;
    }
    HandOverRequest request;
    request.type = packet[4];
    int nameLen = packet[5];
    request.nameOk = nameLen <= HANDOVER_NAME_MAX &&
                     std::memchr(packet + kHeaderBytes, 0, static_cast<size_t>(nameLen)) == nullptr;
    request.name[0] = 0;
    if (request.nameOk) {
        std::memcpy(request.name, packet + kHeaderBytes, static_cast<size_t>(nameLen));
        request.name[nameLen] = 0;
    }
    int result = answer(request, user);
    unsigned char reply = static_cast<unsigned char>(result);
    send(fd, &reply, 1, MSG_NOSIGNAL);
    close(fd);
    return true;
}

bool HandOverInstanceRunning() {
    int fd = ConnectToInstance();
    if (fd < 0) return false;
    close(fd);
    return true;
}

int HandOverSend(int type, const char* name, uint32_t timeoutMs) {
    size_t nameLen = name ? std::strlen(name) : 0;
    if (nameLen > 255 || type < 0 || type > 255) return HANDOVER_FAILED;
    int fd = ConnectToInstance();
    if (fd < 0) return HANDOVER_NO_INSTANCE;
    unsigned char packet[kPacketMax];
    std::memcpy(packet, kMagic, 4);
    packet[4] = static_cast<unsigned char>(type);
    packet[5] = static_cast<unsigned char>(nameLen);
    if (nameLen) std::memcpy(packet + kHeaderBytes, name, nameLen);
    SetReceiveTimeout(fd, timeoutMs);
    int result = HANDOVER_FAILED;
    size_t total = kHeaderBytes + nameLen;
    if (send(fd, packet, total, MSG_NOSIGNAL) == static_cast<ssize_t>(total)) {
        unsigned char reply;
        if (recv(fd, &reply, 1, 0) == 1) result = reply;
    }
    close(fd);
    return result;
}

}  // namespace plat
