// Multiplayer replays inside the game view: the recorder and the reader of
// race/replayfile.h driven by the packet flow and the simulation step.
#include "race/mpreplay.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "base/colour.h"
#include "base/language.h"
#include "base/options.h"
#include "base/services.h"
#include "base/text.h"
#include "car/car.h"
#include "platform/files.h"
#include "race/gameview.h"
#include "race/raceinfo.h"
#include "race/replayfile.h"
#include "race/services.h"
#include "race/session.h"
#include "race/spreplay.h"
#include "world/services.h"
#include "world/windmesh.h"

MprPlaybackState MprPlayback = {};
int32_t SeekFastMode = 0;
int32_t SeekCareful = 0;

namespace {

// Join state packet types (the packet check table's numbers).
constexpr uint8_t kJoinNewPlayer = 4;
constexpr uint8_t kJoinSessionState = 19;
constexpr int kNewPlayerBytes = 68;
constexpr int kSessionStateBytes = 72;
// Session state: where the race's random seed goes (the first of the
// session data block's kept bytes).
constexpr int kSessionSeedAt = 56;
// Session state: the recorder's own connection id + 1 (0 in replays that
// do not say it; their players of a local kind tell it).
constexpr int kSessionRecorderAt = 6;
// No connection: the recorder simulated no car.
constexpr uint8_t kNoRecorder = 0xFF;
constexpr int kDescAt = 4;
// The host's connection limit when it set none.
constexpr uint8_t kDefaultConnectionLimit = 16;
// A recorded speed above this (m/s) is no car's: a damaged state does not
// widen the sync tolerance beyond it.
constexpr float kMaxSyncSpeed = 150.0f;

MprRecorder Recorder;
MprStash Stash;
MprReader Reader;
ReplayStep PlayedStep;

// Per slot: when its car's state was last written.
uint32_t LastSentTime[SPR_MAX_PLAYERS];
bool SentOnce[SPR_MAX_PLAYERS];
uint32_t RecordingStart = 0;
// The race step at which recording began: the replay's time runs with the
// race steps from there.
uint32_t RaceStepAtStart = 0;
// The replay's next flow step to play (the flow's own steps go on while the
// view is paused; the replay's do not).
uint32_t PlayTime = 0;
uint8_t PlaybackStartValue = 0;
// The connection whose cars the recorder simulated (kNoRecorder none).
uint8_t RecorderConnection = kNoRecorder;

const Colour& NoticeColour() { return InterfacePalette[PAL_INFO]; }

void HaltPlayback(const char* message) {
    MprPlayback.halted = true;
    MprPlayback.message = message;
    ReplayHalted = 1;
    if (message) Msg(message, NoticeColour());
}

// The replay's time of what is recorded now. A playback plays flow step
// t just before race step t - start, so every entry is stamped with the
// race step it came before. In a live session the flow runs the playout
// delay behind the race, and a flow step's number alone would play its
// messages and car states that much too early.
uint32_t RecordTime() {
    const RaceSession* race = CurrentRace;
    return race ? RecordingStart + (race->stepCounter - RaceStepAtStart) : ProcessedSteps();
}

// How far a played car may stand from its recorded state at a sync
// point: the played car runs on from its last recorded state, so it may
// have drifted by as much as it travels between two states (at the
// recorded speed), and never less than the pose tolerance.
int64_t MprSyncTolerance(const uint8_t* state) {
    float speed;
    std::memcpy(&speed, state + 36, 4);
    if (!(speed >= 0.0f) || speed > kMaxSyncSpeed) speed = kMaxSyncSpeed;
    const int64_t travel = int64_t(speed * (MPR_POSITION_INTERVAL / 100.0f) * 65536.0f);
    return travel > MPR_SYNC_TOLERANCE ? travel : MPR_SYNC_TOLERANCE;
}

bool Terminated(const char* text, size_t size) { return std::memchr(text, 0, size) != nullptr; }

// The players and session settings of the join state into race (emptied
// first). Result null or the reason the join state is unusable.
const char* TakeJoinState(RaceSession* race) {
    race->FreePlayerObjects();
    race->playerCount = 0;
    bool sessionState = false;
    uint8_t recorder = kNoRecorder, localKindConnection = kNoRecorder;
    for (int i = 0; i < Reader.joinCount; ++i) {
        const ReplayPacket& p = Reader.join[i];
        const uint8_t* b = p.bytes;
        if (b[0] == kJoinNewPlayer) {
            if (p.length != kNewPlayerBytes) return Tx(TX_3a_corruptf);
            PlayerDesc desc;
            std::memcpy(&desc, b + kDescAt, sizeof desc);
            if (!Terminated(desc.name, sizeof desc.name) ||
                !Terminated(desc.helmetSkin, sizeof desc.helmetSkin) || b[1] >= MPR_CONNECTIONS ||
                desc.playerId == 0 || race->PlayerById(desc.playerId, nullptr)) {
                return Tx(TX_3a_corruptf);
            }
            desc.connectionId = b[1];
            // The recorder's own players carry a local kind.
            if (desc.kind == PLAYER_LOCAL || desc.kind == PLAYER_LOCAL_AI) localKindConnection = b[1];
            if (!race->AddPlayer(desc)) return Tx(TX_3a_filenohc);
        } else if (b[0] == MSG_CAR_CHOICE) {
            PlayerSlot* slot = race->PlayerById(b[1], nullptr);
            if (!slot || !slot->ReadCarInfoPacket(b, p.length)) return Tx(TX_3a_corruptf);
        } else if (b[0] == kJoinSessionState) {
            if (p.length != kSessionStateBytes) return Tx(TX_3a_corruptf);
            race->startSeconds = b[1];
            race->qualifyingMinutes = b[2];
            race->laps = b[3];
            race->wind = b[4];
            std::memcpy(&race->randomSeed, b + kSessionSeedAt, 4);
            if (b[kSessionRecorderAt] > MPR_CONNECTIONS) return Tx(TX_3a_corruptf);
            recorder = b[kSessionRecorderAt] ? uint8_t(b[kSessionRecorderAt] - 1) : localKindConnection;
            sessionState = true;
        }
        // Other packets of a host's join state say nothing the replay needs.
    }
    if (!sessionState) return Tx(TX_3a_corruptf);
    RecorderConnection = recorder;
    return nullptr;
}

// The session as it was when recording began: the flow with its
// fictitious connections at the start time, the shared random numbers as
// the race start drew them, the clock at the start time.
void BeginSession(RaceSession* race) {
    MprFlowBegin(Reader.startTime);
    PlayTime = Reader.startTime;
    SetRaceRandomSeed(race->randomSeed);
    StepClockBaseMs = ProgramTimeMs - Reader.startTime * 10u;
    const uint32_t length = MprPlayback.replayLength;
    MprPlayback = {};
    MprPlayback.playing = true;
    MprPlayback.replayLength = length;
    ReplayHalted = 0;
    GameViewFlags.mprPlayback = true;
}

// The length of a replay whose recording was not ended (its header says
// 0): the last flow step the stream holds whole, from its start.
uint32_t MeasureReplayLength() {
    uint32_t last = Reader.startTime;
    for (uint32_t t = Reader.startTime; t - Reader.startTime < 0xFFFFu; ++t) {
        const int read = Reader.ReadStep(t, &PlayedStep);
        if (read == REPLAY_BAD) break;
        last = t;
        if (read == REPLAY_ENDED) break;
    }
    Reader.Rewind();
    return last - Reader.startTime;
}

void WriteJoinState(RaceSession* race) {
    uint8_t p[256];
    for (int i = 0; i < race->playerCount; ++i) {
        const PlayerSlot& s = race->players[i];
        std::memset(p, 0, sizeof p);
        p[0] = kJoinNewPlayer;
        p[1] = s.desc.connectionId;
        std::memcpy(p + kDescAt, &s.desc, sizeof s.desc);
        Recorder.WriteJoinPacket(p, kNewPlayerBytes);
        std::memset(p, 0, sizeof p);
        s.WriteCarInfoPacket(p);
        Recorder.WriteJoinPacket(p, CAR_CHOICE_BYTES);
    }
    std::memset(p, 0, sizeof p);
    p[0] = kJoinSessionState;
    p[1] = race->startSeconds;
    p[2] = race->qualifyingMinutes;
    p[3] = race->laps;
    p[4] = race->wind;
    p[5] = uint8_t(RaceStateWord());
    p[kSessionRecorderAt] = uint8_t(OwnConnectionId() + 1);
    std::memcpy(p + 12, &race->stepCounter, 4);
    std::memcpy(p + kSessionSeedAt, &race->randomSeed, 4);
    Recorder.WriteJoinPacket(p, kSessionStateBytes);
}

}  // namespace

// ---- Recording -------------------------------------------------------------------

bool MprRecording() { return Recorder.recording; }

namespace {

// A recording asked for at the race start, begun at the session's next
// flow entry or race step (from where the program runs, not from inside
// the loading of the cars), and counted from the flow step of the start.
struct MprRecordingRequest {
    bool asked;
    int startValue;
    uint32_t startTime;  // the flow step of the start
    uint32_t raceStep;   // and the race step
};
MprRecordingRequest Asked = {};

bool BeginRecording(int startValue, const char* path, uint32_t startTime, uint32_t raceStep) {
    Asked = {};
    Recorder.Abandon();
    MprFlowSetRecording(false);
    RaceSession* race = CurrentRace;
    if (!race || GameViewFlags.mprPlayback) return false;
    plat::MakeDirectory("data");
    plat::MakeDirectory("data\\mpr");
    MprHeader header{};
    header.format = MPR_FORMAT;
    header.startValue = uint8_t(startValue);
    header.connectionLimit = kDefaultConnectionLimit;
    header.maxCars = uint8_t(SessionMaxCars());
    header.hostRuleFlags = SessionFlagsWord();
    MprRaceInfo* info = new MprRaceInfo{};
    info->laps = race->laps;
    info->wind = race->wind;
    info->playerCount = uint8_t(race->playerCount);
    FormatVersionText(info->version);
    info->recordingTime = uint32_t(std::time(nullptr));
    std::memcpy(info->trackName, race->trackName, sizeof info->trackName - 1);
    info->configuration = uint8_t(race->configuration);
    info->configurationFlags = uint8_t(race->configurationFlags);
    info->lighting = uint8_t(race->lighting);
    const bool ok = Recorder.Begin(path, header, *info);
    delete info;
    if (!ok) {
        Msg("Could not create MPR file", NoticeColour());
        return false;
    }
    WriteJoinState(race);
    RecordingStart = startTime;
    RaceStepAtStart = raceStep;
    Recorder.StartStream(RecordingStart);
    Stash.Reset(&Recorder, RecordingStart);
    // Recording begins with the race: the flow of this step on is kept.
    Stash.active = true;
    std::memset(SentOnce, 0, sizeof SentOnce);
    MprFlowSetRecording(true);
    return true;
}

void BeginAskedRecording() {
    if (!Asked.asked) return;
    const MprRecordingRequest request = Asked;
    Asked = {};
    BeginRecording(request.startValue, MPR_TEMP_PATH, request.startTime, request.raceStep);
}

}  // namespace

bool StartMprRecording(int startValue, const char* path) {
    const RaceSession* race = CurrentRace;
    return BeginRecording(startValue, path, ProcessedSteps(), race ? race->stepCounter : 0);
}

bool StopMprRecording() {
    if (Asked.asked) {
        Asked = {};
        MprFlowSetRecording(false);
    }
    if (!Recorder.recording) return false;
    MprFlowSetRecording(false);
    Stash.FlushAll();
    RaceSession* race = CurrentRace;
    MprRaceInfo* info = new MprRaceInfo{};
    if (race) {
        info->configuration = uint8_t(race->configuration);
        info->configurationFlags = uint8_t(race->configurationFlags);
        info->lighting = uint8_t(race->lighting);
        int n = race->resultCount;
        if (n > MPR_RESULTS) n = MPR_RESULTS;
        for (int i = 0; i < n; ++i) MakeMprResult(&info->results[i], race->results[i]);
        info->resultCount = uint8_t(n);
    }
    const int64_t last = Stash.lastWritten < int64_t(RecordingStart) ? int64_t(RecordingStart)
                                                                     : Stash.lastWritten;
    const bool saved = Recorder.End(uint32_t(last), *info);
    delete info;
    Stash.Reset(nullptr, 0);
    return saved;
}

void MprRecordMessageList(uint32_t, int connection, const uint8_t* list, int length) {
    BeginAskedRecording();
    if (!Recorder.recording || connection < 0 || connection >= MPR_CONNECTIONS) return;
    Stash.StashMessageList(RecordTime(), uint8_t(connection), list, length);
}

void MprRecordControlPacket(uint32_t, int connection, const uint8_t* packet, int length) {
    BeginAskedRecording();
    if (!Recorder.recording || connection < 0 || connection >= MPR_CONNECTIONS) return;
    // Only what a replay may play again is kept.
    if (length < 4 || CheckReplayPacket(REPLAY_PATH_MPR_CONTROL, packet, length, connection) != 0) return;
    Stash.StashGamePacket(RecordTime(), uint8_t(connection), packet, length);
}

void MprRecordStep(RaceSession* race) {
    BeginAskedRecording();
    if (!Recorder.recording || !race) return;
    // The car states before the physics of this race step.
    const uint32_t time = RecordTime();
    const uint32_t since = time - RecordingStart;
    const bool sync = since % MPR_SYNC_INTERVAL == 0;
    for (int i = 0; i < race->playerCount && i < SPR_MAX_PLAYERS; ++i) {
        PlayerSlot& s = race->players[i];
        if (!s.car) continue;
        CarMovementRecord rec;
        s.car->WriteMovementRecord(&rec);
        rec.bytes[0] = uint8_t(time & 0xFF);
        rec.bytes[1] = uint8_t((time >> 8) & 0xFF);
        rec.bytes[2] = s.desc.playerId;
        rec.bytes[3] = 0;
        // No car state goes out sooner than the interval after the last.
        if (!sync && SentOnce[i] && time - LastSentTime[i] < MPR_POSITION_INTERVAL) continue;
        Stash.StashPosPacket(time, s.desc.connectionId, rec.bytes);
        LastSentTime[i] = time;
        SentOnce[i] = true;
    }
}

void MprAfterPhysicsStep() {
    if (!Recorder.recording) return;
    const int64_t played = int64_t(RecordTime());
    for (int guard = 0; Stash.lastWritten < played && guard < 65536; ++guard) Stash.FlushNextTime();
}

// ---- Starting, ending and saving ----------------------------------------------------

void MprRaceStarted(int start) {
    // A replay being played is not recorded again; single player has a
    // replay of its own.
    if (GameViewFlags.mprPlayback || Options.mprAutoSave == 0 || !InMultiplayer()) return;
    // A recording still open ends here (a restart begins a new one).
    StopMprRecording();
    Asked = {true, start, ProcessedSteps(), CurrentRace ? CurrentRace->stepCounter : 0};
    // The flow hands its entries over from now on.
    MprFlowSetRecording(true);
}

bool EndMprRecording(bool shortSession) {
    if (Asked.asked) {
        StopMprRecording();
        return true;
    }
    if (!Recorder.recording) return false;
    const bool whole = StopMprRecording();
    // A recording cut short stays in the temporary file.
    if (whole && !shortSession && Options.mprAutoSave == 2) MakeMprName();
    return true;
}

bool MakeMprName() {
    RaceSession* race = CurrentRace;
    if (!race) return false;
    char track[16];
    FormatSessionTrackCode(track, sizeof track);
    const int hours = race->laps >= LAPS_CODE_FIRST_HOURS ? race->laps - (LAPS_CODE_FIRST_HOURS - 1) : 0;
    const int laps = hours ? 0 : race->LapCount();
    char name[REPLAY_NAME_MAX + 1];
    MakeMprBaseName(name, sizeof name, track, RaceStateWord(), race->qualifyingMinutes, laps, hours,
                    race->playerCount, race->resultCount);
    return SaveMprAs(name, false);
}

namespace {

// The save and its message; result null or why it failed.
const char* SaveMprFile(const char* name, bool overwrite) {
    const char* failed = nullptr;
    char saved[REPLAY_NAME_MAX + 1] = {};
    // Only a plain name is taken: the replay goes into its folder and
    // nowhere else, whoever typed the name.
    if (!name || std::strpbrk(name, "/\\")) {
        failed = Tx(TX_3a_invalchr);
    } else {
        plat::MakeDirectory("data");
        plat::MakeDirectory(MPR_FOLDER);
        failed = SaveReplayAs(MPR_TEMP_PATH, MPR_FOLDER, name, ".mpr", overwrite, saved);
    }
    if (failed)
        MsgF2("Could not rename MPR -", failed, InterfacePalette[PAL_ERROR]);
    else
        MsgF2(Tx(TX_3a_savedmpr), saved, NoticeColour());
    return failed;
}

}  // namespace

bool SaveMprAs(const char* name, bool overwrite) { return SaveMprFile(name, overwrite) == nullptr; }

const char* SaveMprRecordingAs(const char* name) {
    if (!Recorder.recording || GameViewFlags.mprPlayback) return Tx(TX_3g_notrecor);
    if (!name || !name[0]) return "No name";
    if (std::strlen(name) > size_t(MPR_SAVE_NAME_MAX)) return Tx(TX_3a_namelong);
    if (std::strpbrk(name, "/\\")) return Tx(TX_3a_invalchr);
    StopMprRecording();
    return SaveMprFile(name, true);
}

// ---- Playback --------------------------------------------------------------------

int MprStartValue() { return PlaybackStartValue; }

namespace {
char g_playbackPath[96];
}  // namespace

const char* MprPlaybackPath() { return g_playbackPath; }

const char* OpenMprPlayback(const char* path) {
    RaceSession* race = CurrentRace;
    if (!race || race->playerCount != 0 || CurrentGameView) return Tx(TX_3a_filenohc);
    CloseMprPlayback();
    if (const char* why = Reader.Open(path)) return why;
    // The race as it was, for a join state that cannot be used.
    RaceSession* before = new RaceSession;
    std::memcpy(static_cast<void*>(before), race, sizeof *race);
    if (const char* why = TakeJoinState(race)) {
        std::memcpy(static_cast<void*>(race), before, sizeof *race);
        delete before;
        Reader.Close();
        return why;
    }
    delete before;
    PlaybackStartValue = Reader.header.startValue;
    MprPlayback.replayLength = Reader.info->replayLength ? Reader.info->replayLength : MeasureReplayLength();
    SafeCopy(g_playbackPath, path, sizeof g_playbackPath);
    PrepareReplaySkins(Reader.info->skins, MPR_SKIN_ENTRIES);
    BeginSession(race);
    return nullptr;
}

void CloseMprPlayback() {
    Reader.Close();
    MprPlayback.playing = false;
    if (GameViewFlags.mprPlayback) {
        MprFlowEnd();
        GameViewFlags.mprPlayback = false;
    }
}

const ReplayStep* MprPlaybackPackets(uint32_t* next) {
    if (!MprPlayback.playing || MprPlayback.halted || MprPlayback.ended || !Reader.IsOpen()) return nullptr;
    const uint32_t time = *next = PlayTime++;
    const int read = Reader.ReadStep(time, &PlayedStep);
    if (read == REPLAY_BAD) {
        HaltPlayback(Reader.error());
        return nullptr;
    }
    const uint32_t played = time - Reader.startTime + 1;
    if (played > MprPlayback.playedLength) MprPlayback.playedLength = played;
    if (read == REPLAY_ENDED) MprPlayback.ended = MprPlayback.endPending = true;
    return &PlayedStep;
}

void MprApplyCarStates(const ReplayStep* step, uint32_t time) {
    RaceSession* race = CurrentRace;
    if (!step || !race || MprPlayback.halted) return;
    // A sync point: every car must stand where the recording had it before
    // the recorded states are taken in.
    const bool sync = (time - Reader.startTime) % MPR_SYNC_INTERVAL == 0;
    int states = 0, checked = 0;
    bool inSync = true;
    for (int k = 0; k < step->count; ++k) {
        const ReplayPacket& p = step->packets[k];
        if (p.kind != MPR_POSITION) continue;
        ++states;
        if (!sync) continue;
        PlayerSlot* slot = race->PlayerById(p.bytes[2], nullptr);
        if (!slot || !slot->car) {
            inSync = false;
            continue;
        }
        int32_t at[3];
        std::memcpy(at, p.bytes + 12, 12);
        const FixVec& now = slot->car->referencePosition;
        const int64_t d[3] = {int64_t(at[0]) - now.x, int64_t(at[1]) - now.y, int64_t(at[2]) - now.z};
        const int64_t within = MprSyncTolerance(p.bytes);
        for (int64_t v : d)
            if (v > within || v < -within) inSync = false;
        ++checked;
    }
    if (sync && states > 0) {
        int cars = 0;
        for (int i = 0; i < race->playerCount; ++i)
            if (race->players[i].car) ++cars;
        if (!inSync || checked != cars) {
            ++MprPlayback.mismatches;
            MprPlayback.outOfSync = true;
            HaltPlayback(Tx(TX_3a_reploose));
            return;
        }
        ++MprPlayback.checksPassed;
    }
    for (int k = 0; k < step->count; ++k) {
        const ReplayPacket& p = step->packets[k];
        if (p.kind != MPR_POSITION) continue;
        PlayerSlot* slot = race->PlayerById(p.bytes[2], nullptr);
        if (!slot || !slot->car) continue;
        CarMovementRecord rec;
        std::memcpy(rec.bytes, p.bytes, sizeof rec.bytes);
        std::memcpy(slot->receivedPosition, p.bytes, sizeof slot->receivedPosition);
        slot->positionStep = time;
        slot->car->StepRemote(&rec, slot->car->stepCounter);
    }
}

bool MprRecorderSimulated(uint8_t connectionId) { return connectionId == RecorderConnection; }

bool RestartMprReplay() {
    GameView* view = CurrentGameView;
    RaceSession* race = CurrentRace;
    if (!view || !race || !Reader.IsOpen() || !GameViewFlags.mprPlayback) return false;
    ClearPause();
    Reader.Rewind();
    if (TakeJoinState(race)) return false;  // it was taken once: it cannot fail now
    BeginSession(race);
    view->CreateCars(PlaybackStartValue);
    return true;
}

void MprLeaveView() {
    StopMprRecording();
    CloseMprPlayback();
    SeekFastMode = 0;
}
