// The host's command interpreter and the senders that act on players.
#include "net/hostcommand.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/cmdline.h"
#include "base/colour.h"
#include "base/datafile.h"
#include "base/debuglog.h"
#include "base/filelist.h"
#include "base/language.h"
#include "base/options.h"
#include "base/services.h"
#include "base/text.h"
#include "car/carcatalogue.h"
#include "net/bans.h"
#include "net/connections.h"
#include "net/controlpackets.h"
#include "net/flow.h"
#include "net/hostsettings.h"
#include "net/hostwindow.h"
#include "net/mprace.h"
#include "net/master.h"
#include "net/masterlink.h"
#include "net/packetcheck.h"
#include "net/services.h"
#include "net/session.h"
#include "net/sessionstatus.h"
#include "platform/bytes.h"
#include "platform/files.h"
#include "race/gameview.h"
#include "race/mpreplay.h"
#include "race/services.h"
#include "race/session.h"
#include "screens/setupscreen.h"
#include "screens/tracktable.h"
#include "shell/commands.h"
#include "shell/messagelist.h"
#include "shell/services.h"
#include "world/configsetup.h"
#include "world/layout.h"
#include "world/services.h"
#include "world/world.h"

char HostCommandError[HOST_COMMAND_ERROR_BYTES];
char RaceControlMessage[RACE_CONTROL_MESSAGE_BYTES];
char HostLogFileName[HOST_LOG_NAME_BYTES];

namespace {

// Numbered messages of the refusals.
constexpr int kMsgLoadingTrack = 1, kMsgUnknownError = 13, kMsgUnknown = 38, kMsgNeedsParameter = 40,
              kMsgNeeds2 = 41, kMsgNotEnough = 42, kMsgUnknownTrack = 43, kMsgUnknownCar = 44,
              kMsgNoAdmin = 45, kMsgMustBeGuest = 46, kMsgNotValid = 47, kMsgTooLong = 48,
              kMsgNotFound = 49, kMsgSetupOnly = 50, kMsgNoLayout = 51, kMsgNoLayouts = 52,
              kMsgModifiedNeedsPassword = 59, kMsgInvalidUser = 60, kMsgNoCar = 62;

constexpr int kWordBytes = 16;           // a command word: at most 15 characters
constexpr int kFileNameMost = 31;        // characters of a file, layout, replay or script name
constexpr int kTextMost = 63;            // a message text
constexpr int kPasswordMost = 15;
constexpr int kTrackWordMost = 7;        // a track code word
constexpr int kNameNumberRunMost = 5;    // digits, '^' and '-' at the end of "name number"
constexpr int kLapsMost = 1000, kHoursMost = 48, kQualifyMost = 240, kWindMost = 2;
constexpr int kLapsByteMost = 190;       // 1000 laps
constexpr int kRestartSecondsMost = 300;
constexpr int kSetLapMost = 6000;
constexpr int kBanDaysMost = 999;        // what the word takes; bans themselves end at 255 days
constexpr int kHostTextBytes = 64;
constexpr int kReplyLineBytes = 64;      // a reply line stays shorter than this
// The master server: a user's text frame and the type of a "w" packet.
constexpr int kMasterTextPacket = 20;
constexpr int kMasterFrameBytes = 72;
// Penalty kinds of the player words and the reason "given by an administrator".
constexpr uint8_t kPenaltyReasonAdmin = 1;
// The flag bits of the master server's "HUF" frame.
constexpr uint8_t kHufPassword = 1, kHufModified = 4, kHufHidden = 128;
// Session-end request that restarts the host.
constexpr uint8_t kSessionEndRestart = 4;

const char* const kUserWords[] = {"m", "find", "w", "ws", "i"};
const char* const kPlayerWords[] = {"spec", "pitlane", "rcm_ply", "rcc_ply", "p_dt",
                                    "p_sg", "p_30",    "p_45",    "p_clear"};
const uint8_t kPenaltyOfWord[] = {0, 0, 0, 0, 2, 4, 5, 6, 0};
const char* const kYesNoWords[] = {"no", "yes"};
const char* const kAutoKickWords[] = {"no", "kick", "ban", "spec"};
const char* const kGridWords[] = {"fixed", "finish", "reverse", "random"};
const struct {
    const char* word;
    uint32_t bit;
} kFlagWords[] = {{"vote", HOST_FLAG_VOTE},         {"select", HOST_FLAG_SELECT}, {"midrace", HOST_FLAG_MIDRACE},
                  {"mustpit", HOST_FLAG_MUSTPIT},   {"canreset", HOST_FLAG_CANRESET},
                  {"fcv", HOST_FLAG_FCV},           {"cruise", HOST_FLAG_CRUISE}};

const char* const kHelpLines[] = {
    ": restart qualify end reinit exit track weather qual laps hours",
    ": wind maxguests adminslots carsmax carshost carsguest",
    ": pps msg vote select midrace mustpit canreset fcv cruise",
    ": rstmin rstend autokick start pass cars welcome tracks",
    ": spec kick ban unban axlist axload axsave axlaps axclear",
    ": pitlane pit_all rcm rcm_all rcc_all rcm_ply rcc_ply w ws",
    ": p_dt p_sg p_30 p_45 p_clear hlog ndebug zero_all setlap",
    ": clear ck cv cansiren ujoin uai autosave save_mpr",
};

template <int N>
int Find(const char* word, const char* const (&table)[N]) {
    return FindWord(word, table, N);
}

bool Is(const char* word, const char* name) { return CompareNoCase(word, name) == 0; }

int Fail(int numbered) {
    SafeCopy(HostCommandError, EnglishNumberedMessage(numbered), sizeof HostCommandError);
    return HOST_COMMAND_FAILED;
}

int FailText(const char* text) {
    SafeCopy(HostCommandError, text ? text : "", sizeof HostCommandError);
    return HOST_COMMAND_FAILED;
}

int Length(const char* text) { return int(std::strlen(text)); }

// The command being run.
struct Line {
    const char* line;
    char word[kWordBytes];
    const char* arg;  // the rest after the word and its spaces
    int c;            // the sender's connection index
    bool admin;
    ConnInfo* sender;
};

void Queue4(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
    const uint8_t packet[4] = {a, b, c, d};
    QueueGamePacket(packet, 4);
}

void QueueRecorded4(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
    const uint8_t packet[4] = {a, b, c, d};
    QueueAndRecordPacket(packet, 4, 0);
}

// The laps byte of a number of laps: 1..100 as they are, then tens.
int LapsByteOf(int laps) {
    int v = laps <= 100 ? laps : (laps - 100) / 10 + 100;
    return v > kLapsByteMost ? kLapsByteMost : v;
}

bool InSetupState() { return GameMode == GAME_SETUP; }

bool WorldReady() { return CurrentWorld && !CurrentWorld->IsLoading(); }

void SessionTrackCode(char* out, int size) { FormatSessionTrackCode(out, size); }

// "data/<layout folder>/<session track code>_<name>.lyt"; false when the
// name and code are longer than a file name may be.
bool SessionLayoutPath(const char* name, char* path, int size) {
    char code[16];
    SessionTrackCode(code, sizeof code);
    char full[64];
    std::snprintf(full, sizeof full, "%s_%s", code, name);
    if (Length(full) > kFileNameMost) return false;
    LayoutFilePath(path, size, code, name);
    return true;
}

// A file name word: no argument 40, too long 48, not a plain base name 47,
// else 0 with path "<folder><name><extension>" (an extension already typed
// is taken as part of the name only once).
int FileArgument(const char* arg, const char* folder, const char* extension, char* path, int size) {
    if (!arg[0]) return kMsgNeedsParameter;
    if (Length(arg) > kFileNameMost) return kMsgTooLong;
    if (!IsPlainFileBaseName(arg)) return kMsgNotValid;
    char name[kFileNameMost + 1];
    SafeCopy(name, arg, sizeof name);
    const int n = Length(name), e = Length(extension);
    if (n > e && CompareNoCase(name + n - e, extension) == 0) name[n - e] = 0;
    std::snprintf(path, size_t(size), "%s%s%s", folder, name, extension);
    return 0;
}

const ConnInfo* Sender(const Line& l) { return l.sender; }

int FirstHumanPlayerId(int connection) {
    if (!CurrentRace) return 0;
    const PlayerSlot* s = CurrentRace->PlayerByConnection(uint8_t(connection), nullptr);
    return s ? s->desc.playerId : 0;
}

// ---- User words ---------------------------------------------------------------------

// The 72-byte text frame: [0..3] "UMP", [4..7] master id, [8..71] text.
void SendUserFrame(uint32_t masterId, const char* text) {
    uint8_t frame[kMasterFrameBytes] = {'U', 'M', 'P', 0};
    plat::StoreLe32(frame + 4, masterId);
    SafeCopy(reinterpret_cast<char*>(frame + 8), text, kMasterFrameBytes - 8);
    SendMasterFramed(frame, kMasterFrameBytes);
}

void SendWherePacket(uint32_t masterId, int track, int configuration, int variant, int car, const char* text) {
    uint8_t packet[kMasterFrameBytes] = {};
    plat::StoreLe32(packet, masterId);
    packet[4] = uint8_t(track < 0 ? 255 : track);
    packet[5] = uint8_t(configuration - 1);
    packet[6] = uint8_t(variant);
    packet[7] = uint8_t(car < 0 ? 255 : car);
    SafeCopy(reinterpret_cast<char*>(packet + 8), text, kMasterFrameBytes - 8);
    SendMasterPacket(kMasterTextPacket, packet, kMasterFrameBytes);
}

int UserWord(const Line& l, int kind) {
    const ConnInfo* s = Sender(l);
    if (kind == 5) {  // "i"
        if (!DexlinkIsOpen()) return Fail(kMsgUnknown);
        DexlinkSendGuestText(s->ucid, FirstHumanPlayerId(l.c), l.arg);
        return HOST_COMMAND_DONE;
    }
    if (!IsReportingToMaster() || !s->masterId) return HOST_COMMAND_DONE;
    if (kind == 1) {  // "m"
        if (!l.arg[0]) return Fail(kMsgNeedsParameter);
        SendUserFrame(s->masterId, l.arg);
    } else if (kind == 2) {  // "find"
        SendUserFrame(s->masterId, l.line + 1);
    } else if (kind == 3) {  // "w"
        if (!l.arg[0]) return Fail(kMsgNeedsParameter);
        int car = -1;
        if (CurrentRace)
            if (const PlayerSlot* p = CurrentRace->PlayerByConnection(uint8_t(l.c), nullptr))
                car = FindCarByName(p->carInfo.carName);
        SendWherePacket(s->masterId, FindTrack(Session.trackName), Session.configuration, Session.variant, car,
                        l.arg);
    } else {  // "ws" track car text
        if (!l.arg[0]) return Fail(kMsgNeedsParameter);
        char code[kTrackWordMost + 1];
        int n = 0;
        while (l.arg[n] && l.arg[n] != ' ') ++n;
        if (n > kTrackWordMost) return Fail(kMsgUnknownTrack);
        std::memcpy(code, l.arg, size_t(n));
        code[n] = 0;
        int configuration = 0, variant = 0;
        const int track = ParseTrackCode(code, &configuration, &variant);
        if (track < 0) return Fail(kMsgUnknownTrack);
        const char* p = l.arg + n;
        while (*p == ' ') ++p;
        if (!*p) return Fail(kMsgNotEnough);
        char carCode[4] = {};
        int k = 0;
        while (p[k] && p[k] != ' ' && k < 4) ++k;
        if (k != 3) return Fail(kMsgUnknownCar);
        std::memcpy(carCode, p, 3);
        const int car = FindCarByCode(carCode);
        if (car < 0) return Fail(kMsgUnknownCar);
        p += 3;
        if (!*p) return Fail(kMsgNotEnough);
        if (*p != ' ') return Fail(kMsgUnknownCar);
        SendWherePacket(s->masterId, track, configuration, variant, car, p + 1);
    }
    return HOST_COMMAND_DONE;
}

// "axlist" [track code]: the layouts of the track in lines of ": a, b".
int LayoutList(const Line& l) {
    char code[16];
    if (!l.arg[0]) {
        SessionTrackCode(code, sizeof code);
    } else {
        const int n = Length(l.arg);
        if (n < 3 || n > 4) return Fail(kMsgUnknownTrack);
        for (int i = 0; i < n; ++i)
            if (!std::isalnum(static_cast<unsigned char>(l.arg[i]))) return Fail(kMsgUnknownTrack);
        SafeCopy(code, l.arg, sizeof code);
    }
    char wildcard[96];
    std::snprintf(wildcard, sizeof wildcard, "data/%s/%s_*.lyt", LayoutFolder, code);
    FileList files;
    files.Fill(wildcard, FILE_LIST_BY_NAME, 33, nullptr, false, nullptr, false);
    if (files.count == 0) return Fail(kMsgNoLayouts);
    const int skip = Length(code) + 1;
    char reply[kReplyLineBytes] = ": ";
    bool first = true;
    for (int i = 0; i < files.count; ++i) {
        const char* name = files.entries[i].name;
        if (Length(name) <= skip) continue;
        name += skip;
        const int used = Length(reply);
        const int need = (first ? 0 : 2) + Length(name);
        if (!first && used + need >= kReplyLineBytes) {
            HostReply(reply, l.c);
            SafeCopy(reply, ": ", sizeof reply);
            first = true;
        }
        char* end = reply + Length(reply);
        std::snprintf(end, size_t(kReplyLineBytes - (end - reply)), "%s%s", first ? "" : ", ", name);
        first = false;
    }
    if (!first) HostReply(reply, l.c);
    return HOST_COMMAND_DONE;
}

// ---- Track words ----------------------------------------------------------------------

// A session that the setup screen or a race runs. Without one the track
// words set what the next session starts with, as the command line's
// options do: the selected track and the front end's race settings.
bool SessionOpen() { return Session.multiplayer || CurrentSetup != nullptr || CurrentGameView != nullptr; }

int TrackCommand(const Line& l) {
    if (!l.arg[0]) return Fail(kMsgNeedsParameter);
    int n = 0;
    while (l.arg[n] && l.arg[n] != ' ') ++n;
    if (n > kTrackWordMost) return Fail(kMsgUnknownTrack);
    char code[kTrackWordMost + 1];
    std::memcpy(code, l.arg, size_t(n));
    code[n] = 0;
    int configuration = 0, variant = 0;
    const int track = ParseTrackCode(code, &configuration, &variant);
    if (track < 0) return Fail(kMsgUnknownTrack);
    const char* after = l.arg + n;
    while (*after == ' ') ++after;
    const int number = ParseInt(after);
    const int presets = TrackTable[track].weatherCount > 0 ? TrackTable[track].weatherCount : 1;
    int environment;
    if (number > 0) {
        environment = number - 1 < presets ? number - 1 : presets - 1;
    } else if (WorldReady() && CompareNoCase(TrackTable[track].name, Session.trackName) == 0) {
        environment = CurrentWorld->environment;
    } else {
        environment = ChooseTrackWeather(track);
    }
    if (!SessionOpen()) {
        SelectTrackFromCommandLine(track, configuration, variant);
        SelectWeatherFromCommandLine(environment);
        return HOST_COMMAND_DONE;
    }
    uint8_t packet[36] = {MP_TRACK_CHANGE, uint8_t(configuration), uint8_t(variant), uint8_t(environment)};
    SafeCopy(reinterpret_cast<char*>(packet + 4), TrackTable[track].name, 32);
    SendControlToHost(packet, sizeof packet);
    return HOST_COMMAND_DONE;
}

int WeatherCommand(const Line& l) {
    if (!l.arg[0]) return Fail(kMsgNeedsParameter);
    World* w = CurrentWorld;
    if (!w || w->IsLoading() || IsChangingTrack() || !InSetupState()) return HOST_COMMAND_DONE;
    int environment = ParseInt(l.arg) - 1;
    const int most = w->presetCount > 0 ? w->presetCount - 1 : 0;
    environment = environment < 0 ? 0 : environment > most ? most : environment;
    uint8_t packet[36] = {MP_TRACK_CHANGE, uint8_t(w->configuration), uint8_t(w->variant), uint8_t(environment)};
    SafeCopy(reinterpret_cast<char*>(packet + 4), Session.trackName, 32);
    SendControlToHost(packet, sizeof packet);
    return HOST_COMMAND_DONE;
}

int RaceLengthCommand(const Line& l, int kind) {
    if (GameMode == GAME_LIVE && !l.admin) return Fail(kMsgNoAdmin);
    if (!l.arg[0]) return Fail(kMsgNeedsParameter);
    const int n = ParseInt(l.arg);
    const bool open = SessionOpen();
    switch (kind) {
        case 1: {  // "qual"
            const uint8_t minutes = uint8_t(n < 0 ? 0 : n > kQualifyMost ? kQualifyMost : n);
            if (open)
                Queue4(MP_QUALIFY_MINUTES, minutes, 0, 0);
            else
                QualifyingMinutes = minutes;
            break;
        }
        case 2:    // "laps"
        case 3: {  // "hours"
            if (kind == 2 ? n < 0 || n > kLapsMost : n < 1 || n > kHoursMost) return Fail(kMsgNotValid);
            const uint8_t lapsByte = uint8_t(kind == 2 ? LapsByteOf(n) : kLapsByteMost + n);
            const uint8_t packet[4] = {MP_RACE_LAPS, 0, lapsByte, 0};
            if (open)
                QueueGamePacket(packet, 4);
            else
                RaceLengthByte = lapsByte;
            break;
        }
        default: {  // "wind"
            const uint8_t wind = uint8_t(n < 0 ? 0 : n > kWindMost ? kWindMost : n);
            if (open)
                Queue4(MP_WIND, wind, 0, 0);
            else
                WindStrength = wind;
            break;
        }
    }
    return HOST_COMMAND_DONE;
}

int TrackWord(const Line& l) {
    const char* w = l.word;
    if (Is(w, "axload")) {
        if (!l.arg[0]) return Fail(kMsgNeedsParameter);
        if (RefuseLayoutChange(l.admin)) return HOST_COMMAND_FAILED;
        if (!IsPlainFileBaseName(l.arg)) return Length(l.arg) > kFileNameMost ? Fail(kMsgTooLong) : Fail(kMsgNotValid);
        char path[128];
        if (!SessionLayoutPath(l.arg, path, sizeof path)) return Fail(kMsgTooLong);
        if (!FileExists(path)) return Fail(kMsgNoLayout);
        const char* error = nullptr;
        if (!LoadLayoutOnHost(path, &error)) return Fail(kMsgNoLayout);
        return HOST_COMMAND_DONE;
    }
    if (Is(w, "axclear")) {
        if (RefuseLayoutChange(l.admin)) return HOST_COMMAND_FAILED;
        // The clear takes the layout's name with it when it is played.
        LayoutFile.keepName = 0;
        Queue4(MP_LAYOUT_OBJECTS, 0, 0, LAYOUT_CLEAR);
        LayoutFile.name[0] = 0;
        LayoutFile.named = 0;
        return HOST_COMMAND_DONE;
    }
    if (Is(w, "axlaps")) {
        if (!l.arg[0]) return Fail(kMsgNeedsParameter);
        if (RefuseLayoutChange(l.admin)) return HOST_COMMAND_FAILED;
        const int laps = ParseInt(l.arg);
        if (laps < 0 || laps > kLapsMost) return Fail(kMsgNotValid);
        if (!LayoutHasStartPosition()) return HOST_COMMAND_DONE;
        int v = LapsByteOf(laps);
        if (v < 1) v = 1;
        LayoutFile.raceLength = uint8_t(v);
        Queue4(MP_RACE_LENGTH_RESET, uint8_t(v), 0, 0);
        return HOST_COMMAND_DONE;
    }
    if (Is(w, "track")) return TrackCommand(l);
    if (Is(w, "weather")) return WeatherCommand(l);
    if (const int kind = RaceLengthKeyword(w)) return RaceLengthCommand(l, kind);
    return -1;
}

// ---- Admin words -------------------------------------------------------------------------

void Help(const Line& l) {
    for (const char* line : kHelpLines) HostReply(line, l.c);
}

int NumberSetting(const Line& l, void (*set)(int)) {
    if (!l.arg[0]) return Fail(kMsgNeedsParameter);
    set(ParseInt(l.arg));
    return HOST_COMMAND_DONE;
}

int AdminWord(const Line& l) {
    const char* w = l.word;
    if (Is(w, "clear")) {
        if (!InSetupState()) return Fail(kMsgSetupOnly);
        Queue4(MP_GRID_EDIT, 2, 0, 0);
        return HOST_COMMAND_DONE;
    }
    if (Is(w, "ck")) {
        CancelVote();
        return HOST_COMMAND_DONE;
    }
    if (Is(w, "cv")) {
        if (AnySessionAction()) SendRaceAction(8);
        return HOST_COMMAND_DONE;
    }
    if (Is(w, "restart")) return RequestRestart(), HOST_COMMAND_DONE;
    if (Is(w, "qualify")) return RequestQualify(), HOST_COMMAND_DONE;
    if (Is(w, "end")) return RequestEndRace(), HOST_COMMAND_DONE;
    if (Is(w, "names")) {
        ToggleHostWindowNames();
        return HOST_COMMAND_DONE;
    }
    if (Is(w, "reinit")) {
        if (!Session.multiplayer || Session.mprPlayback) return Fail(kMsgUnknown);
        Session.sessionEndRequest = kSessionEndRestart;
        return HOST_COMMAND_DONE;
    }
    if (Is(w, "help") || Is(w, "?")) {
        Help(l);
        return HOST_COMMAND_DONE;
    }
    if (Is(w, "maxguests")) return NumberSetting(l, SetMaxGuests);
    if (Is(w, "adminslots")) return NumberSetting(l, SetAdminSlots);
    if (Is(w, "carsmax")) return NumberSetting(l, SetMaxCars);
    if (Is(w, "carshost")) return NumberSetting(l, SetHostCarsOnHost);
    if (Is(w, "carsguest")) return NumberSetting(l, SetGuestCars);
    if (Is(w, "pps")) return NumberSetting(l, SetPacketRate);
    return -1;
}

// ---- Race words ------------------------------------------------------------------------------

int PlayerWord(const Line& l, int index) {
    if (!l.arg[0]) return Fail(kMsgNeedsParameter);
    const PlayerSlot* p = FindPlayerForCommand(l.arg);
    if (!p) return Fail(kMsgNotValid);
    const uint8_t id = p->desc.playerId;
    switch (index) {
        case 0: SendPlayerToSpecOrPits(id, 1); break;
        case 1: QueueRecorded4(MP_RACE_ACTION, 10, id, 1); break;
        case 2: SendRaceControlMessage(id); break;
        case 3: ClearRaceControlMessage(id); break;
        default: SendPenalty(id, kPenaltyOfWord[index]); break;
    }
    return HOST_COMMAND_DONE;
}

int SetLap(const Line& l) {
    if (!l.arg[0]) return Fail(kMsgNeeds2);
    char name[24];
    int laps = 0;
    if (const int refusal = ParseNameAndNumber(l.arg, name, &laps)) return Fail(refusal);
    const PlayerSlot* p = FindPlayerForCommand(name);
    if (!p) return Fail(kMsgNotValid);
    int count = laps < 0 ? -laps : laps;
    if (count > kSetLapMost) count = kSetLapMost;
    uint8_t packet[8] = {MP_LAP_ADJUST, uint8_t(laps < 0 ? 1 : 0), p->desc.playerId, 0};
    plat::StoreLe16(packet + 4, uint16_t(count));
    QueueAndRecordPacket(packet, 8, 0);
    return HOST_COMMAND_DONE;
}

int CanSiren(const Line& l) {
    if (!l.arg[0]) return Fail(kMsgNeeds2);
    char name[24];
    int number = 0;
    if (const int refusal = ParseNameAndNumber(l.arg, name, &number)) return Fail(refusal);
    const int c = FindConnByName(name);
    if (c < 0) return Fail(kMsgInvalidUser);
    if (c == 0) return Fail(kMsgMustBeGuest);
    if (number != 0 && number != 1) return Fail(kMsgNotValid);
    Queue4(MP_CAR_SOUND, 0, Session.connections[c].ucid, uint8_t(number));
    return HOST_COMMAND_DONE;
}

int JoinOrAI(const Line& l, bool join) {
    if (!l.arg[0]) return Fail(kMsgNeedsParameter);
    // The host's own user has no car on a dedicated host.
    if (DedicatedMode && CompareNoCase(Session.connections[0].userName, l.arg) == 0)
        return FailText(Tx(TX_3g_comnoded));
    const int c = FindConnByName(l.arg);
    if (c < 0) return Fail(kMsgInvalidUser);
    const ConnInfo& target = Session.connections[c];
    if (!target.selectedCar[0]) return Fail(kMsgNoCar);
    if (join && CurrentRace && CurrentRace->PlayerByConnection(uint8_t(c), nullptr))
        return FailText(Tx(TX_3g_drv_alrd));
    const uint8_t packet[4] = {MP_REFUSAL, 4, uint8_t(join ? 1 : 0), 0};
    SendControlTo(packet, 4, target.ucid);
    return HOST_COMMAND_DONE;
}

int RaceWord(const Line& l) {
    const char* w = l.word;
    const int player = Find(w, kPlayerWords);
    if (player >= 0) return PlayerWord(l, player);
    if (Is(w, "rcm")) {
        if (Length(l.arg) > kTextMost) return Fail(kMsgTooLong);
        SafeCopy(RaceControlMessage, l.arg, sizeof RaceControlMessage);
        return HOST_COMMAND_DONE;
    }
    if (Is(w, "rcm_all")) return SendRaceControlMessage(0), HOST_COMMAND_DONE;
    if (Is(w, "rcc_all")) return ClearRaceControlMessage(0), HOST_COMMAND_DONE;
    if (Is(w, "pit_all")) return QueueRecorded4(MP_RACE_ACTION, 11, 0, 1), HOST_COMMAND_DONE;
    if (Is(w, "zero_all")) {
        const uint8_t packet[8] = {MP_LAP_ADJUST, 0, 0, 0, 0, 0, 0, 0};
        QueueAndRecordPacket(packet, 8, 0);
        return HOST_COMMAND_DONE;
    }
    if (Is(w, "setlap")) return SetLap(l);
    if (Is(w, "cansiren")) return CanSiren(l);
    if (Is(w, "kick")) {
        if (!l.arg[0]) return Fail(kMsgNeedsParameter);
        if (!Session.multiplayer) return HOST_COMMAND_DONE;
        if (CheckCommandUserName(l.arg)) return HOST_COMMAND_FAILED;
        BanUser(l.arg, false, 0, &ConnTable.records[0]);
        return HOST_COMMAND_DONE;
    }
    if (Is(w, "ban")) {
        if (!l.arg[0]) return Fail(kMsgNeeds2);
        if (!Session.multiplayer) return HOST_COMMAND_DONE;
        char name[24];
        int days = 0;
        if (const int refusal = ParseNameAndNumber(l.arg, name, &days)) return Fail(refusal);
        if (CheckCommandUserName(name)) return HOST_COMMAND_FAILED;
        days = days < 0 ? 0 : days > kBanDaysMost ? kBanDaysMost : days;
        BanUser(name, true, days, &ConnTable.records[0]);
        return HOST_COMMAND_DONE;
    }
    if (Is(w, "ujoin")) return JoinOrAI(l, true);
    if (Is(w, "uai")) return JoinOrAI(l, false);
    return -1;
}

// ---- The other admin words ----------------------------------------------------------------------

int YesNo(const char* arg) { return Find(arg, kYesNoWords); }

bool HotLapping() { return CurrentRace && CurrentRace->hotLapMode; }

void SwitchWrongWayCheck() {
    if (!Session.multiplayer || Session.mprPlayback) return;
    RaceSession* race = CurrentRace;
    bool on = false;
    if (Options.autoKick != 0 && CurrentWorld && CurrentWorld->routePath && race && race->laps != 0) {
        const bool racing = Session.raceState == 1 && race->resultCount == 0;
        const bool qualifying = Session.raceState == 2 && race->TimeRemaining() > 0;
        on = racing || qualifying;
    }
    AutoKickActive = on ? 1 : 0;
}

int SaveReplay(const Line& l) {
    // A name no replay may have is refused before anything else.
    if (l.arg[0] && Length(l.arg) > kFileNameMost) return Fail(kMsgTooLong);
    if (l.arg[0] && !IsPlainFileBaseName(l.arg)) return Fail(kMsgNotValid);
    if (!Session.multiplayer || Session.mprPlayback || !MprRecording()) return Fail(kMsgNotFound);
    if (!l.arg[0]) return Fail(kMsgNeedsParameter);
    if (const char* why = SaveMprRecordingAs(l.arg)) return FailText(why);
    return HOST_COMMAND_DONE;
}

int SaveLayoutCommand(const Line& l) {
    if (!l.arg[0]) return Fail(kMsgNeedsParameter);
    if (IsChangingTrack() || LayoutFile.transferring) return Fail(kMsgLoadingTrack);
    if (!IsPlainFileBaseName(l.arg)) return Length(l.arg) > kFileNameMost ? Fail(kMsgTooLong) : Fail(kMsgNotValid);
    char path[128];
    if (!SessionLayoutPath(l.arg, path, sizeof path)) return Fail(kMsgTooLong);
    if (!CurrentWorld || !SaveLayoutFile(path, LayoutFile.raceLength)) return Fail(kMsgUnknownError);
    char code[16];
    SessionTrackCode(code, sizeof code);
    std::snprintf(LayoutFile.name, sizeof LayoutFile.name, "%s_%s", code, l.arg);
    LayoutFile.named = 1;
    return HOST_COMMAND_DONE;
}

int HostLogCommand(const Line& l) {
    if (!l.arg[0]) {
        HostLogFileName[0] = 0;
        SetLogFileName(nullptr);
        return HOST_COMMAND_DONE;
    }
    char path[96];
    if (const int refusal = FileArgument(l.arg, "data/misc/", ".log", path, sizeof path)) return Fail(refusal);
    if (Length(path) >= HOST_LOG_NAME_BYTES || !CanAppendFile(path)) return Fail(kMsgUnknownError);
    SafeCopy(HostLogFileName, path, sizeof HostLogFileName);
    SetLogFileName(HostLogFileName);
    plat::RemoveFile(HostLogFileName);
    LogVersion();
    return HOST_COMMAND_DONE;
}

int FinalWord(const Line& l) {
    const char* w = l.word;
    const char* arg = l.arg;
    if (Is(w, "unban")) {
        if (!arg[0]) return Fail(kMsgNeedsParameter);
        if (!Session.multiplayer) return HOST_COMMAND_DONE;
        if (CheckCommandUserName(arg)) return HOST_COMMAND_FAILED;
        UnbanUser(arg);
        return HOST_COMMAND_DONE;
    }
    if (Is(w, "pass")) {
        if (!arg[0]) {
            if (HostModifiedCars && IsLiveMultiplayerHost()) return Fail(kMsgModifiedNeedsPassword);
            Options.gamePass[0] = 0;
        } else {
            if (Length(arg) > kPasswordMost) return Fail(kMsgTooLong);
            SafeCopy(Options.gamePass, arg, sizeof Options.gamePass);
        }
        ReportHostFlags();
        return HOST_COMMAND_DONE;
    }
    if (Is(w, "modified")) {
        if (!arg[0]) return Fail(kMsgNeedsParameter);
        const int yes = YesNo(arg);
        if (yes < 0) return Fail(kMsgNotValid);
        if (yes && !Options.gamePass[0] && IsLiveMultiplayerHost()) return Fail(kMsgModifiedNeedsPassword);
        HostModifiedCars = yes;
        ReportHostFlags();
        return HOST_COMMAND_DONE;
    }
    for (const auto& f : kFlagWords) {
        if (!Is(w, f.word) || HotLapping()) continue;
        if (!arg[0]) return Fail(kMsgNeedsParameter);
        const int yes = YesNo(arg);
        if (yes < 0) return Fail(kMsgNotValid);
        if (yes)
            Options.mpFlags |= int32_t(f.bit);
        else
            Options.mpFlags &= ~int32_t(f.bit);
        ChangeHostFlags();
        return HOST_COMMAND_DONE;
    }
    if (Is(w, "rstmin") || Is(w, "rstend")) {
        if (!arg[0]) return Fail(kMsgNeedsParameter);
        int s = ParseInt(arg);
        s = s < 0 ? 0 : s > kRestartSecondsMost ? kRestartSecondsMost : s;
        if (Is(w, "rstmin"))
            HostRestartMinDelay = Session.restartMinimumSeconds = s;
        else
            HostRestartEndDelay = Session.restartEndSeconds = s;
        return HOST_COMMAND_DONE;
    }
    if (Is(w, "autokick") || Is(w, "start")) {
        if (!arg[0]) return Fail(kMsgNeedsParameter);
        const bool kick = Is(w, "autokick");
        const int v = kick ? Find(arg, kAutoKickWords) : Find(arg, kGridWords);
        if (v < 0) return Fail(kMsgNotValid);
        if (kick) {
            Options.autoKick = v;
            Session.wrongWayAction = v;
            SwitchWrongWayCheck();
        } else {
            Options.raceStart = v;
        }
        return HOST_COMMAND_DONE;
    }
    if (Is(w, "cars")) {
        if (!arg[0]) return Fail(kMsgNeedsParameter);
        char list[96];
        SafeCopy(list, arg, sizeof list);
        uint32_t mask = 0;
        if (!ParseCarList(list, &mask)) return Fail(kMsgNotValid);
        SetHostCars(mask);
        return HOST_COMMAND_DONE;
    }
    if (Is(w, "welcome")) {
        char path[96];
        if (const int refusal = FileArgument(arg, "data/misc/", ".txt", path, sizeof path)) return Fail(refusal);
        if (!FileExists(path)) return Fail(kMsgNotFound);
        LoadHostWelcomeText(path);
        return HOST_COMMAND_DONE;
    }
    if (Is(w, "tracks")) {
        if (!arg[0]) {
            HostTracksFile[0] = 0;
            return HOST_COMMAND_DONE;
        }
        char path[96];
        if (const int refusal = FileArgument(arg, "data/misc/", ".txt", path, sizeof path)) return Fail(refusal);
        if (!FileExists(path)) return Fail(kMsgNotFound);
        if (Length(path) >= int(sizeof HostTracksFile)) return Fail(kMsgTooLong);
        SafeCopy(HostTracksFile, path, sizeof HostTracksFile);
        return HOST_COMMAND_DONE;
    }
    if (Is(w, "autosave")) {
        if (!arg[0]) return Fail(kMsgNeedsParameter);
        int n = 0;
        if (!std::isdigit(static_cast<unsigned char>(arg[0])) || (n = ParseInt(arg)) > 2) return Fail(kMsgNotValid);
        Options.mprAutoSave = n;
        return HOST_COMMAND_DONE;
    }
    if (Is(w, "save_mpr")) return SaveReplay(l);
    if (Is(w, "axsave")) return SaveLayoutCommand(l);
    if (Is(w, "msg")) {
        if (!arg[0]) return Fail(kMsgNeedsParameter);
        if (Length(arg) > kTextMost) return Fail(kMsgTooLong);
        uint8_t packet[4 + kHostTextBytes] = {MP_HOST_TEXT, 0, 0, 0};
        SafeCopy(reinterpret_cast<char*>(packet + 4), arg, kHostTextBytes);
        BroadcastControlPacket(packet, sizeof packet);
        return HOST_COMMAND_DONE;
    }
    if (Is(w, "hrun")) {
        char path[96];
        if (const int refusal = FileArgument(arg, "data/script/", ".vkr", path, sizeof path)) return Fail(refusal);
        if (!FileExists(path)) return Fail(kMsgNotFound);
        char name[kFileNameMost + 1];
        const char* base = path + std::strlen("data/script/");
        SafeCopy(name, base, sizeof name);
        name[Length(name) - 4] = 0;
        RunScript(name);
        return HOST_COMMAND_DONE;
    }
    if (Is(w, "hlog")) return HostLogCommand(l);
    if (Is(w, "ndebug")) {
        if (!arg[0]) return Fail(kMsgNeedsParameter);
        const int yes = YesNo(arg);
        if (yes < 0) return Fail(kMsgNotValid);
        NetDebugMessages = yes;
        return HOST_COMMAND_DONE;
    }
    return -1;
}

// The line as the host log keeps it.
void LogGuestLine(const Line& l) {
    if (!HostLogFileName[0] || l.c == 0) return;
    char shown[128];
    MaskCommandLine(l.line, shown, sizeof shown);
    const char* user = l.sender->userName[0] ? l.sender->userName : "?";
    LogF("%s %c %s", user, l.admin ? ':' : '-', shown);
}

}  // namespace

int HostCommandResult(const char* text, int connection, int* tell) {
    if (!text || text[0] != '/') return HOST_COMMAND_NOT_MINE;
    HostCommandError[0] = 0;
    Line l{};
    l.line = text;
    l.arg = GetCommandWord(kWordBytes, l.word, text);
    l.c = connection >= 0 && connection < SESSION_CONNECTIONS ? connection : 0;
    l.sender = &Session.connections[l.c];
    l.admin = l.c == 0 || l.sender->admin != 0;
    if (Is(l.word, "me")) return HOST_COMMAND_NOT_MINE;
    const int user = Find(l.word, kUserWords);
    if (user >= 0) return UserWord(l, user + 1);
    if (Is(l.word, "axlist")) return LayoutList(l);

    if (tell) *tell = 1;
    LogGuestLine(l);
    const bool guestSettings = (Session.sessionFlags & SESSION_FLAG_GUEST_SETTINGS) != 0;
    if (!l.admin && !guestSettings) return Fail(kMsgNoAdmin);
    int r = TrackWord(l);
    if (r >= 0) return r;
    if (!l.admin) return Fail(kMsgNoAdmin);
    if ((r = AdminWord(l)) >= 0) return r;
    if (CurrentRace && LessonMode() == 0 && (r = RaceWord(l)) >= 0) return r;
    if ((r = FinalWord(l)) >= 0) return r;
    Fail(kMsgUnknown);
    return HOST_COMMAND_UNKNOWN;
}

intptr_t HostCommand(const char* line, int* forward, int connection) {
    const int r = HostCommandResult(line, connection, forward);
    if (r == HOST_COMMAND_NOT_MINE || r == HOST_COMMAND_DONE) return r;
    return reinterpret_cast<intptr_t>(HostCommandError);
}

void HostReply(const char* text, int connection) {
    if (connection != 0) {
        SendHostText(connection, text);
        return;
    }
    Msg(text, InterfacePalette[PAL_INFO]);
}

void SendPlayerToSpecOrPits(uint8_t playerId, int toPits) {
    if (GameMode == GAME_SETUP)
        Queue4(MP_GRID_EDIT, 0, playerId, 0);
    else
        Queue4(MP_RACE_ACTION, toPits ? 9 : 7, playerId, 0);
}

// The command processor's spectate command names the player.
void SendPlayerToSpecOrPits(const char* name) {
    if (const PlayerSlot* p = FindPlayerForCommand(name ? name : "")) SendPlayerToSpecOrPits(p->desc.playerId, 0);
}

void SendRaceControlMessage(uint8_t playerId) {
    if (!RaceControlMessage[0]) {
        ClearRaceControlMessage(playerId);
        return;
    }
    uint8_t packet[4 + RACE_CONTROL_MESSAGE_BYTES] = {MP_CAR_LABEL, playerId, 0, 0};
    SafeCopy(reinterpret_cast<char*>(packet + 4), RaceControlMessage, RACE_CONTROL_MESSAGE_BYTES);
    QueueAndRecordPacket(packet, sizeof packet, 0);
}

void ClearRaceControlMessage(uint8_t playerId) { QueueRecorded4(MP_RACE_ACTION, 12, playerId, 0); }

void SendPenalty(uint8_t playerId, int kind) { QueueRecorded4(MP_PENALTY, playerId, uint8_t(kind), kPenaltyReasonAdmin); }

int RefuseLayoutChange(bool admin) {
    if (!admin && !InSetupState()) {
        Fail(kMsgSetupOnly);
        return 1;
    }
    if (IsChangingTrack() || LayoutFile.transferring) {
        Fail(kMsgLoadingTrack);
        return 1;
    }
    return 0;
}

int CheckCommandUserName(const char* name) {
    const int n = name ? Length(name) : 0;
    if (n >= 3 && n <= 23) return 0;
    Fail(kMsgInvalidUser);
    return 1;
}

void ReportHostFlags() {
    if (!IsReportingToMaster()) return;
    uint8_t frame[8] = {'H', 'U', 'F', 0};
    if (Options.gamePass[0]) frame[4] |= kHufPassword;
    if (HostModifiedCars) frame[4] |= kHufModified;
    if (Options.connToMaster == 2) frame[4] |= kHufHidden;
    SendMasterFramed(frame, sizeof frame);
}

int ParseNameAndNumber(const char* text, char name[24], int* number) {
    std::memset(name, 0, 24);
    *number = 0;
    const int n = text ? Length(text) : 0;
    int start = n;
    while (start > 0 && (std::isdigit(static_cast<unsigned char>(text[start - 1])) || text[start - 1] == '^' ||
                         text[start - 1] == '-'))
        --start;
    const int run = n - start;
    if (run == 0 || run > kNameNumberRunMost || start == 0 || text[start - 1] != ' ') return kMsgNeeds2;
    const char* digits = text + start;
    if (digits[0] == '^' && run >= 3) digits += 2;
    // A run of only colour marks and signs is not a number.
    bool any = false;
    for (const char* p = digits; *p; ++p) any |= std::isdigit(static_cast<unsigned char>(*p)) != 0;
    if (!any) return kMsgNeeds2;
    int end = start - 1;
    while (end > 0 && text[end - 1] == ' ') --end;
    if (end < 1 || end > 23) return kMsgInvalidUser;
    std::memcpy(name, text, size_t(end));
    *number = ParseInt(digits);
    return 0;
}

PlayerSlot* FindPlayerForCommand(const char* name) {
    RaceSession* race = CurrentRace;
    if (!race || !name) return nullptr;
    if (Session.multiplayer) {
        PlayerSlot* found = nullptr;
        int count = 0;
        for (int i = 0; i < SessionConnCount(); ++i) {
            if (CompareNoCase(Session.connections[i].userName, name) != 0) continue;
            PlayerSlot* p = race->PlayerByConnection(uint8_t(i), nullptr);
            if (!p) continue;
            ++count;
            found = p;
        }
        if (count == 1) return found;
    }
    // Any player, computer drivers included; two of the name mean none.
    PlayerSlot* found = nullptr;
    for (int i = 0; i < race->playerCount; ++i) {
        if (!SameVisibleName(race->players[i].desc.name, name)) continue;
        if (found) return nullptr;
        found = &race->players[i];
    }
    return found;
}
