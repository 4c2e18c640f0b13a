#pragma once
// A guest that speaks the join exchange over its own sockets, written from
// the exchange's description and not from the program's code: tests and
// benchmarks use it to take a host, a program or one in the same process,
// through each stage of joining, to send it what a faulty or hostile peer
// might, and to see what the host answers. Every wait has a deadline on
// the real clock (the host's own clock may be a test clock); between polls
// the caller's tick runs (a frame of an in-process host, or a short sleep).
#include <sys/socket.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/bytes.h"
#include "platform/clock.h"
#include "platform/sockets.h"

namespace joinguest {

using Frame = std::vector<uint8_t>;
using Tick = std::function<void()>;

// The join exchange's bytes.
inline constexpr uint8_t kVersion[4] = {3, 6, 'U', 0};
inline constexpr uint16_t kProtocol = 37;
inline constexpr uint8_t kUdpText[4] = {'V', 'K', 'R', 0};
enum Purpose : uint8_t { CONNECT = 0, SEND_TRACK = 3, ALIVE = 4, DIRECT_JOIN = 5 };
enum Kind : uint8_t { KIND_BUNDLE = 0, KIND_CONTROL = 1, KIND_POSITIONS = 3 };
inline constexpr uint8_t kNewUser = 24, kNewConnection = 7, kSessionState = 19, kHostText = 43,
                         kPositionRequest = 44;

inline void SleepTick() { plat::SleepMs(2); }

inline uint64_t RealMs() {
    return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count());
}

class Guest {
public:
    explicit Guest(Tick tick = SleepTick) : tick_(std::move(tick)) {}
    ~Guest() { Close(); }
    Guest(const Guest&) = delete;
    Guest& operator=(const Guest&) = delete;

    // A TCP connection to the host's port on 127.0.0.1 from a loopback
    // source address (127.0.0.1 unless another is given).
    bool Connect(uint16_t port, uint32_t sourceIp = plat::IPV4_LOOPBACK) {
        Close();
        port_ = port;
        tcp_ = plat::OpenTcpSocket();
        if (tcp_ == plat::NO_SOCKET) return Fail("no socket");
        if (sourceIp != plat::IPV4_LOOPBACK && !plat::BindSocket(tcp_, plat::NetAddress{sourceIp, 0}))
            return Fail("bind failed");
        if (!plat::ConnectSocket(tcp_, plat::NetAddress{plat::IPV4_LOOPBACK, port})) return Fail("connect failed");
        plat::SetNonBlocking(tcp_);
        return true;
    }

    void Close() {
        if (tcp_ != plat::NO_SOCKET) plat::CloseSocket(tcp_);
        if (udp_ != plat::NO_SOCKET) plat::CloseSocket(udp_);
        tcp_ = udp_ = plat::NO_SOCKET;
        in_.clear();
        closed_ = false;
    }

    // One frame: [length][payload]. Bytes sent as given (a length byte of
    // 0 or a payload that does not match it is the caller's choice).
    bool SendBytes(const Frame& bytes) {
        size_t at = 0;
        const uint64_t end = RealMs() + 5000;
        while (at < bytes.size() && RealMs() < end) {
            const int n = plat::SendSocket(tcp_, bytes.data() + at, int(bytes.size() - at));
            if (n > 0)
                at += size_t(n);
            else if (plat::LastSocketError() == plat::SOCKERR_WOULDBLOCK)
                tick_();
            else
                return false;
        }
        return at == bytes.size();
    }
    bool SendFrame(const Frame& payload) {
        Frame f{uint8_t(payload.size())};
        f.insert(f.end(), payload.begin(), payload.end());
        return SendBytes(f);
    }

    // The handshake of a purpose in its form: 12 bytes (alive), 20
    // (connect, send track; the argument is the password answer) or 52
    // (direct join with the user name).
    static Frame Handshake(uint8_t purpose, int form, const char* user = "", uint32_t argument = 0) {
        Frame p(size_t(form), 0);
        std::memcpy(p.data(), kVersion, 4);
        p[5] = purpose;
        plat::StoreLe16(p.data() + 6, kProtocol);
        if (form >= 12) plat::StoreLe32(p.data() + 8, argument);
        if (form == 52) std::strncpy(reinterpret_cast<char*>(p.data() + 12), user, 23);
        return p;
    }
    // The new-user packet as a control frame: language 0, the driver name,
    // the car (empty: none chosen yet).
    static Frame NewUser(const char* driver, const char* car = "") {
        Frame p(69, 0);
        p[0] = KIND_CONTROL;
        p[1] = kNewUser;
        std::strncpy(reinterpret_cast<char*>(p.data() + 5), driver, 23);
        std::strncpy(reinterpret_cast<char*>(p.data() + 37), car, 31);
        return p;
    }

    // The next frame's payload within the deadline; empty when none came
    // (Closed() tells whether the host closed the stream).
    Frame Next(uint32_t timeoutMs = 10000) {
        const uint64_t end = RealMs() + timeoutMs;
        for (;;) {
            if (!in_.empty() && in_[0] > 0 && in_.size() >= size_t(in_[0]) + 1) {
                Frame f(in_.begin() + 1, in_.begin() + 1 + in_[0]);
                in_.erase(in_.begin(), in_.begin() + 1 + in_[0]);
                return f;
            }
            if (closed_ || RealMs() >= end) return {};
            ReadSome();
            if (!closed_) tick_();
        }
    }
    // The next frame of one of the lengths (others are skipped).
    Frame NextOfLength(std::initializer_list<size_t> lengths, uint32_t timeoutMs = 10000) {
        const uint64_t end = RealMs() + timeoutMs;
        while (RealMs() < end) {
            Frame f = Next(uint32_t(end - RealMs()));
            if (f.empty()) return f;
            for (size_t n : lengths)
                if (f.size() == n) return f;
        }
        return {};
    }
    // The host closed the stream within the deadline (what it sent before
    // is kept for Next).
    bool WaitClosed(uint32_t timeoutMs = 10000) {
        const uint64_t end = RealMs() + timeoutMs;
        while (!closed_ && RealMs() < end) {
            ReadSome();
            if (!closed_) tick_();
        }
        return closed_;
    }
    bool Closed() {
        ReadSome();
        return closed_;
    }

    // The stages of a direct join, each a step the tests may stop after.
    // The track packet (44 or 244 bytes) answers the direct join; a
    // password request (the challenge) is answered with answer's value.
    bool AskTrack(const char* user, const std::function<uint32_t(uint32_t)>& answer = nullptr) {
        if (!SendFrame(Handshake(DIRECT_JOIN, 52, user))) return Fail("send join");
        track = NextOfLength({44, 244, 32, 4});
        if (track.size() == 4) {
            challenge = plat::LoadLe32(track.data());
            if (!answer) return Fail("password asked");
            if (!SendFrame(Handshake(SEND_TRACK, 20, "", answer(challenge)))) return Fail("send answer");
            track = NextOfLength({44, 244, 32, 4});
        }
        if (track.size() == 32) return Refused(track);
        return track.size() == 44 || track.size() == 244 ? true : Fail("no track");
    }
    // A join the master server announced: the track asked for with the
    // master's ticket and its two words in place of a user name.
    bool AskTrackWithTicket(uint32_t ticket, uint16_t word1, uint16_t word2) {
        Frame hello = Handshake(SEND_TRACK, 20);
        plat::StoreLe32(hello.data() + 12, ticket);
        plat::StoreLe16(hello.data() + 16, word1);
        plat::StoreLe16(hello.data() + 18, word2);
        if (!SendFrame(hello)) return Fail("send join");
        track = NextOfLength({44, 244, 32, 4});
        if (track.size() == 32) return Refused(track);
        return track.size() == 44 || track.size() == 244 ? true : Fail("no track");
    }
    // The connect handshake until the host says go on (queue position 0),
    // asking again while queued.
    bool WaitForOk(uint32_t timeoutMs = 20000) {
        const uint64_t end = RealMs() + timeoutMs;
        while (RealMs() < end) {
            if (!SendFrame(Handshake(CONNECT, 20))) return Fail("send connect");
            Frame f = NextOfLength({2, 32}, 3000);
            if (f.size() == 32) return Refused(f);
            if (f.size() == 2 && f[1] == 0) return true;
            if (f.empty() && closed_) return Fail("closed waiting for OK");
            ++queued;
            for (int i = 0; i < 50; ++i) tick_();  // about a tenth of a second of the caller's ticks
        }
        return Fail("no OK");
    }
    // The UDP test, sent again until the session rules (16 bytes) arrive,
    // from a loopback source address (127.0.0.1 unless another is given).
    bool ProveUdp(uint32_t sourceIp = plat::IPV4_LOOPBACK, uint32_t timeoutMs = 10000) {
        udp_ = plat::OpenUdpSocket();
        if (udp_ == plat::NO_SOCKET) return Fail("no UDP socket");
        if (!plat::BindSocket(udp_, plat::NetAddress{sourceIp, 0})) return Fail("bind failed");
        plat::SetNonBlocking(udp_);
        const uint64_t end = RealMs() + timeoutMs;
        while (RealMs() < end) {
            plat::SendDatagram(udp_, kUdpText, 4, plat::NetAddress{plat::IPV4_LOOPBACK, port_});
            Frame f = NextOfLength({16, 32}, 200);
            if (f.size() == 32) return Refused(f);
            if (f.size() == 16) {
                rules = f;
                return true;
            }
            if (closed_) return Fail("closed waiting for the rules");
        }
        return Fail("no rules");
    }
    // The acknowledgement of the rules, answered by the host information.
    bool AcknowledgeRules() {
        if (!SendFrame(Frame(16, 0))) return Fail("send acknowledgement");
        hostInfo = NextOfLength({68, 2, 32});
        if (hostInfo.size() == 32) return Refused(hostInfo);
        return hostInfo.size() == 68 ? true : Fail("no host information");
    }
    // The new-user packet and the initial state up to the session state;
    // the guest's UCID is that of the last connection in it.
    bool SendNewUserAndTakeState(const char* driver) {
        if (!SendFrame(NewUser(driver))) return Fail("send new user");
        const uint64_t end = RealMs() + 10000;
        while (RealMs() < end) {
            Frame f = Next(uint32_t(end - RealMs()));
            if (f.empty()) return Fail(closed_ ? "closed in the initial state" : "no initial state");
            if (f[0] == kNewConnection && f.size() >= 3) {
                ucid = f[1];
                admin = f[2];
            }
            if (f[0] == kHostText && f.size() == 68) return Refused(Frame(f.begin() + 4, f.end()));
            if (f[0] == kSessionState && f.size() == 72) return true;
        }
        return Fail("no session state");
    }
    // The whole join, as a person's program would do it.
    bool Join(const char* user, const char* driver) {
        return AskTrack(user) && WaitForOk() && ProveUdp() && AcknowledgeRules() && SendNewUserAndTakeState(driver);
    }

    // Asks the host to send car positions by UDP (or by TCP).
    bool RequestPositions(bool tcp) { return SendFrame({KIND_CONTROL, kPositionRequest, uint8_t(tcp ? 1 : 0), 1, 0}); }

    // Datagrams that reached the guest's UDP socket since the last call.
    std::vector<Frame> Datagrams() {
        std::vector<Frame> out;
        if (udp_ == plat::NO_SOCKET) return out;
        uint8_t buffer[512];
        for (;;) {
            const int n = plat::ReceiveDatagram(udp_, buffer, sizeof buffer, nullptr);
            if (n < 0) break;
            out.emplace_back(buffer, buffer + n);
        }
        return out;
    }
    bool SendDatagram(const uint8_t* data, int n) {
        return plat::SendDatagram(udp_, data, n, plat::NetAddress{plat::IPV4_LOOPBACK, port_}) == n;
    }
    // Reads and throws away what waits on the TCP stream (a live guest
    // that only listens).
    void Drain() {
        ReadSome();
        in_.clear();
    }

    plat::SocketHandle tcp() const { return tcp_; }

    Frame track, rules, hostInfo;
    uint8_t ucid = 0;
    uint8_t admin = 0;  // the admin flag of the guest's own connection
    uint32_t challenge = 0;
    int queued = 0;
    std::string refusal;  // the host's refusal text
    std::string failure;  // why a step failed

private:
    bool Fail(const char* why) {
        failure = why;
        return false;
    }
    bool Refused(const Frame& text) {
        refusal.assign(reinterpret_cast<const char*>(text.data()), strnlen(reinterpret_cast<const char*>(text.data()), text.size()));
        return Fail("refused");
    }
    void ReadSome() {
        if (tcp_ == plat::NO_SOCKET || closed_) return;
        uint8_t buffer[4096];
        for (;;) {
            const int n = plat::ReceiveSocket(tcp_, buffer, sizeof buffer);
            if (n > 0) {
                in_.insert(in_.end(), buffer, buffer + n);
                continue;
            }
            if (n == 0 || plat::LastSocketError() != plat::SOCKERR_WOULDBLOCK) closed_ = true;
            return;
        }
    }

    Tick tick_;
    plat::SocketHandle tcp_ = plat::NO_SOCKET, udp_ = plat::NO_SOCKET;
    uint16_t port_ = 0;
    std::vector<uint8_t> in_;
    bool closed_ = false;
};

}  // namespace joinguest
