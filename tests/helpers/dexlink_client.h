#pragma once
// A small Dexlink client of our own: what an outside program (a timing
// screen, a league bot, a dashboard) needs to talk to the simulator. It
// builds the packets byte by byte from the protocol's layouts and reads the
// fields of what comes back by their offsets, so that it checks the
// server's records rather than sharing them. The tests and the benchmarks
// use it; docs/dexlink.md walks through it as a worked example.
//
// Every wait is a poll with a deadline: nothing blocks for longer than the
// caller allows.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace dlc {

// Packet types and subtypes the client uses (the protocol's numbers).
enum : uint8_t {
    DLP_DLI = 1, DLP_VER = 2, DLP_TINY = 3, DLP_SMALL = 4, DLP_STATE = 5, DLP_SCH = 6, DLP_MESSAGE = 11,
    DLP_MST = 13, DLP_RST = 17, DLP_NPL = 21, DLP_LAP = 24, DLP_SPLIT = 25, DLP_FINISH = 34, DLP_RES = 35,
    DLP_REO = 36, DLP_NLP = 37, DLP_MCI = 38, DLP_BFN = 42, DLP_BTN = 45, DLP_BTC = 46, DLP_RIP = 48,
    DLP_COMMAND_TEXT = 55, DLP_VIEW_STATE = 64,
};
enum : uint8_t { TINY_NONE = 0, TINY_VER = 1, TINY_CLOSE = 2, TINY_PING = 3, TINY_PING_REPLY = 4, TINY_SST = 7,
                 TINY_GTH = 8, TINY_GAME_LEFT = 11, TINY_NPL = 14, TINY_RES = 15, TINY_NLP = 16, TINY_MCI = 17,
                 TINY_RIP = 22 };
// Replay request options: loop, the skins screen, a fast seek.
enum : uint8_t { RIPOPT_LOOP = 0x01, RIPOPT_SKINS = 0x02, RIPOPT_FAST_SEEK = 0x04 };
enum : uint8_t { SMALL_MOTRACE = 1, SMALL_DIALCAST = 2, SMALL_TIME_STOP = 4, SMALL_TIME_STEP = 5, SMALL_RACE_TIME = 6,
                 SMALL_INTERVAL = 7 };
enum : uint16_t { DLF_LOCAL = 0x0004, DLF_MSG_COLOURS = 0x0008, DLF_NLP = 0x0010, DLF_MCI = 0x0020,
                  DLF_REQ_JOIN = 0x0800 };

// One packet as it came: byte 0 its size, byte 1 its type, byte 2 the
// request id.
struct Packet {
    std::vector<uint8_t> bytes;
    int Size() const { return int(bytes.size()); }
    uint8_t Type() const { return bytes.size() > 1 ? bytes[1] : 0; }
    uint8_t ReqI() const { return bytes.size() > 2 ? bytes[2] : 0; }
    uint8_t U8(int at) const { return at < Size() ? bytes[size_t(at)] : 0; }
    uint16_t U16(int at) const { return uint16_t(U8(at) | U8(at + 1) << 8); }
    uint32_t U32(int at) const { return uint32_t(U16(at)) | uint32_t(U16(at + 2)) << 16; }
    int32_t I32(int at) const { return int32_t(U32(at)); }
    float F32(int at) const;
    // The zero-ended text of a field of at most n bytes.
    std::string Text(int at, int n) const;
};

// What the DLI says about the program.
struct Init {
    uint16_t udpPort = 0;
    uint16_t flags = 0;
    uint8_t version = 8;
    char prefix = 0;
    uint16_t intervalMs = 0;
    std::string admin;
    std::string name = "testclient";
    uint8_t reqI = 0;
};

// The bytes of a DLI (44 bytes).
std::vector<uint8_t> InitPacket(const Init& init);
std::vector<uint8_t> TinyPacket(uint8_t subT, uint8_t reqI);
std::vector<uint8_t> SmallPacket(uint8_t subT, uint32_t value, uint8_t reqI = 0);
// A DL_MST (68 bytes): a command ("/...") or a chat line.
std::vector<uint8_t> CommandPacket(const std::string& line);
// A DL_BTN: 12 bytes and the text with its zero, padded to a multiple of 4.
std::vector<uint8_t> ButtonPacket(uint8_t reqI, uint8_t ucid, uint8_t clickId, uint8_t inst, uint8_t style,
                                  uint8_t l, uint8_t t, uint8_t w, uint8_t h, const std::string& text);
// A DL_RIP request (80 bytes): the replay (no name: the one playing), its
// kind (1 multiplayer), the time to go to (hundredths), paused there or
// not, and the RIPOPT_ bits.
std::vector<uint8_t> ReplayPacket(uint8_t reqI, const std::string& name, uint32_t cTime, uint8_t paused = 0,
                                  uint8_t options = 0, uint8_t mpr = 0);
// A DL_BFN (8 bytes).
std::vector<uint8_t> ButtonFunctionPacket(uint8_t subT, uint8_t ucid, uint8_t clickId, uint8_t clickMax);

class Client {
public:
    Client() = default;
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // A TCP connection to 127.0.0.1:port; false when it cannot be made.
    bool ConnectTcp(uint16_t port);
    // A UDP socket of its own that talks to 127.0.0.1:port (its replies come
    // to this socket unless the DLI names another port).
    bool OpenUdp(uint16_t port);
    uint16_t UdpPort() const { return udpPort_; }

    // Sends bytes as they are (TCP, else UDP); false when the send failed.
    bool SendRaw(const std::vector<uint8_t>& bytes);
    bool SendInit(const Init& init) { return SendRaw(InitPacket(init)); }

    // Reads what has arrived (TCP bytes cut into packets by their size
    // bytes, or datagrams) into the inbox; waits at most waitMs.
    void Pump(int waitMs);
    // The first packet in the inbox that matches, taken out of it; polls
    // until the deadline. False when none came in time.
    bool WaitFor(const std::function<bool(const Packet&)>& match, int timeoutMs, Packet* out = nullptr);
    bool WaitForType(uint8_t type, int timeoutMs, Packet* out = nullptr);
    // A ping answered within the deadline.
    bool Ping(uint8_t reqI, int timeoutMs);
    // The server closed the TCP connection (seen by a read).
    bool Closed() const { return closed_; }
    // Polls until the server closes the connection or the deadline passes.
    bool WaitForClose(int timeoutMs);
    // Packets received, oldest first, not yet taken by WaitFor.
    std::vector<Packet> inbox;
    // Every packet received since the start (the race tests read them all).
    std::vector<Packet> log;

private:
    int tcp_ = -1;
    int udp_ = -1;
    uint16_t udpPort_ = 0;
    uint16_t serverPort_ = 0;
    bool closed_ = false;
    std::vector<uint8_t> stream_;
};

// A datagram listener on 127.0.0.1 (Motrace, Dialcast, UDP car reports).
class UdpListener {
public:
    UdpListener();
    ~UdpListener();
    UdpListener(const UdpListener&) = delete;
    UdpListener& operator=(const UdpListener&) = delete;
    uint16_t Port() const { return port_; }
    // The next datagram within the deadline; false when none came.
    bool Receive(std::vector<uint8_t>* out, int timeoutMs);

private:
    int socket_ = -1;
    uint16_t port_ = 0;
};

// Milliseconds of a monotonic clock.
uint32_t NowMs();

}  // namespace dlc
