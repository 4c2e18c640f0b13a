#include "platform/sockets.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstdio>

#include <atomic>

namespace plat {

namespace {

thread_local int t_lastError = 0;
std::atomic<bool> g_started{false};
std::atomic<int> g_startCount{0};

int Fail() {
    t_lastError = SocketErrorFromErrno(errno);
    return -1;
}

sockaddr_in ToSockaddr(const NetAddress& a) {
    sockaddr_in s{};
    s.sin_family = AF_INET;
    s.sin_addr.s_addr = htonl(a.ip);
    s.sin_port = htons(a.port);
    return s;
}

NetAddress FromSockaddr(const sockaddr_in& s) {
    return NetAddress{ntohl(s.sin_addr.s_addr), ntohs(s.sin_port)};
}

}  // namespace

int SocketErrorFromErrno(int error) {
    switch (error) {
        case EINTR: return SOCKERR_INTR;
        case EACCES: return SOCKERR_ACCES;
        case EFAULT: return SOCKERR_FAULT;
        case EINVAL: return SOCKERR_INVAL;
#if EAGAIN != EWOULDBLOCK
        case EAGAIN:
#endif
        case EWOULDBLOCK: return SOCKERR_WOULDBLOCK;
        case EINPROGRESS:
        case EALREADY: return SOCKERR_INPROGRESS;
        case ENOTSOCK:
        case EBADF: return SOCKERR_NOTSOCK;
        case EMSGSIZE: return SOCKERR_MSGSIZE;
        case EOPNOTSUPP: return SOCKERR_OPNOTSUPP;
        case ENETDOWN: return SOCKERR_NETDOWN;
        case ENETRESET: return SOCKERR_NETRESET;
        case ECONNABORTED: return SOCKERR_CONNABORTED;
        case ECONNRESET: return SOCKERR_CONNRESET;
        case EPIPE:
        case ESHUTDOWN: return SOCKERR_SHUTDOWN;
        case ENOBUFS:
        case ENOMEM: return SOCKERR_NOBUFS;
        case ENOTCONN: return SOCKERR_NOTCONN;
        case ETIMEDOUT: return SOCKERR_TIMEDOUT;
        case ECONNREFUSED: return SOCKERR_CONNREFUSED;
        case EHOSTUNREACH:
        case ENETUNREACH: return SOCKERR_HOSTUNREACH;
        default: return SOCKERR_OTHER;
    }
}

int LastSocketError() { return t_lastError; }
void SetLastSocketError(int code) { t_lastError = code; }

bool SocketsStart() {
    // A peer that closes while we send must give an error, not end us.
    std::signal(SIGPIPE, SIG_IGN);
    g_started = true;
    ++g_startCount;
    return true;
}

void SocketsStop() { g_started = false; }
bool SocketsStarted() { return g_started; }
int SocketsStartCount() { return g_startCount; }

bool ParseIpv4(const char* text, uint32_t* ip) {
    if (!text || !ip) return false;
    in_addr a{};
    if (inet_pton(AF_INET, text, &a) != 1) return false;
    *ip = ntohl(a.s_addr);
    return true;
}

bool ResolveIpv4(const char* name, uint32_t* ip) {
    if (!name || !name[0] || !ip) return false;
    if (ParseIpv4(name, ip)) return true;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(name, nullptr, &hints, &found) != 0 || !found) return false;
    bool ok = false;
    for (const addrinfo* a = found; a && !ok; a = a->ai_next) {
        if (a->ai_family != AF_INET || a->ai_addrlen != sizeof(sockaddr_in)) continue;
        *ip = ntohl(reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr.s_addr);
        ok = true;
    }
    freeaddrinfo(found);
    return ok;
}

void FormatIpv4(uint32_t ip, char* out, int size) {
    if (!out || size <= 0) return;
    std::snprintf(out, size_t(size), "%u.%u.%u.%u", ip >> 24, (ip >> 16) & 255, (ip >> 8) & 255, ip & 255);
}

SocketHandle OpenTcpSocket() {
    int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) return Fail();
    return s;
}

SocketHandle OpenUdpSocket() {
    int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s < 0) return Fail();
    return s;
}

void CloseSocket(SocketHandle s) {
    if (s >= 0) close(s);
}

bool SetNonBlocking(SocketHandle s) {
    int flags = fcntl(s, F_GETFL, 0);
    if (flags < 0 || fcntl(s, F_SETFL, flags | O_NONBLOCK) < 0) return Fail(), false;
    return true;
}

bool SetNoDelay(SocketHandle s) {
    int one = 1;
    if (setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one) < 0) return Fail(), false;
    return true;
}

bool SetSendBufferSize(SocketHandle s, int bytes) {
    if (setsockopt(s, SOL_SOCKET, SO_SNDBUF, &bytes, sizeof bytes) < 0) return Fail(), false;
    return true;
}

bool BindSocket(SocketHandle s, const NetAddress& address) {
    int one = 1;
    setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a = ToSockaddr(address);
    if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) < 0) return Fail(), false;
    return true;
}

bool ListenSocket(SocketHandle s) {
    if (listen(s, SOMAXCONN) < 0) return Fail(), false;
    return true;
}

bool SocketLocalAddress(SocketHandle s, NetAddress* out) {
    sockaddr_in a{};
    socklen_t n = sizeof a;
    if (getsockname(s, reinterpret_cast<sockaddr*>(&a), &n) < 0) return Fail(), false;
    if (out) *out = FromSockaddr(a);
    return true;
}

bool ConnectSocket(SocketHandle s, const NetAddress& address) {
    sockaddr_in a = ToSockaddr(address);
    int rc;
    do { rc = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a); } while (rc < 0 && errno == EINTR);
    if (rc < 0) return Fail(), false;
    return true;
}

SocketHandle AcceptSocket(SocketHandle listener, NetAddress* peer) {
    sockaddr_in a{};
    socklen_t n = sizeof a;
    int s = accept4(listener, reinterpret_cast<sockaddr*>(&a), &n, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (s < 0) return Fail();
    if (peer) *peer = FromSockaddr(a);
    return s;
}

int SendSocket(SocketHandle s, const void* data, int length) {
    if (length < 0) return errno = EINVAL, Fail();
    ssize_t n = send(s, data, size_t(length), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0) return Fail();
    return int(n);
}

int ReceiveSocket(SocketHandle s, void* data, int length) {
    if (length < 0) return errno = EINVAL, Fail();
    ssize_t n = recv(s, data, size_t(length), MSG_DONTWAIT);
    if (n < 0) return Fail();
    return int(n);
}

int SendDatagram(SocketHandle s, const void* data, int length, const NetAddress& to) {
    if (length < 0) return errno = EINVAL, Fail();
    sockaddr_in a = ToSockaddr(to);
    ssize_t n = sendto(s, data, size_t(length), MSG_NOSIGNAL | MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&a),
                       sizeof a);
    if (n < 0) return Fail();
    return int(n);
}

int ReceiveDatagram(SocketHandle s, void* data, int length, NetAddress* from) {
    if (length < 0) return errno = EINVAL, Fail();
    sockaddr_in a{};
    socklen_t n = sizeof a;
    ssize_t got = recvfrom(s, data, size_t(length), MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&a), &n);
    if (got < 0) return Fail();
    if (from) *from = FromSockaddr(a);
    return int(got);
}

int PollSocket(SocketHandle s, int selected) {
    if (s < 0) {
        t_lastError = SOCKERR_NOTSOCK;
        return -1;
    }
    pollfd p{s, POLLIN, 0};
    int rc = poll(&p, 1, 0);
    if (rc < 0) return Fail();
    if (rc == 0) return 0;
    if (p.revents & POLLNVAL) {
        t_lastError = SOCKERR_NOTSOCK;
        return -1;
    }
    int events = 0;
    if (selected & SOCKET_ACCEPT) {
        if (p.revents & POLLIN) events |= SOCKET_ACCEPT;
        return events;
    }
    if (p.revents & POLLIN) {
        // Bytes first; the end of the stream shows once they are read.
        char c;
        ssize_t n = recv(s, &c, 1, MSG_PEEK | MSG_DONTWAIT);
        int type = 0;
        socklen_t len = sizeof type;
        getsockopt(s, SOL_SOCKET, SO_TYPE, &type, &len);
        if (n > 0 || (n == 0 && type == SOCK_DGRAM))
            events |= SOCKET_READ;
        else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
            events |= SOCKET_CLOSE;
    } else if (p.revents & (POLLHUP | POLLERR)) {
        events |= SOCKET_CLOSE;
    }
    return events & selected;
}

}  // namespace plat
