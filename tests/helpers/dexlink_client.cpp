// The small Dexlink client (see dexlink_client.h), over plain POSIX sockets.
#include "dexlink_client.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace dlc {

namespace {

void Put16(std::vector<uint8_t>& b, int at, uint16_t v) {
    b[size_t(at)] = uint8_t(v);
    b[size_t(at) + 1] = uint8_t(v >> 8);
}
void Put32(std::vector<uint8_t>& b, int at, uint32_t v) {
    Put16(b, at, uint16_t(v));
    Put16(b, at + 2, uint16_t(v >> 16));
}
void PutText(std::vector<uint8_t>& b, int at, int n, const std::string& text) {
    for (int i = 0; i < n - 1 && i < int(text.size()); ++i) b[size_t(at + i)] = uint8_t(text[size_t(i)]);
}

sockaddr_in Loopback(uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    return a;
}

// Waits for a socket to become readable, at most ms.
bool Readable(int s, int ms) {
    pollfd p{s, POLLIN, 0};
    return poll(&p, 1, ms < 0 ? 0 : ms) > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR));
}

}  // namespace

uint32_t NowMs() {
    using namespace std::chrono;
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

float Packet::F32(int at) const {
    const uint32_t u = U32(at);
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

std::string Packet::Text(int at, int n) const {
    std::string s;
    for (int i = 0; i < n && at + i < Size() && bytes[size_t(at + i)]; ++i) s += char(bytes[size_t(at + i)]);
    return s;
}

std::vector<uint8_t> InitPacket(const Init& init) {
    std::vector<uint8_t> b(44, 0);
    b[0] = 44;
    b[1] = DLP_DLI;
    b[2] = init.reqI;
    Put16(b, 4, init.udpPort);
    Put16(b, 6, init.flags);
    b[8] = init.version;
    b[9] = uint8_t(init.prefix);
    Put16(b, 10, init.intervalMs);
    PutText(b, 12, 16, init.admin);
    PutText(b, 28, 16, init.name);
    return b;
}

std::vector<uint8_t> TinyPacket(uint8_t subT, uint8_t reqI) { return {4, DLP_TINY, reqI, subT}; }

std::vector<uint8_t> ReplayPacket(uint8_t reqI, const std::string& name, uint32_t cTime, uint8_t paused,
                                  uint8_t options, uint8_t mpr) {
    std::vector<uint8_t> b(80, 0);
    b[0] = 80;
    b[1] = DLP_RIP;
    b[2] = reqI;
    b[4] = mpr;
    b[5] = paused;
    b[6] = options;
    Put32(b, 8, cTime);
    for (size_t i = 0; i < name.size() && i < 63; ++i) b[16 + i] = uint8_t(name[i]);
    return b;
}

std::vector<uint8_t> SmallPacket(uint8_t subT, uint32_t value, uint8_t reqI) {
    std::vector<uint8_t> b(8, 0);
    b[0] = 8;
    b[1] = DLP_SMALL;
    b[2] = reqI;
    b[3] = subT;
    Put32(b, 4, value);
    return b;
}

std::vector<uint8_t> CommandPacket(const std::string& line) {
    std::vector<uint8_t> b(68, 0);
    b[0] = 68;
    b[1] = DLP_MST;
    PutText(b, 4, 64, line);
    return b;
}

std::vector<uint8_t> ButtonPacket(uint8_t reqI, uint8_t ucid, uint8_t clickId, uint8_t inst, uint8_t style,
                                  uint8_t l, uint8_t t, uint8_t w, uint8_t h, const std::string& text) {
    const size_t textBytes = text.empty() ? 0 : (text.size() + 4) & ~size_t(3);
    std::vector<uint8_t> b(12 + textBytes, 0);
    b[0] = uint8_t(b.size());
    b[1] = DLP_BTN;
    b[2] = reqI;
    b[3] = ucid;
    b[4] = clickId;
    b[5] = inst;
    b[6] = style;
    b[7] = 0;
    b[8] = l;
    b[9] = t;
    b[10] = w;
    b[11] = h;
    std::memcpy(b.data() + 12, text.data(), text.size());
    return b;
}

std::vector<uint8_t> ButtonFunctionPacket(uint8_t subT, uint8_t ucid, uint8_t clickId, uint8_t clickMax) {
    return {8, DLP_BFN, 0, subT, ucid, clickId, clickMax, 0};
}

Client::~Client() {
    if (tcp_ >= 0) close(tcp_);
    if (udp_ >= 0) close(udp_);
}

bool Client::ConnectTcp(uint16_t port) {
    tcp_ = socket(AF_INET, SOCK_STREAM, 0);
    if (tcp_ < 0) return false;
    const sockaddr_in a = Loopback(port);
    if (connect(tcp_, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) return false;
    int one = 1;
    setsockopt(tcp_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    fcntl(tcp_, F_SETFL, fcntl(tcp_, F_GETFL) | O_NONBLOCK);
    serverPort_ = port;
    return true;
}

bool Client::OpenUdp(uint16_t port) {
    udp_ = socket(AF_INET, SOCK_DGRAM, 0);
    if (udp_ < 0) return false;
    sockaddr_in local = Loopback(0);
    if (bind(udp_, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) return false;
    socklen_t n = sizeof local;
    getsockname(udp_, reinterpret_cast<sockaddr*>(&local), &n);
    udpPort_ = ntohs(local.sin_port);
    serverPort_ = port;
    fcntl(udp_, F_SETFL, fcntl(udp_, F_GETFL) | O_NONBLOCK);
    return true;
}

bool Client::SendRaw(const std::vector<uint8_t>& bytes) {
    if (tcp_ >= 0) {
        size_t sent = 0;
        const uint32_t start = NowMs();
        while (sent < bytes.size() && NowMs() - start < 5000) {
            const ssize_t n = send(tcp_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n > 0)
                sent += size_t(n);
            else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
                return false;
        }
        return sent == bytes.size();
    }
    if (udp_ < 0) return false;
    const sockaddr_in to = Loopback(serverPort_);
    return sendto(udp_, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) ==
           ssize_t(bytes.size());
}

void Client::Pump(int waitMs) {
    if (tcp_ >= 0 && !closed_ && Readable(tcp_, waitMs)) {
        uint8_t buf[4096];
        for (;;) {
            const ssize_t n = recv(tcp_, buf, sizeof buf, 0);
            if (n > 0) {
                stream_.insert(stream_.end(), buf, buf + n);
                continue;
            }
            if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) closed_ = true;
            break;
        }
        while (!stream_.empty() && stream_[0] && stream_.size() >= stream_[0]) {
            Packet p;
            p.bytes.assign(stream_.begin(), stream_.begin() + stream_[0]);
            stream_.erase(stream_.begin(), stream_.begin() + stream_[0]);
            inbox.push_back(p);
            log.push_back(p);
        }
        waitMs = 0;
    }
    if (udp_ >= 0 && Readable(udp_, waitMs)) {
        uint8_t buf[512];
        for (;;) {
            const ssize_t n = recv(udp_, buf, sizeof buf, 0);
            if (n <= 0) break;
            Packet p;
            p.bytes.assign(buf, buf + n);
            inbox.push_back(p);
            log.push_back(p);
        }
    }
}

bool Client::WaitFor(const std::function<bool(const Packet&)>& match, int timeoutMs, Packet* out) {
    const uint32_t start = NowMs();
    for (;;) {
        for (size_t i = 0; i < inbox.size(); ++i) {
            if (!match(inbox[i])) continue;
            if (out) *out = inbox[i];
            inbox.erase(inbox.begin() + long(i));
            return true;
        }
        const int left = timeoutMs - int(NowMs() - start);
        if (left <= 0) return false;
        Pump(left < 20 ? left : 20);
    }
}

bool Client::WaitForType(uint8_t type, int timeoutMs, Packet* out) {
    return WaitFor([type](const Packet& p) { return p.Type() == type; }, timeoutMs, out);
}

bool Client::Ping(uint8_t reqI, int timeoutMs) {
    if (!SendRaw(TinyPacket(TINY_PING, reqI))) return false;
    return WaitFor(
        [reqI](const Packet& p) { return p.Type() == DLP_TINY && p.ReqI() == reqI && p.U8(3) == TINY_PING_REPLY; },
        timeoutMs);
}

bool Client::WaitForClose(int timeoutMs) {
    const uint32_t start = NowMs();
    while (!closed_ && int(NowMs() - start) < timeoutMs) Pump(20);
    return closed_;
}

UdpListener::UdpListener() {
    socket_ = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a = Loopback(0);
    if (socket_ < 0 || bind(socket_, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) return;
    socklen_t n = sizeof a;
    getsockname(socket_, reinterpret_cast<sockaddr*>(&a), &n);
    port_ = ntohs(a.sin_port);
}

UdpListener::~UdpListener() {
    if (socket_ >= 0) close(socket_);
}

bool UdpListener::Receive(std::vector<uint8_t>* out, int timeoutMs) {
    if (socket_ < 0 || !Readable(socket_, timeoutMs)) return false;
    uint8_t buf[512];
    const ssize_t n = recv(socket_, buf, sizeof buf, MSG_DONTWAIT);
    if (n <= 0) return false;
    out->assign(buf, buf + n);
    return true;
}

}  // namespace dlc
