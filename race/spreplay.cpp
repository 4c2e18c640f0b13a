// Single-player replays inside the game view: the recorder and the reader
// of race/replayfile.h driven by the simulation step.
#include "race/spreplay.h"

#include <cstdio>
#include <cstring>

#include "base/colour.h"
#include "base/language.h"
#include "base/services.h"
#include "base/text.h"
#include "car/car.h"
#include "car/physics.h"
#include "car/services.h"
#include "platform/files.h"
#include "race/gameview.h"
#include "race/hotlap.h"
#include "race/mpreplay.h"
#include "race/replayfile.h"
#include "race/services.h"
#include "race/session.h"
#include "world/shapemesh.h"
#include "world/windmesh.h"
#include "world/world.h"

SprPlaybackState SprPlayback = {};
int32_t ReplayHalted = 0;
int32_t SeekActive = 0;
uint32_t SeekTargetStep = 0;
int32_t LastSeekResult = -1;

namespace {

SprRecorder Recorder;
SprReader Reader;
// The packets of the step being played (kept out of the stack: the step
// allocates nothing and this is large).
ReplayStep PlayedStep;
bool FirstPlayedStep = false;
bool SeekPause = false;
// The replay being played, for a restart (kept while the view plays it).
bool PlaybackOpen = false;
bool RecordingAsked = false;
// The session's qualifying time and race state while a replay plays with
// its own, given back when the playback closes.
bool SessionSettingsSaved = false;
uint8_t SavedQualifyingMinutes = 0;
int SavedRaceState = 0;
// The race state of a qualifying session.
constexpr int kRaceStateQualifying = 2, kRaceStateRace = 1;
// A multiplayer seek: the steps before its target run in the careful mode,
// and the most a frame runs in the fast mode.
constexpr uint32_t kSeekCarefulSteps = 128;
constexpr uint32_t kSeekFastSteps = 4096;
// A seek further ahead than this holds the 3D view back.
constexpr uint32_t kSeekHoldSteps = 100;
// The physics version of live play (and of the newest replay format).
constexpr int32_t kLivePhysicsVersion = SPR_FORMAT;

// Older replays run with the physics rules of their version: shapes
// collide by the mask of that version, which the configuration's collision
// set-up reads.
void UsePhysicsVersion(int32_t version) {
    PhysicsVersion = version;
    if (SetColliderMaskForPhysicsVersion(version) && CurrentWorld) CurrentWorld->SetupConfiguration();
}

void BeginPlayback(RaceSession* race);

const Colour& NoticeColour() { return InterfacePalette[PAL_INFO]; }

void StoreLe16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v & 0xFF);
    p[1] = uint8_t(v >> 8);
}

// Playback stops where it is: the race stays as the last good step left it.
void HaltPlayback(const char* message) {
    SprPlayback.halted = true;
    SprPlayback.message = message;
    ReplayHalted = 1;
    if (message) Msg(message, NoticeColour());
}

}  // namespace

bool SprRecording() { return Recorder.recording; }

void QueueAndRecordGamePacket(const uint8_t* bytes, int length, int delaySteps) {
    SendGameMessage(bytes, length);
    const RaceSession* race = CurrentRace;
    if (!Recorder.recording || !race || length < 1 || length > 255) return;
    // The message reaches the race at the next network step, before the
    // simulation step after the one the step counter names. A playback
    // queues what it reads during a step, before that step is counted, so
    // it reads this message in the step before: one number less.
    const uint32_t back = 1u + (delaySteps > 0 ? uint32_t(delaySteps) : 0u);
    uint32_t at = race->stepCounter > back ? race->stepCounter - back : 0u;
    if (at < Recorder.startStep) at = Recorder.startStep;
    Recorder.WriteGamePacket(at, bytes, length);
}

void RequestSprRecording() {
    Recorder.Abandon();
    RecordingAsked = true;
}

bool StartSprRecording(const char* path) {
    Recorder.Abandon();
    RecordingAsked = false;
    RaceSession* race = CurrentRace;
    if (!race) return false;
    plat::MakeDirectory("data");
    plat::MakeDirectory("data\\spr");
    SprHeader header{};
    header.format = SPR_FORMAT;
    header.maxCars = uint8_t(race->playerCount);
    header.startSeconds = race->startSeconds;
    header.laps = race->laps;
    header.wind = race->wind;
    header.hotLap = race->hotLapMode ? 1 : 0;
    // A qualifying session keeps its time: the replay plays it as one.
    header.qualifyingMinutes = RaceStateWord() == kRaceStateQualifying ? race->qualifyingMinutes : 0;
    std::memcpy(header.trackName, race->trackName, sizeof header.trackName);
    header.trackName[sizeof header.trackName - 1] = 0;
    SprRaceBlockHead* block = new SprRaceBlockHead{};
    block->randomSeed = race->randomSeed;
    const bool ok = Recorder.Begin(path, header, *block, race, nullptr, 0, race->stepCounter);
    delete block;
    if (!ok) {
        Msg(Tx(TX_3a_nocrtspr), NoticeColour());
        return false;
    }
    // Every value differs from zero at the first step: a playback that
    // starts from zeroed controls is handed every value the race used.
    for (int i = 0; i < race->playerCount; ++i) std::memset(race->players[i].recordedControls, 0, 36);
    return true;
}

bool StopSprRecording() {
    MprLeaveView();
    CloseSprPlayback();
    Reader.Close();
    if (PlaybackOpen) UsePhysicsVersion(kLivePhysicsVersion);
    PlaybackOpen = false;
    if (SessionSettingsSaved) {
        SessionSettingsSaved = false;
        if (CurrentRace) CurrentRace->qualifyingMinutes = SavedQualifyingMinutes;
        SetRaceStateWord(SavedRaceState);
    }
    if (SeekActive) FinishReplaySeek(10);
    RecordingAsked = false;
    if (!Recorder.recording) return false;
    RaceSession* race = CurrentRace;
    SprSummary summary{};
    summary.playerCount = uint8_t(race ? race->playerCount : 0);
    if (race && race->playerCount > 0) {
        std::memcpy(summary.playerName, race->players[0].desc.name, sizeof summary.playerName - 1);
        std::memcpy(summary.carName, race->players[0].carInfo.carName, sizeof summary.carName - 1);
        summary.playerFlags = race->players[0].desc.flags;
    }
    // The track as it was driven: the replays screen opens its world so.
    if (race) {
        summary.configuration = uint8_t(race->configuration);
        summary.configurationFlags = uint8_t(race->configurationFlags);
        summary.lighting = uint8_t(race->lighting);
    }
    // A hot-lap replay carries the lap it is verified against.
    if (race && race->hotLapMode && race->bestHotLapNumber)
        SetSummaryHotLap(&summary, uint8_t(race->bestHotLapNumber), uint8_t(race->bestHotLapTimingCount),
                         race->bestHotLapTimes);
    uint16_t random = uint16_t(race ? race->randomSeed : 0);
    return Recorder.End(race ? race->stepCounter : Recorder.startStep, summary, &random, race);
}

void SetRaceRandomSeed(uint32_t seed) {
    SharedRandom = uint16_t(seed & 0xFFFF);
    SecondSharedRandom = uint16_t(seed >> 16);
}

void SeedRaceRandom(RaceSession* race, bool replay) {
    if (!race) return;
    if (replay) {
        SetRaceRandomSeed(race->randomSeed);
    } else {
        race->randomSeed = uint32_t(SharedRandom) | (uint32_t(SecondSharedRandom) << 16);
    }
}

namespace {
char g_playbackPath[96];
}  // namespace

const char* SprPlaybackPath() { return g_playbackPath; }

const char* OpenSprPlayback(const char* path) {
    RaceSession* race = CurrentRace;
    if (!race) return Tx(TX_3a_filenohc);
    CloseSprPlayback();
    if (const char* why = Reader.Open(path)) return why;
    if (Reader.playerCount != race->playerCount) {
        Reader.Close();
        return Tx(TX_3a_filenohc);
    }
    PlaybackOpen = true;
    SeekActive = 0;
    if (!SessionSettingsSaved) {
        SessionSettingsSaved = true;
        SavedQualifyingMinutes = race->qualifyingMinutes;
        SavedRaceState = RaceStateWord();
    }
    Reader.summary.replayLength = Reader.MeasureLength(0);
    UsePhysicsVersion(Reader.header.format);
    SafeCopy(g_playbackPath, path, sizeof g_playbackPath);
    // The session as it was recorded.
    BeginPlayback(race);
    return nullptr;
}

void CloseSprPlayback() { SprPlayback.playing = false; }

namespace {

// The replay's settings put back into the session and the packets from the
// first on.
void BeginPlayback(RaceSession* race) {
    race->startSeconds = Reader.header.startSeconds;
    race->laps = Reader.header.laps;
    race->wind = Reader.header.wind;
    race->randomSeed = Reader.block.randomSeed;
    // A replay of qualifying plays as qualifying, any other as a race.
    race->qualifyingMinutes = Reader.header.qualifyingMinutes;
    if (race->qualifyingMinutes)
        SetRaceStateWord(kRaceStateQualifying);
    else if (RaceStateWord() == kRaceStateQualifying)
        SetRaceStateWord(kRaceStateRace);
    SprPlayback = {};
    SprPlayback.playing = true;
    ReplayHalted = 0;
    FirstPlayedStep = true;
}

}  // namespace

bool RestartSprReplay() {
    GameView* view = CurrentGameView;
    RaceSession* race = CurrentRace;
    if (!view || !race || !PlaybackOpen || !Reader.IsOpen() || GameMode != GAME_REPLAY) return false;
    ClearPause();
    // The length the seeks reach is the one the packets give.
    Reader.summary.replayLength = Reader.MeasureLength(0);
    Reader.Rewind();
    BeginPlayback(race);
    // Straight playback starts from cars just built: so does a restart.
    race->FreePlayerObjects();
    view->CreateCars(0);
    return true;
}

int ReplaySeek(uint32_t target, bool pause, bool careful) {
    GameView* view = CurrentGameView;
    RaceSession* race = CurrentRace;
    const bool mpr = GameViewFlags.mprPlayback;
    if (!view || !race || (GameMode != GAME_REPLAY && !mpr)) return SEEK_NO_VIEW;
    const uint32_t start = uint32_t(view->startStep);
    const uint32_t end = start + (mpr ? MprPlayback.replayLength : Reader.summary.replayLength);
    if (target < start) target = start;
    if (target > end) target = end;
    if (target == race->stepCounter) {
        if ((GamePaused != 0) != pause) TogglePause();
        return SEEK_ALREADY_THERE;
    }
    if (ReplayHalted && target > race->stepCounter) return SEEK_HALTED;
    SeekActive = 1;
    SeekCareful = careful ? 1 : 0;
    SeekPause = pause;
    SeekTargetStep = target;
    // The player viewed now stays viewed when the replay restarts.
    int viewed = -1;
    if (view->viewedCar) race->PlayerByCar(view->viewedCar, &viewed);
    view->seekViewPlayer = viewed >= 0 && viewed < race->playerCount ? race->players[viewed].desc.playerId
                                                                     : 0;
    if (target < race->stepCounter) {
        if (!(mpr ? RestartMprReplay() : RestartSprReplay())) {
            FinishReplaySeek(SEEK_HALTED);
            return SEEK_HALTED;
        }
        return SEEK_REACHED;
    }
    // A long way ahead the 3D view is held back while the steps run.
    if (target - race->stepCounter > kSeekHoldSteps) view->HoldStartView();
    ClearPause();
    return SEEK_REACHED;
}

uint32_t SprReplayLength() { return Reader.summary.replayLength; }

uint32_t SeekStepsThisFrame() {
    const RaceSession* race = CurrentRace;
    if (!SeekActive || !race || race->stepCounter >= SeekTargetStep) return 0;
    const uint32_t left = SeekTargetStep - race->stepCounter;
    // A multiplayer replay runs fast up to 128 steps before its target,
    // then the rest in the careful mode.
    if (GameViewFlags.mprPlayback && !SeekCareful) {
        SeekFastMode = left > kSeekCarefulSteps ? 1 : 0;
        if (!SeekFastMode) return left;
        const uint32_t fast = left - kSeekCarefulSteps;
        return fast < kSeekFastSteps ? fast : kSeekFastSteps;
    }
    const uint32_t players = race->playerCount > 1 ? uint32_t(race->playerCount) : 1u;
    const uint32_t most = 1024u / players;
    return left < most ? left : most;
}

void UpdateReplaySeek() {
    if (!SeekActive) return;
    if (!CurrentRace || !CurrentGameView) return FinishReplaySeek(10);
    if (ReplayHalted) return FinishReplaySeek(SEEK_HALTED);
    if (CurrentRace->stepCounter >= SeekTargetStep) FinishReplaySeek(SEEK_REACHED);
}

void FinishReplaySeek(int result) {
    SeekActive = 0;
    SeekTargetStep = 0;
    SeekFastMode = 0;
    SeekCareful = 0;
    LastSeekResult = result;
    // The seek ran unpaused; the pause asked for comes now.
    if (SeekPause && CurrentGameView) {
        if (!GamePaused) TogglePause();
    }
    SeekPause = false;
    // The clock goes on from here: no steps are owed for the seek.
    StepClockBaseMs = ProgramTimeMs - ProcessedSteps() * 10;
}

int SprPlayStep(RaceSession* race, uint32_t replayStartStep) {
    if (!SprPlayback.playing || SprPlayback.halted) return 0;
    const uint32_t step = race->stepCounter;
    const int read = Reader.ReadStep(step, &PlayedStep);
    if (read == REPLAY_BAD) {
        CloseSprPlayback();
        HaltPlayback(Reader.error());
        return 0;
    }
    if (Reader.noticeText) {
        Msg(Reader.noticeText, NoticeColour());
        Reader.noticeText = nullptr;
    }
    if (FirstPlayedStep) {
        FirstPlayedStep = false;
        for (int i = 0; i < race->playerCount; ++i)
            if (Car* car = race->players[i].car) std::memset(car->inputs, 0, sizeof car->inputs);
    }
    for (int k = 0; k < PlayedStep.count; ++k) {
        const ReplayPacket& p = PlayedStep.packets[k];
        switch (p.kind) {
            case SPR_CONTROLS: {
                Car* car = p.arg < race->playerCount ? race->players[p.arg].car : nullptr;
                if (!car) break;
                ControlChange changes[CAR_CONTROL_VALUES];
                const int n = SprControlChanges(p, changes);
                for (int i = 0; i < n; ++i) car->inputs[changes[i].index] = changes[i].value;
                break;
            }
            case SPR_SYNC:
                if (SprSyncValue(p) != race->SyncCheck()) {
                    ++SprPlayback.mismatches;
                    SprPlayback.outOfSync = true;
                    CloseSprPlayback();
                    HaltPlayback(Tx(TX_3a_reploose));
                    return 0;
                }
                ++SprPlayback.checksPassed;
                break;
            case SPR_GAME_PACKET: QueueGamePacket(p.bytes, p.length); break;
            default: break;  // texts stay with the replay: nothing outside the view is told
        }
    }
    const uint32_t played = step - replayStartStep + 1;
    if (played > SprPlayback.playedLength) SprPlayback.playedLength = played;
    if (read == REPLAY_ENDED) {
        SprPlayback.ended = true;
        CloseSprPlayback();
        return 1;
    }
    return 0;
}

int ReplayRecordStep() {
    RaceSession* race = CurrentRace;
    if (!race) return 0;
    MprRecordStep(race);
    if (MprPlayback.endPending) {
        MprPlayback.endPending = false;
        return 1;
    }
    if (RecordingAsked && GameMode != GAME_REPLAY) StartSprRecording();
    if (Recorder.recording) {
        for (int i = 0; i < race->playerCount; ++i) {
            Car* car = race->players[i].car;
            if (!car) continue;
            ControlChange changes[CAR_CONTROL_VALUES];
            const int n = DiffRecordedControls(car->inputs, race->players[i].recordedControls, changes);
            if (n) Recorder.WriteControls(race->stepCounter, i, changes, n);
        }
        if (IsReplaySyncStep(race->stepCounter)) Recorder.WriteSync(race->stepCounter, race->SyncCheck());
        return 0;
    }
    if (GameMode == GAME_REPLAY && SprPlayback.playing) {
        const GameView* view = CurrentGameView;
        return SprPlayStep(race, view ? uint32_t(view->startStep) : 0);
    }
    return 0;
}

void ReplayAfterPhysicsStep() {
    HotLapCheckStep();
    MprAfterPhysicsStep();
    RaceSession* race = CurrentRace;
    if (!race || !Recorder.recording) return;
    // The next step compares with what the physics just used.
    for (int i = 0; i < race->playerCount; ++i) {
        const Car* car = race->players[i].car;
        if (!car) continue;
        for (int k = 0; k < CAR_CONTROL_VALUES; ++k)
            StoreLe16(race->players[i].recordedControls + 2 * k, car->inputs[k]);
    }
}

// ---- Restarting -----------------------------------------------------------------

namespace {

// A single-player session driven more than this (steps, 5 s) may be played
// back at once.
constexpr int32_t kPlayBackMinSteps = 500;

// The session just driven, saved under savedName, plays back in the view.
bool PlayBackDrivenSession(GameView* view, const char* savedName) {
    char path[96];
    std::snprintf(path, sizeof path, "data\\spr\\%s.spr", savedName);
    if (const char* why = OpenSprPlayback(path)) {
        Msg(why, InterfacePalette[PAL_ERROR]);
        return false;
    }
    GameMode = GAME_REPLAY;
    CurrentRace->FreePlayerObjects();
    view->CreateCars(0);
    return true;
}

// Stops the live recording, names it and plays it back.
bool StopNameAndPlayBack(GameView* view, bool keepAsTemporary) {
    if (!StopSprRecording()) return false;
    char saved[REPLAY_NAME_MAX + 1];
    if (!SaveSprAutomatically(saved, sizeof saved)) return false;
    // A name too long to keep whole is not deleted at leaving.
    if (keepAsTemporary && std::strlen(saved) < sizeof view->tempReplayName)
        std::memcpy(view->tempReplayName, saved, std::strlen(saved) + 1);
    return PlayBackDrivenSession(view, saved);
}

}  // namespace

void GameView::RestartReplay() {
    GameView* view = CurrentGameView;
    if (!view) return;
    ResetSessionAction();
    StopSoundStream();
    if (GameViewFlags.mprPlayback || GameMode == GAME_REPLAY) {
        const bool mpr = GameViewFlags.mprPlayback;
        if (mpr || LessonRunningState() == 0) Msg("Replay restarted", NoticeColour());
        view->restartingReplay = 1;
        const uint32_t played = mpr ? MprPlayback.playedLength : SprPlayback.playedLength;
        if (mpr)
            RestartMprReplay();
        else
            RestartSprReplay();
        uint32_t& now = mpr ? MprPlayback.playedLength : SprPlayback.playedLength;
        if (now < 1) now = played;
        view->restartingReplay = 0;
        return;
    }
    // Live single player: the session just driven plays back.
    if (!SprRecording()) {
        Msg("Replay was not being recorded", InterfacePalette[PAL_ERROR]);
        return;
    }
    if (view->stepsSinceStart > kPlayBackMinSteps) StopNameAndPlayBack(view, false);
}

void GameView::ReplayLastSession() {
    ClearPause();
    if (replayPlayback) {
        RestartReplay();
    } else if (SprRecording() && stepsSinceStart > kPlayBackMinSteps) {
        StopNameAndPlayBack(this, true);
    }
    SetLessonState(3);
}
