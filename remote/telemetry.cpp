// Motrace and Dialcast: their sockets, the two datagrams filled from the
// viewed car, and when the game view sends them.
#include "remote/telemetry.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/colour.h"
#include "base/options.h"
#include "base/services.h"
#include "base/text.h"
#include "car/car.h"
#include "net/connections.h"
#include "net/session.h"
#include "race/car_access.h"
#include "race/gameview.h"
#include "race/services.h"
#include "race/session.h"
#include "shell/profile.h"

TelemetryOutput Motrace(TelemetryOutput::MOTRACE);
TelemetryOutput Dialcast(TelemetryOutput::DIALCAST);

namespace {

// A direction below this (in both of its parts) is no direction.
constexpr float kAngleFloor = 0.001f;
// rad/s to revolutions per minute.
constexpr float kRadPerSecondToRpm = 9.55414f;
// The mode of the options file that also sends during replays.
constexpr int kModeWithReplays = 2;
constexpr int kOpenedByDexlink = 3;

void CopyText16(char* field, const char* text) {
    // 16 bytes, not always terminated: a text of 16 fills the field.
    std::memset(field, 0, 16);
    const size_t n = std::strlen(text);
    std::memcpy(field, text, n < 16 ? n : 16);
}

}  // namespace

namespace telem {

void OrientationAngles(const float m[9], float* heading, float* pitch, float* roll) {
    *heading = *pitch = *roll = 0.0f;
    if (std::fabs(m[1]) <= kAngleFloor && std::fabs(m[4]) <= kAngleFloor) return;
    *heading = std::atan2(-m[1], m[4]);
    const float c = std::cos(-*heading), s = std::sin(-*heading);
    const float t = s * m[1] + c * m[4];
    if (std::fabs(m[7]) <= kAngleFloor && std::fabs(t) <= kAngleFloor) return;
    *pitch = std::atan2(m[7], t);
    const float u = m[8] * std::cos(-*pitch) + (s * m[2] + c * m[5]) * std::sin(-*pitch);
    const float v = c * m[2] - s * m[5];
    if (std::fabs(v) <= kAngleFloor && std::fabs(u) <= kAngleFloor) return;
    *roll = std::atan2(v, u);
}

void FillMotrace(MotracePacket* p, const Car* car, uint32_t raceStep) {
    const int32_t id = p->id;
    std::memset(p, 0, sizeof *p);
    p->id = id;
    p->time = raceStep * 10u;
    p->angVel[0] = car->angularVelocity.x;
    p->angVel[1] = car->angularVelocity.y;
    p->angVel[2] = car->angularVelocity.z;
    float m[9];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) m[3 * r + c] = car->orientation.m[r][c];
    OrientationAngles(m, &p->heading, &p->pitch, &p->roll);
    // The car step keeps its force over its mass as the acceleration.
    p->accel[0] = car->acceleration.x;
    p->accel[1] = car->acceleration.y;
    p->accel[2] = car->acceleration.z;
    p->vel[0] = car->velocity.x;
    p->vel[1] = car->velocity.y;
    p->vel[2] = car->velocity.z;
    p->pos[0] = car->referencePosition.x;
    p->pos[1] = car->referencePosition.y;
    p->pos[2] = car->referencePosition.z;
}

void FillDialcast(DialcastPacket* p, const Car* car, const PlayerSlot* slot, uint32_t raceStep, bool remote) {
    const int32_t id = p->id;
    std::memset(p, 0, sizeof *p);
    p->id = id;
    p->time = raceStep * 10u;
    if (const char* code = CarModelCode(car)) std::memcpy(p->car, code, std::strlen(code) < 4 ? std::strlen(code) : 3);
    const bool turbo = car->engine.maxBoost > 0.0f;
    p->flags = uint16_t((turbo ? DIAL_TURBO : 0) | (Player.speedUnit ? DIAL_KMH : 0) | (Player.pressureUnit ? DIAL_BAR : 0));
    p->gear = car->gear;
    p->plid = slot ? slot->desc.playerId : 0;
    p->speed = car->speed;
    p->rpm = car->engine.engineSpeed * kRadPerSecondToRpm;
    p->turbo = turbo ? car->engine.boostRatio : 0.0f;
    p->dashLights = car->dashLights;
    uint32_t on = 0;
    if (car->handbrake > 0.0f) on |= DASH_HANDBRAKE;
    if (car->pitLimiter) on |= DASH_PIT_LIMITER;
    p->showLights = on & car->dashLights;
    p->control1 = car->engine.throttle;
    p->control2 = car->brake;
    p->control3 = car->engine.clutchPedal;
    if (!remote) {
        p->fuel = car->tankCapacity > 0.0f ? car->fuel / car->tankCapacity : 0.0f;
        char text[32];
        std::snprintf(text, sizeof text, "Fuel %.0f%%", double(p->fuel * 100.0f));
        CopyText16(p->display1, text);
    }
}

}  // namespace telem

TelemetryOutput::TelemetryOutput(int kind)
    : state(0), socket(plat::NO_SOCKET), open(false), lastSentStep(0), id(0), delay(1), ip{}, port{},
      kind_(kind) {}

void TelemetryOutput::TakeOptions() {
    if (state == kOpenedByDexlink) return;
    state = kind_ == MOTRACE ? Options.motraceMode : Options.dialcastMode;
    delay = kind_ == MOTRACE ? Options.motraceDelay : Options.dialcastDelay;
    SafeCopy(ip, kind_ == MOTRACE ? Options.motraceIp : Options.dialcastIp, sizeof ip);
    SafeCopy(port, kind_ == MOTRACE ? Options.motracePort : Options.dialcastPort, sizeof port);
}

int TelemetryOutput::UDPConnect() {
    Close();
    const char* prefix = kind_ == MOTRACE ? "Motrace::UDPConnect :" : "Dialcast::UDPConnect :";
    const int user = kind_ == MOTRACE ? NET_USER_MOTRACE : NET_USER_DIALCAST;
    if (!NetStartup(user)) {
        MsgF2(prefix, "WSAStartup failed", InterfacePalette[PAL_ERROR]);
        return 0;
    }
    plat::NetAddress to{0, 0};
    const int p = ParsePortText(port);
    const char* failure = nullptr;
    if ((socket = plat::OpenUdpSocket()) == plat::NO_SOCKET) {
        failure = "could not create socket";
    } else if (!plat::ParseIpv4(ip, &to.ip) || p <= 0 ||
               !plat::ConnectSocket(socket, plat::NetAddress{to.ip, uint16_t(p)}) ||
               !plat::SetNonBlocking(socket)) {
        failure = "connect failed";
    }
    if (failure) {
        MsgF2(prefix, failure, InterfacePalette[PAL_ERROR]);
        Close();
        return 0;
    }
    open = true;
    lastSentStep = 0;
    id = kind_ == MOTRACE ? Options.motraceId : Options.dialcastId;
    return 1;
}

void TelemetryOutput::Close() {
    const bool had = socket != plat::NO_SOCKET || open;
    plat::CloseSocket(socket);
    socket = plat::NO_SOCKET;
    if (had) NetCleanup(kind_ == MOTRACE ? NET_USER_MOTRACE : NET_USER_DIALCAST);
    open = false;
}

void TelemetryOutput::CloseIfOpenedByDexlink() {
    if (state != kOpenedByDexlink) return;
    Close();
    state = 0;
}

void TelemetryOutput::Send(const void* packet) {
    if (!open) return;
    const int base = kind_ == MOTRACE ? telem::MOTRACE_BYTES : telem::DIALCAST_BYTES;
    plat::SendSocket(socket, packet, id ? base + 4 : base);  // errors are not reported
}

// ---- The game view's calls -----------------------------------------------------

void TelemetryViewOpened() {
    Motrace.TakeOptions();
    Dialcast.TakeOptions();
    if (Motrace.state != 0 && !GameViewFlags.mprPlayback) Motrace.UDPConnect();
    if (Dialcast.state != 0) Dialcast.UDPConnect();
}

void TelemetryViewClosed() {
    Motrace.Close();
    Dialcast.Close();
}

void TelemetryAfterSteps(Car* viewed, Car* own) {
    if (!viewed || !CurrentRace) return;
    const uint32_t step = CurrentRace->stepCounter;
    const bool replay = GameMode == GAME_REPLAY || GameViewFlags.mprPlayback;
    const bool multiplayer = Session.multiplayer && !GameViewFlags.mprPlayback;
    int slotIndex = -1;
    const PlayerSlot* slot = CurrentRace->PlayerByCar(viewed, &slotIndex);
    if (Motrace.open && step >= Motrace.lastSentStep + uint32_t(Motrace.delay) &&
        (Motrace.state == kOpenedByDexlink || ViewMode >= 3)) {
        bool send;
        if (multiplayer)
            send = viewed == own;
        else
            send = GameMode == GAME_LIVE || (replay && Motrace.state >= kModeWithReplays);
        if (send) {
            telem::MotracePacket p{};
            p.id = Motrace.id;
            telem::FillMotrace(&p, viewed, step);
            Motrace.Send(&p);
            Motrace.lastSentStep = step;
        }
    }
    if (Dialcast.open && step >= Dialcast.lastSentStep + uint32_t(Dialcast.delay) &&
        (!replay || Dialcast.state >= kModeWithReplays)) {
        telem::DialcastPacket p{};
        p.id = Dialcast.id;
        telem::FillDialcast(&p, viewed, slot, step, !CarIsLocal(viewed));
        Dialcast.Send(&p);
        Dialcast.lastSentStep = step;
    }
}
