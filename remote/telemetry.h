#pragma once
// Motrace and Dialcast: two one-way UDP outputs of the viewed car for
// outside hardware and software. Motrace sends the car's motion (motion
// platforms), Dialcast its dashboard values (external gauges): one
// fixed-size datagram to a configured address every few simulation steps
// while a game view runs. The options file sets them up ("Motrace Mode "
// 0 off, 1 on, 2 on during replays too; "... Delay ", "... IP ", "... Port ",
// "... ID "), or a Dexlink program switches one on and off with its own
// address and UDP port.
#include <cstdint>

#include "platform/sockets.h"

class Car;

struct PlayerSlot;

namespace telem {

struct MotracePacket {
    uint32_t time;  // race step x 10 (ms)
    float angVel[3];
    float heading, pitch, roll;
    float accel[3];  // m/s^2
    float vel[3];    // m/s
    int32_t pos[3];  // 16.16 m
    int32_t id;      // sent only when the ID setting is not 0
};
static_assert(sizeof(MotracePacket) == 68);
constexpr int MOTRACE_BYTES = 64;

constexpr uint16_t DIAL_CTRL = 0x0001, DIAL_SHIFT = 0x0002, DIAL_TURBO = 0x2000, DIAL_KMH = 0x4000,
                   DIAL_BAR = 0x8000;
// The dashboard lights Dialcast reports as on, as bits of the car's lights.
constexpr uint32_t DASH_HANDBRAKE = 1u << 2, DASH_PIT_LIMITER = 1u << 3;
struct DialcastPacket {
    uint32_t time;
    char car[4];
    uint16_t flags;
    uint8_t gear;
    uint8_t plid;
    float speed;  // m/s, the speedometer's
    float rpm;
    float turbo;
    float spare0;
    float fuel;  // share of the tank
    float spare1, spare2;
    uint32_t dashLights, showLights;
    float control1, control2, control3;  // throttle, brake, clutch
    char display1[16];
    char display2[16];
    int32_t id;
};
static_assert(sizeof(DialcastPacket) == 96);
constexpr int DIALCAST_BYTES = 92;

// Heading, pitch and roll of an orientation matrix (nine floats, row
// order); all 0 for a car pointing straight up.
void OrientationAngles(const float m[9], float* heading, float* pitch, float* roll);
void FillMotrace(MotracePacket* p, const Car* car, uint32_t raceStep);
// slot may be null; remote: a car simulated elsewhere (no fuel or texts).
void FillDialcast(DialcastPacket* p, const Car* car, const PlayerSlot* slot, uint32_t raceStep, bool remote);

}  // namespace telem

// One output and its settings.
class TelemetryOutput {
public:
    enum Kind : int { MOTRACE = 0, DIALCAST = 1 };
    explicit TelemetryOutput(int kind);

    // 0 off, 1 and 2 the mode of the options file, 3 opened by Dexlink.
    int32_t state;
    plat::SocketHandle socket;
    bool open;
    uint32_t lastSentStep;
    int32_t id;
    int32_t delay;  // steps between packets, 1..100
    char ip[16];    // the Dexlink program's address (state 3)
    char port[8];

    // Opens the socket to the destination; 1 open, 0 failed (told in the
    // error colour).
    int UDPConnect();
    void Close();
    // Dexlink closed: an output it opened ends and goes back to off.
    void CloseIfOpenedByDexlink();
    // The state of the options file, unless a program opened it.
    void TakeOptions();
    const char* Name() const { return kind_ == MOTRACE ? "Motrace" : "Dialcast"; }
    // Sends the filled bytes (64/92, with the ID 68/96).
    void Send(const void* packet);
    int Kind() const { return kind_; }

private:
    int kind_;
};

extern TelemetryOutput Motrace;
extern TelemetryOutput Dialcast;
