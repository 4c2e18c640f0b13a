// What the Dexlink server does with each request a program sends, once the
// first checks of remote/dexlink_server.cpp passed: the small and tiny
// subtypes, the state packet, keys and state flags, the camera, screen
// modes, command and message lines, race order, the host's requests, and
// the replay and screenshot requests that are answered later.
//
// Command lines of a program run with the Dexlink source, so the command
// processor refuses the words that start programs or name files.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/cmdline.h"
#include "base/colour.h"
#include "base/options.h"
#include "base/services.h"
#include "base/text.h"
#include "base/version.h"
#include "car/car.h"
#include "devices/sound.h"
#include "engine/device.h"
#include "net/flow.h"
#include "net/session.h"
#include "net/sessionstatus.h"
#include "platform/files.h"
#include "race/car_access.h"
#include "race/gameview.h"
#include "race/services.h"
#include "race/session.h"
#include "race/mpreplay.h"
#include "race/raceinfo.h"
#include "race/spreplay.h"
#include "remote/dexlink.h"
#include "remote/dexlink_session.h"
#include "remote/telemetry.h"
#include "scene/screenshot.h"
#include "screens/replays.h"
#include "shell/handover.h"
#include "shell/commands.h"
#include "shell/mainloop.h"
#include "shell/messagelist.h"
#include "shell/services.h"
#include "shell/window.h"
#include "world/world.h"

namespace Dexlink {

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kFix = 65536.0f;
constexpr float kFovMin = 10.0f, kFovMax = 120.0f;
// Motrace and Dialcast delays from a program: 1..100 steps.
constexpr uint32_t kTelemetryDelayMax = 100;
// Game packets the requests queue.
constexpr uint8_t GP_RACE_ACTION = 17, GP_CAR_MASK = 53, GP_HANDICAPS = 78, GP_RACE_ORDER = 95,
                  GP_PLACE = 96, GP_START_LIGHTS = 98;
constexpr uint8_t CP_PLAYER_CARS = 93;
constexpr uint8_t RACE_ACTION_VOTE_CANCELLED = 8;
// Handicap limits (kg, percent).
constexpr uint8_t kMassMax = 200, kRestrictionMax = 50;
// Start lights objects of DL_OCO, and its actions.
constexpr uint8_t kLightsA = 149, kLightsB = 240;
constexpr uint8_t kOcoFirst = 4, kOcoLast = 6;
constexpr uint8_t kIdentifiers = 64, kAllIdentifiers = 255;

const Colour& ErrorColour() { return InterfacePalette[PAL_ERROR]; }

const char* Name(int slot) { return State.slots[slot].name; }

void NoReqI(const char* what, int slot) {
    char line[64];
    std::snprintf(line, sizeof line, "%s with no ReqI - %s", what, Name(slot));
    Log("Dexlink :", line);
}

// The text field's first byte must not be zero and its last must be.
bool TextOk(const char* record, const char* text, int bytes) {
    if (!text[0]) {
        Log(record, "- first byte must not be zero");
        return false;
    }
    if (text[bytes - 1]) {
        Log(record, "- last byte must be zero");
        return false;
    }
    return true;
}

uint8_t ViewedPlayerId() {
    if (!CurrentRace || !GameViewFlags.viewedCar) return 0;
    const PlayerSlot* s = CurrentRace->PlayerByCar(GameViewFlags.viewedCar, nullptr);
    return s ? s->desc.playerId : 0;
}

// Shows the car of a player in the game view.
void ViewPlayerById(uint8_t playerId) {
    GameView* v = CurrentGameView;
    if (!v || !CurrentRace) return;
    PlayerSlot* s = CurrentRace->PlayerById(playerId, nullptr);
    if (!s || !s->car) return;
    v->viewedCar = s->car;
    GameViewFlags.viewedCar = s->car;
}

int16_t Angle16(float radians) {
    float v = std::nearbyint(radians * 32768.0f / kPi);
    if (v > 32767.0f) v = 32767.0f;
    if (v < -32767.0f) v = -32767.0f;
    return int16_t(v);
}

void AnswerCameraPosition(int slot, uint8_t reqI) {
    dl::CameraPosition p{};
    p.size = sizeof p;
    p.type = dl::DLP_CPP;
    p.reqI = reqI;
    p.flags = StateFlags();
    p.viewPlid = ViewedPlayerId();
    p.inGameCam = uint8_t(ViewMode);
    float low = 0.0f, high = 0.0f;
    p.fov = GetViewFov(&low, &high);
    float cam[6];
    GameView::GetCameraPosition(cam);
    if (ViewMode >= 3) {
        for (int i = 0; i < 3; ++i) p.pos[i] = int32_t(std::nearbyint(cam[i] * kFix));
        p.h = uint16_t(Angle16(cam[3]));
        p.p = uint16_t(Angle16(cam[4]));
        p.r = uint16_t(Angle16(cam[5]));
    }
    Answer(slot, &p);
}

void HandleCameraPosition(int slot, const dl::CameraPosition& p) {
    if (IsDedicatedHost()) return;
    if (p.viewPlid < 255) ViewPlayerById(p.viewPlid);
    if (p.inGameCam < 255) GameView::SetViewMode(p.inGameCam);
    if (p.flags & dl::DLS_EDITOR_CAMERA) return;  // the layout editor's camera: not over Dexlink here
    if (ViewMode < 3) return;
    if (p.flags & dl::DLS_CAMERA_SET) {
        const float h = float(int16_t(p.h)) * kPi / 32768.0f, pitch = float(int16_t(p.p)) * kPi / 32768.0f,
                    r = float(int16_t(p.r)) * kPi / 32768.0f;
        GameView::SetCameraPosition(float(p.pos[0]) / kFix, float(p.pos[1]) / kFix, float(p.pos[2]) / kFix, h,
                                    pitch, r, float(p.time) / 1000.0f);
    } else {
        GameView::StopCameraRamps();
    }
    (void)slot;
}

void HandleStateFlag(const dl::StateFlagRequest& p) {
    const bool on = p.offOn != 0;
    switch (p.flag) {
        case dl::DLS_MP_SPEEDUP:
            if (Options.mpSpeedupUserValue < 0) Options.mpSpeedupUserValue = Options.mpSpeedupOpt;
            Options.mpSpeedupOpt = p.offOn & 1;
            return;
        case dl::DLS_SOUND_OFF:
            if (on && SoundState.soundOn)
                StopSound();
            else if (!on && !SoundState.soundOn)
                StartSound();
            return;
        case dl::DLS_INTERFACE_MODE: SetHudMode(p.offOn & 1); return;
        default: Msg("Unknown DL_SFP", ErrorColour()); return;
    }
}

void HandleScreenMode(const dl::ScreenMode& p) {
    if (CurrentWorld && CurrentWorld->IsLoading()) return;
    if (p.width == 0 && p.height == 0) {
        if (!Options.startWindowed) PendingWindowState = 3;
        return;
    }
    const int a = AdapterTable.selectedAdapter;
    int found = -1;
    if (a >= 0 && a < AdapterTable.adapterCount) {
        const AdapterRecord& r = AdapterTable.adapters[a];
        for (int i = 0; i < r.modeCount; ++i) {
            const DisplayMode& m = r.modes[i];
            const int bits = m.is16Bit ? 16 : 32;
            if (m.width == p.width && m.height == p.height && bits == p.bits && m.refresh <= p.rr) found = i;
        }
    }
    if (found < 0) {
        Log("Dexlink :", "unavailable screen mode");
        return;
    }
    RequestedDisplay.width = p.width;
    RequestedDisplay.height = p.height;
    if (!AdapterTable.windowed && (AdapterTable.width != p.width || AdapterTable.height != p.height))
        SetDisplayMode(p.width, p.height, found, false, AdapterTable.multisample, AdapterTable.vsync, 0);
}

// A command or chat line as if typed, for DL_MST and DL_MSX.
void CommandLine(const char* text) {
    if (!IsCommandLine(text, 0)) return;
    DoCommand(0, text, CMD_SOURCE_DEXLINK);
    if (LastCommandErrorText[0]) {
        Log("Dexlink :", LastCommandErrorText);
        LastCommandErrorText[0] = 0;
    }
}

void LocalMessage(const char* text, int sound) {
    MsgSource3(text, InterfacePalette[PAL_INFO]);
    if (sound >= 1 && sound <= 4) PlayUISound(sound);
}

void HandleMessageToConnection(int slot, const uint8_t* packet, int size) {
    const char* record = "DL_MTC";
    if (!session::IsHost()) return Log(record, "- only for multiplayer hosts");
    dl::MessageToConnection p{};
    std::memcpy(&p, packet, size_t(size));
    const int textBytes = size - 8;
    if (textBytes < 4) return Log(record, "- too short");
    if (textBytes > 128) return Log(record, "- too long");
    if (!TextOk(record, p.text, textBytes)) return;
    int index = -1;
    if (p.plid) {
        if (CurrentRace)
            if (PlayerSlot* s = CurrentRace->PlayerById(p.plid, nullptr)) index = s->desc.connectionId;
    } else {
        index = session::IndexOfUcid(p.ucid);
    }
    if (index < 0) {
        if (p.ucid == 255 && !p.plid) {
            session::SystemMessage(-1, p.sound, p.text);
            return;
        }
        return Log(record, "- could not find destination");
    }
    if (index == 0)
        LocalMessage(p.text, p.sound);
    else
        session::SystemMessage(index, p.sound, p.text);
    (void)slot;
}

void HandleRaceOrder(const dl::RaceOrder& p) {
    if (!session::IsAuthority() && !session::IsAdmin(session::LocalIndex()))
        return Log("DL_REO", "- only for hosts and admins");
    if (session::MprPlaying() || GameMode == GAME_REPLAY || !CurrentRace || CurrentRace->playerCount < 2 ||
        p.numP == 0 || p.numP > dl::MAX_PLAYERS)
        return;
    uint8_t packet[44] = {GP_RACE_ORDER, 0, 0, 0};
    int n = 0;
    for (int i = 0; i < p.numP; ++i) {
        const uint8_t id = p.plid[i];
        if (!CurrentRace->PlayerById(id, nullptr)) continue;
        bool listed = false;
        for (int k = 0; k < n; ++k) listed = listed || packet[4 + k] == id;
        if (!listed) packet[4 + n++] = id;
    }
    // The players not listed follow in their present order.
    for (int i = 0; i < CurrentRace->playerCount && n < dl::MAX_PLAYERS; ++i) {
        const uint8_t id = CurrentRace->players[i].desc.playerId;
        bool listed = false;
        for (int k = 0; k < n; ++k) listed = listed || packet[4 + k] == id;
        if (!listed) packet[4 + n++] = id;
    }
    packet[1] = uint8_t(n);
    QueueGamePacket(packet, sizeof packet);
}

void HandleHandicaps(const dl::Handicaps& p) {
    if (!session::IsHost()) return Log("DL_HCP", "- only for multiplayer hosts");
    uint8_t packet[60] = {GP_HANDICAPS, 0, 0, 0};
    for (int c = 0; c < dl::HANDICAP_CARS; ++c) {
        packet[4 + 2 * c] = p.info[c].hMass < kMassMax ? p.info[c].hMass : kMassMax;
        packet[5 + 2 * c] = p.info[c].hTRes < kRestrictionMax ? p.info[c].hTRes : kRestrictionMax;
    }
    QueueGamePacket(packet, sizeof packet);
}

void HandlePlayerCars(const dl::PlayerCars& p) {
    if (!session::IsHost()) return Log("DL_PLC", "- only for multiplayer hosts");
    uint8_t packet[8] = {CP_PLAYER_CARS, 0, 0, 0};
    std::memcpy(packet + 4, &p.cars, 4);
    if (p.ucid == 255) return session::ControlToAll(packet, sizeof packet);
    const int index = session::IndexOfUcid(p.ucid);
    if (index < 0) return Log("DL_PLC", "- unknown UCID");
    session::ControlTo(index, packet, sizeof packet);
}

void HandleJoinReply(const dl::JoinReply& p) {
    const char* record = "DL_JRR";
    if (!session::IsAuthority() || session::MprPlaying() || !CurrentRace) return Log(record, "- only for hosts");
    uint8_t playerId = p.plid;
    if (p.plid == 0) {
        const int index = session::IndexOfUcid(p.ucid);
        if (index < 0) return Log(record, "- unknown UCID");
        if (!session::HasJoinRequest(index)) return Log(record, "- connection has no join request");
        if (p.jrrAction > 1) return Log(record, "- wrong JRRAction for join request reply");
        playerId = session::JoinRequestPlayerId(index);
        session::DecideJoinRequest(index, p.jrrAction == 1);
    } else {
        if (p.jrrAction != 4 && p.jrrAction != 5) return Log(record, "- wrong JRRAction for moving a car");
        if (!(p.startPos.flags & 0x80)) return Log(record, "- must set StartPos to move a car");
        if (!CurrentRace->PlayerById(p.plid, nullptr)) return Log(record, "- unknown PLID");
    }
    if ((p.startPos.flags & 0x80) && GameMode == GAME_LIVE) {
        uint8_t packet[12] = {GP_PLACE, playerId, p.jrrAction, 0};
        std::memcpy(packet + 4, &p.startPos, 8);
        QueueGamePacket(packet, sizeof packet);
    }
}

void HandleObjectControl(const dl::ObjectControl& p) {
    const char* record = "DL_OCO";
    if (!session::IsAuthority() || !CurrentRace || session::MprPlaying()) return Log(record, "- only for hosts");
    if (p.ocoAction < kOcoFirst || p.ocoAction > kOcoLast) return Log(record, "- unknown OCOAction");
    if (p.index != kLightsA && p.index != kLightsB) return Log(record, "- unknown Index");
    if (p.identifier >= kIdentifiers && p.identifier != kAllIdentifiers) return Log(record, "- unknown Identifier");
    const uint8_t packet[8] = {GP_START_LIGHTS, 0, 0, 0, p.ocoAction, p.index, p.identifier, p.data};
    QueueGamePacket(packet, sizeof packet);
}

// ---- Replays and screenshots -------------------------------------------------------

// The replay the game view plays: its kind, base name and length in
// hundredths (one per simulation step). False when none plays.
struct PlayingReplay {
    uint8_t mpr;
    char name[64];
    uint32_t length;
};

// The base name of a replay path: no folder, no extension.
void BaseName(char* out, int size, const char* path) {
    const char* start = path;
    for (const char* c = path; *c; ++c)
        if (*c == '\\' || *c == '/') start = c + 1;
    SafeCopy(out, start, size);
    if (char* dot = std::strrchr(out, '.')) *dot = 0;
}

bool ReplayPlaying(PlayingReplay* out) {
    if (!CurrentGameView || !CurrentRace) return false;
    std::memset(out, 0, sizeof *out);
    if (GameViewFlags.mprPlayback && MprPlayback.playing) {
        out->mpr = 1;
        BaseName(out->name, sizeof out->name, MprPlaybackPath());
        out->length = MprPlayback.replayLength;
        return true;
    }
    // A replay that ended plays again from the next frame on: it is still
    // the replay playing.
    if (GameMode == GAME_REPLAY && (SprPlayback.playing || CurrentGameView->restartReplayRequest)) {
        BaseName(out->name, sizeof out->name, SprPlaybackPath());
        out->length = SprReplayLength();
        return true;
    }
    return false;
}

// DL_RIP with an error code: the replay playing (its time, length, name),
// else what the request asked.
void AnswerReplay(int slot, uint8_t reqI, uint8_t error, const dl::Replay* request) {
    dl::Replay r{};
    r.size = sizeof r;
    r.type = dl::DLP_RIP;
    r.reqI = reqI;
    r.error = error;
    PlayingReplay now;
    if (ReplayPlaying(&now)) {
        r.mpr = now.mpr;
        r.cTime = CurrentRace->stepCounter - uint32_t(CurrentGameView->startStep);
        r.tTime = now.length;
        SafeCopy(r.rName, now.name, sizeof r.rName);
    } else if (request) {
        r.mpr = request->mpr;
        r.paused = request->paused;
        r.cTime = request->cTime;
        std::memcpy(r.rName, request->rName, sizeof r.rName);
    }
    r.rName[sizeof r.rName - 1] = 0;
    r.paused = GamePaused ? 1 : r.paused;
    SendToConnectionIndex(&r, slot);
}

// The front end can open another replay now: its menu is in front and
// idle, the replays screen is in front (it closes for the replay handed
// over), or a replay viewer runs with nothing open over it (it leaves for
// the new replay).
bool FrontEndCanLoadReplay() {
    if (EntryScreenIsIdle()) return true;
    const ReplaysScreen* list = CurrentReplaysScreen;
    if (list && ActiveScreen == &list->head && !list->head.child && !CurrentGameView) return true;
    return GameView::IsReplayViewerIdle();
}

// The seek of a request to the replay playing: answered now unless it
// runs. A program's seek simulates every car fully unless it asked for a
// fast one.
void SeekPlaying(int slot, uint8_t reqI, uint32_t cTime, bool paused, uint8_t options) {
    const bool careful = !(options & dl::RIPOPT_FAST_SEEK);
    const int result = ReplaySeek(uint32_t(CurrentGameView->startStep) + cTime, paused, careful);
    if (result != SEEK_REACHED) return AnswerReplay(slot, reqI, uint8_t(result), nullptr);
    State.replay = PendingReplay{};
    State.replay.slot = slot;
    State.replay.reqI = reqI;
}

void HandleReplay(int slot, const dl::Replay& p) {
    if (IsDedicatedHost()) return AnswerReplay(slot, p.reqI, 2, &p);
    dl::Replay request = p;
    PlayingReplay now;
    const bool playing = ReplayPlaying(&now);
    if (!request.rName[0]) {
        // No name: the replay playing.
        if (!playing) return AnswerReplay(slot, p.reqI, 4, &p);
        SafeCopy(request.rName, now.name, sizeof request.rName);
        request.mpr = now.mpr;
    }
    if (p.rName[63] != 0 || p.mpr > 1 || p.paused > 1 || p.spare != 0) return AnswerReplay(slot, p.reqI, 5, &p);
    // A name is a plain base name of the replay folders, nothing more.
    if (!IsValidFileName(request.rName)) return AnswerReplay(slot, p.reqI, 5, &p);
    if (playing && request.mpr == now.mpr && std::strcmp(request.rName, now.name) == 0) {
        if (request.cTime > now.length) return AnswerReplay(slot, p.reqI, 8, &p);
        return SeekPlaying(slot, p.reqI, request.cTime, request.paused != 0, p.options);
    }
    // Another replay: the front end opens it when it can take one now.
    if (!FrontEndCanLoadReplay() || HandOverType) return AnswerReplay(slot, p.reqI, 3, &p);
    char path[96];
    std::snprintf(path, sizeof path, request.mpr ? "data\\mpr\\%s.mpr" : "data\\spr\\%s.spr", request.rName);
    ReplayInfo info{};
    const char* why = request.mpr ? ReadMprInfo(path, &info) : ReadSprInfo(path, &info, false);
    if (why) return AnswerReplay(slot, p.reqI, uint8_t(info.resultCode == REPLAY_INFO_OBSOLETE ? 7 : 6), &p);
    if (info.replayLength && request.cTime > info.replayLength) return AnswerReplay(slot, p.reqI, 8, &p);
    SafeCopy(HandOverName, request.rName, HAND_OVER_NAME_BYTES);
    HandOverType = request.mpr ? FILE_TYPE_MPR : FILE_TYPE_SPR;
    HandOverReplayOptions = ((p.options & dl::RIPOPT_LOOP) ? REPLAY_OPEN_LOOP : 0) |
                            ((p.options & dl::RIPOPT_SKINS) ? REPLAY_OPEN_ASK_SKINS : 0);
    PendingReplay& r = State.replay;
    r = PendingReplay{};
    r.slot = slot;
    r.reqI = p.reqI;
    r.loading = 1;
    r.mpr = request.mpr;
    r.paused = request.paused;
    r.options = p.options;
    r.cTime = request.cTime;
    SafeCopy(r.name, request.rName, sizeof r.name);
}

// A pending replay request, once per frame: a replay handed to the front
// end seeks once it plays (9 when the front end gave it up); a seek is
// answered when it ended (10 when the game view went first).
void AnswerPendingReplay() {
    PendingReplay& r = State.replay;
    if (r.slot == NO_SLOT) return;
    const int slot = r.slot;
    PlayingReplay now;
    if (r.loading) {
        if (ReplayPlaying(&now) && now.mpr == r.mpr && std::strcmp(now.name, r.name) == 0) {
            r.slot = NO_SLOT;
            if (r.cTime == 0) {
                // From its start: only the pause asked for.
                if ((GamePaused != 0) != (r.paused != 0)) TogglePause();
                return AnswerReplay(slot, r.reqI, 0, nullptr);
            }
            return SeekPlaying(slot, r.reqI, r.cTime, r.paused != 0, r.options);
        }
        // Still handed over, or being opened.
        if (HandOverType || !EntryScreenIsIdle()) return;
        r.slot = NO_SLOT;
        return AnswerReplay(slot, r.reqI, SEEK_NO_VIEW, nullptr);
    }
    if (SeekActive && ReplayPlaying(&now)) return;
    r.slot = NO_SLOT;
    AnswerReplay(slot, r.reqI, uint8_t(ReplayPlaying(&now) ? LastSeekResult : 10), nullptr);
}

void ScreenshotDone(int result, const char* fileName) {
    PendingRequest& s = State.screenshot;
    if (s.slot == NO_SLOT) return;
    dl::Screenshot a{};
    a.size = sizeof a;
    a.type = dl::DLP_SSH;
    a.reqI = s.reqI;
    a.error = result == SCREENSHOT_SAVED ? 0 : 3;
    if (result == SCREENSHOT_SAVED && fileName) SafeCopy(a.name, fileName, sizeof a.name);
    const int slot = s.slot;
    s.slot = NO_SLOT;
    SendToConnectionIndex(&a, slot);
}

void HandleScreenshot(int slot, const dl::Screenshot& p) {
    dl::Screenshot a = p;
    a.spare[0] = a.spare[1] = a.spare[2] = a.spare[3] = 0;
    a.error = 0;
    const bool spare = p.spare[0] || p.spare[1] || p.spare[2] || p.spare[3];
    if (IsDedicatedHost()) {
        a.error = 1;
    } else if (spare || p.name[31] != 0 || (p.name[0] && !IsValidFileName(p.name))) {
        a.error = 2;  // a name is a plain base name, nothing more
    } else {
        State.screenshot.slot = slot;
        State.screenshot.reqI = p.reqI;
        SafeCopy(State.screenshot.name, p.name, sizeof State.screenshot.name);
        // Taken at the end of the next drawn frame, which answers it.
        ScreenshotReport = ScreenshotDone;
        RequestScreenshot(SCREENSHOT_KIND_FILE, State.screenshot.name);
        return;
    }
    SendToConnectionIndex(&a, slot);
}

// ---- DL_SMALL ------------------------------------------------------------------

void HandleTelemetry(int slot, TelemetryOutput& out, uint32_t value) {
    const char* prefix = out.Kind() == TelemetryOutput::MOTRACE ? "Motrace :" : "Dialcast :";
    out.TakeOptions();
    if (out.state == 1 || out.state == 2) return Log(prefix, "already enabled by cfg.txt");
    if (!IsDedicatedHost() && value) {
        const Conn& c = State.slots[slot];
        if (!c.udpPort) return Log(prefix, "UDPPort was not specified");
        Info(prefix, "enabled");
        out.delay = int32_t(value < 1 ? 1 : value > kTelemetryDelayMax ? kTelemetryDelayMax : value);
        if (!out.open) {
            plat::FormatIpv4(c.peer.ip, out.ip, sizeof out.ip);
            std::snprintf(out.port, sizeof out.port, "%d", int(c.udpPort));
            if (out.state == 0) out.state = 3;
            if (GameMode == GAME_LIVE || GameMode == GAME_REPLAY) out.UDPConnect();
        }
        return;
    }
    Info(prefix, "closed");
    out.Close();
    out.state = 0;
}

void HandleSmall(int slot, const dl::Small& p) {
    switch (p.subT) {
        case dl::SMALL_NONE: return;
        case dl::SMALL_MOTRACE: return HandleTelemetry(slot, Motrace, p.uVal);
        case dl::SMALL_DIALCAST: return HandleTelemetry(slot, Dialcast, p.uVal);
        case dl::SMALL_TIME_STOP:
            if (session::InMultiplayer()) return;
            State.timeStop = p.uVal;
            ClockHold = p.uVal != 0;
            return;
        case dl::SMALL_TIME_STEP:
            if (!State.timeStop) return;
            ScaledFrameTimeMs = int32_t(p.uVal * 10u);
            ProgramTimeMs += p.uVal * 10u;
            return;
        case dl::SMALL_INTERVAL: {
            Conn& c = State.slots[slot];
            if (p.uVal == 0) {
                c.interval = 0;
                return;
            }
            uint32_t steps = p.uVal / 10u;
            c.interval = steps < INTERVAL_MIN_STEPS ? INTERVAL_MIN_STEPS
                                                    : steps > INTERVAL_MAX_STEPS ? INTERVAL_MAX_STEPS : steps;
            return;
        }
        case dl::SMALL_ALC: {
            if (!session::IsHost()) return Log("SMALL_ALC", "- only for multiplayer hosts");
            uint8_t packet[8] = {GP_CAR_MASK, 0, 0, 0};
            std::memcpy(packet + 4, &p.uVal, 4);
            QueueGamePacket(packet, sizeof packet);
            return;
        }
        case dl::SMALL_LCS:
            if (IsDedicatedHost()) return Log("SMALL_LCS", "- not for dedicated host");
            GameView::QueueCarRequest(int(p.uVal));
            return;
        default: Msg("Unknown DL_SMALL", ErrorColour()); return;
    }
}

// ---- DL_TINY -------------------------------------------------------------------

bool TinyAnswers(int subT) {
    switch (subT) {
        case dl::TINY_VER:
        case dl::TINY_PING:
        case dl::TINY_SCP:
        case dl::TINY_SST:
        case dl::TINY_GTH:
        case dl::TINY_DLM:
        case dl::TINY_NCN:
        case dl::TINY_NPL:
        case dl::TINY_RES:
        case dl::TINY_NLP:
        case dl::TINY_MCI:
        case dl::TINY_REO:
        case dl::TINY_RST:
        case dl::TINY_AXI:
        case dl::TINY_RIP:
        case dl::TINY_NCI:
        case dl::TINY_ALC:
        case dl::TINY_AXM:
        case dl::TINY_SLC: return true;
        default: return false;
    }
}

void HandleTiny(int slot, const dl::Tiny& p) {
    if (TinyAnswers(p.subT) && p.reqI == 0) return NoReqI(dl::TinyName(p.subT), slot);
    const int before = State.requester;
    State.requester = slot;
    switch (p.subT) {
        case dl::TINY_KEEPALIVE: break;
        case dl::TINY_VER: SendVersion(p.reqI); break;
        case dl::TINY_CLOSE: {
            char name[NAME_BYTES + 1] = {};
            std::memcpy(name, State.slots[slot].name, NAME_BYTES);
            CloseConnection(slot);
            Info("DexlinkClose :", name);
            break;
        }
        case dl::TINY_PING: SendTiny(p.reqI, dl::TINY_PING_REPLY); break;
        case dl::TINY_VOTE_CANCEL:
            if (session::IsHost() && session::VotePending()) {
                const uint8_t action[4] = {GP_RACE_ACTION, RACE_ACTION_VOTE_CANCELLED, 0, 0};
                SendGameMessage(action, sizeof action);
            }
            break;
        case dl::TINY_SCP: AnswerCameraPosition(slot, p.reqI); break;
        case dl::TINY_SST: {
            dl::State s = State.lastState;
            s.reqI = p.reqI;
            Send(&s);
            break;
        }
        case dl::TINY_GTH:
            SendSmall(p.reqI, dl::SMALL_RACE_TIME,
                      CurrentRace && RaceStateWord() != 0 ? CurrentRace->stepCounter : 0);
            break;
        case dl::TINY_DLM: SendMultiplayerState(p.reqI); break;
        case dl::TINY_NCN:
            for (int i = 0; i < session::ConnectionCount(); ++i) SendNCN(i, p.reqI);
            break;
        case dl::TINY_NPL:
            if (CurrentRace)
                for (int i = 0; i < CurrentRace->playerCount; ++i) SendNPL(CurrentRace->players[i], p.reqI);
            break;
        case dl::TINY_RES:
            if (CurrentRace)
                for (int i = 0; i < CurrentRace->resultCount; ++i) SendRES(CurrentRace->results[i], i, p.reqI);
            break;
        case dl::TINY_NLP: SendNLP(slot, p.reqI, false); break;
        case dl::TINY_MCI: SendMCI(slot, p.reqI, false); break;
        case dl::TINY_REO: SendREO(p.reqI); break;
        case dl::TINY_RST:
            if (CurrentRace && CurrentWorld) SendRST(p.reqI);
            break;
        case dl::TINY_AXI: SendLayoutInfo(p.reqI); break;
        case dl::TINY_RIP: {
            PlayingReplay now;
            const uint8_t error = IsDedicatedHost() ? 2 : ReplayPlaying(&now) ? 0 : 4;
            AnswerReplay(slot, p.reqI, error, nullptr);
            break;
        }
        case dl::TINY_NCI:
            if (!session::IsHost() || !session::IsAuthority())
                Log("TINY_NCI", "- only for multiplayer hosts");
            else if (!Options.gameAdmin[0])
                Log("TINY_NCI", "- admin password must be set");
            else
                for (int i = 1; i < session::ConnectionCount(); ++i) SendNCI(i, p.reqI);
            break;
        case dl::TINY_ALC: SendSmall(p.reqI, dl::SMALL_ALC, session::AllowedCars()); break;
        case dl::TINY_AXM: SendAllLayoutObjects(slot, p.reqI); break;
        case dl::TINY_SLC:
            if (!session::IsHost())
                Log("TINY_SLC", "- only for multiplayer hosts");
            else
                for (int i = 0; i < session::ConnectionCount(); ++i) SendSLC(i, p.reqI);
            break;
        default: Msg("Unknown DL_TINY", ErrorColour()); break;
    }
    State.requester = before;
}

}  // namespace

// ---- The dispatch ------------------------------------------------------------------

bool IsServedRequest(int type) {
    switch (type) {
        case dl::DLP_TINY:
        case dl::DLP_SMALL:
        case dl::DLP_SCH:
        case dl::DLP_SFP:
        case dl::DLP_SCC:
        case dl::DLP_CPP:
        case dl::DLP_MST:
        case dl::DLP_MTC:
        case dl::DLP_MOD:
        case dl::DLP_REO:
        case dl::DLP_MSX:
        case dl::DLP_MSL:
        case dl::DLP_BFN:
        case dl::DLP_BTN:
        case dl::DLP_RIP:
        case dl::DLP_SSH:
        case dl::DLP_PLC:
        case dl::DLP_HCP:
        case dl::DLP_JRR:
        case dl::DLP_OCO:
        case dl::DLP_AXM:
        case dl::DLP_TTC: return true;
        default: return false;
    }
}

void HandleRequest(int slot, const uint8_t* packet, int size) {
    const int type = packet[1];
    if (!IsServedRequest(type)) {
        char line[64];
        std::snprintf(line, sizeof line, "unknown packet (%d bytes) - %s", size, Name(slot));
        Log("Dexlink :", line);
        return;
    }
    if (const char* reason = dl::CheckRequestSize(packet, size)) {
        Log(dl::TypeName(type), reason);
        return;
    }
    // Copies of the records: a handler reads whole fields, never beyond size.
    union {
        dl::Tiny tiny;
        dl::Small small;
        dl::Key key;
        dl::StateFlagRequest sfp;
        dl::CameraChoice scc;
        dl::CameraPosition cpp;
        dl::MessageToServer mst;
        dl::ScreenMode mod;
        dl::RaceOrder reo;
        dl::LongMessage msx;
        dl::LocalMessage msl;
        dl::ButtonFunctionPacket bfn;
        dl::Button btn;
        dl::Replay rip;
        dl::Screenshot ssh;
        dl::PlayerCars plc;
        dl::Handicaps hcp;
        dl::JoinReply jrr;
        dl::ObjectControl oco;
        dl::LayoutObjects axm;
        dl::TargetToConnection ttc;
        uint8_t bytes[dl::PACKET_MAX];
    } r;
    std::memset(&r, 0, sizeof r);
    std::memcpy(r.bytes, packet, size_t(size));
    switch (type) {
        case dl::DLP_TINY: return HandleTiny(slot, r.tiny);
        case dl::DLP_SMALL: return HandleSmall(slot, r.small);
        case dl::DLP_SCH: return KeyToActiveScreen(r.key.charB, (r.key.flags & 1) != 0, (r.key.flags & 2) != 0);
        case dl::DLP_SFP: return HandleStateFlag(r.sfp);
        case dl::DLP_SCC:
            if (!CurrentRace) return;
            if (r.scc.viewPlid < 255) ViewPlayerById(r.scc.viewPlid);
            if (r.scc.inGameCam < 255) GameView::SetViewMode(r.scc.inGameCam);
            return;
        case dl::DLP_CPP: return HandleCameraPosition(slot, r.cpp);
        case dl::DLP_MST:
            if (TextOk("DL_MST", r.mst.msg, sizeof r.mst.msg)) CommandLine(r.mst.msg);
            return;
        case dl::DLP_MSX:
            if (!TextOk("DL_MSX", r.msx.msg, sizeof r.msx.msg)) return;
            if (r.msx.msg[0] == '/') return Log("DL_MSX", "- for commands use DL_MST");
            CommandLine(r.msx.msg);
            return;
        case dl::DLP_MSL:
            if (TextOk("DL_MSL", r.msl.msg, sizeof r.msl.msg)) LocalMessage(r.msl.msg, r.msl.sound);
            return;
        case dl::DLP_MTC: return HandleMessageToConnection(slot, packet, size);
        case dl::DLP_MOD: return HandleScreenMode(r.mod);
        case dl::DLP_REO: return HandleRaceOrder(r.reo);
        case dl::DLP_BFN: return HandleButtonFunction(slot, r.bfn);
        case dl::DLP_BTN: return HandleButton(slot, r.btn, size);
        case dl::DLP_RIP: return HandleReplay(slot, r.rip);
        case dl::DLP_SSH: return HandleScreenshot(slot, r.ssh);
        case dl::DLP_PLC: return HandlePlayerCars(r.plc);
        case dl::DLP_HCP: return HandleHandicaps(r.hcp);
        case dl::DLP_JRR: return HandleJoinReply(r.jrr);
        case dl::DLP_OCO: return HandleObjectControl(r.oco);
        case dl::DLP_AXM: return HandleAXM(slot, r.axm);
        case dl::DLP_TTC: return HandleTTC(slot, r.ttc);
        default: return;
    }
}

// The pending replay request, once per frame (a screenshot is answered
// when the main loop takes it).
void AnswerPendingRequests() { AnswerPendingReplay(); }

}  // namespace Dexlink
