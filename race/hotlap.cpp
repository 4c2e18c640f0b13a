// The hot-lap verification run: a hot-lap replay played back through the
// game view with graphics off and 1000 ms frames; the lap it stores must
// be driven again in the same time.
#include "race/hotlap.h"

#include <cstdio>
#include <cstring>

#include "base/services.h"
#include "car/car.h"
#include "platform/files.h"
#include "race/gameview.h"
#include "race/lapdata.h"
#include "race/lapdata_live.h"
#include "race/raceinfo.h"
#include "race/replayfile.h"
#include "race/replayopen.h"
#include "race/services.h"
#include "race/session.h"
#include "race/spreplay.h"
#include "world/world.h"

// Frames of the verification run: 1000 ms each.
constexpr uint32_t HLVC_FRAME_MS = 1000;
// A replay is at most a few hours; the run gives up after this many frames.
constexpr int HLVC_MOST_FRAMES = 4 * 3600;

const char* HotLapExitText(int code) {
    switch (code) {
        case HLVC_VERIFIED: return "lap verified";
        case HLVC_NO_FILE: return "the replay cannot be opened";
        case HLVC_OBSOLETE: return "the replay cannot be read (obsolete or damaged)";
        case 4: return "obsolete replay";
        case HLVC_NOT_HOT_LAP: return "not a hot-lap replay";
        case HLVC_NO_TRACK: return "the track cannot be opened";
        case HLVC_NO_BEST_LAP: return "the replay holds no best lap";
        case HLVC_BAD_PLAYERS: return "bad player count";
        case HLVC_OUT_OF_SYNC: return "the replay went out of sync";
        case HLVC_TIME_DIFFERS: return "the lap was driven in another time";
        case HLVC_NOT_FINISHED: return "the lap was not verified";
        case HLVC_ENDED: return "the replay ended";
        case 14: return "lap verified on a custom route";
        case HLVC_PIT_STOP: return "a pit stop was asked for";
        case 16 + HOT_LAP_GROUND: return "the lap became invalid: ground";
        case 16 + HOT_LAP_WALL: return "the lap became invalid: wall";
        case 16 + HOT_LAP_OBJECT: return "the lap became invalid: object";
        case 16 + HOT_LAP_WRONG_WAY: return "the lap became invalid: wrong way";
        case 16 + HOT_LAP_SPEEDING: return "the lap became invalid: speeding";
        case 16 + HOT_LAP_OUT_OF_BOUNDS: return "the lap became invalid: out of bounds";
        default: return "unknown result";
    }
}

namespace {

// Lap data are written every tenth step: 100 ms a record.
constexpr uint32_t HLVC_LAP_DATA_STEPS = 10;
constexpr uint8_t HLVC_LAP_DATA_MS = 100;

// The lap data of the verification run.
struct LapDataRun {
    bool active = false;  // a verification run is going on
    uint32_t lap = 0;     // the verified lap's number (1-based)
    uint32_t lapsBefore = 0;
    uint8_t lapStateBefore = 0;
    bool pitStop = false;  // the replay asked for a pit stop
    bool replayEnded = false;  // the replay ended before the lap
    LapDataOutput output;
    char* fileName = nullptr;  // the report's, filled when the file is saved
};
LapDataRun LapRun;

void StartLapFile(const RaceSession* race) {
    LapDataHeader h;
    FillLapDataHeader(*race, race->players[0], HLVC_LAP_DATA_MS, &h);
    std::memcpy(h.trackCode, HOT_LAP_TRACK_CODE, 2);
    if (LapRun.output.Start(nullptr, h)) LapRun.output.name[0] = 0;
}

void WriteLapRecord(const Car* car) {
    LapDataRecord r;
    FillLapDataRecord(*car, &r);
    LapRun.output.WriteStep(r);
}

// The verified lap ended: its file is completed with the lap's timing.
void FinishLapFile(const RaceSession* race) {
    if (!LapRun.output.IsActive()) return;
    const bool saved = LapRun.output.Stop(uint8_t(race->currentLapState), race->bestHotLapTimes);
    if (saved && LapRun.fileName) std::snprintf(LapRun.fileName, 64, "data/raf/%s.raf", LapRun.output.name);
    LapRun.output.name[0] = 0;
}

}  // namespace

bool HotLapCheckRunning() { return LapRun.active; }

void HotLapPitStopAsked() { LapRun.pitStop = true; }

bool HotLapCheckReplayEnded() {
    const RaceSession* race = CurrentRace;
    if (!LapRun.active) return true;
    if (race && race->playerCount >= 1 && race->players[0].race.laps >= LapRun.lap) return true;
    LapRun.replayEnded = true;
    return false;
}

void HotLapCheckStep() {
    RaceSession* race = CurrentRace;
    if (!LapRun.active || !race || race->playerCount < 1 || !race->players[0].car) return;
    const PlayerSlot& s = race->players[0];
    const bool crossed = s.race.laps != LapRun.lapsBefore ||
                         (LapRun.lapStateBefore <= 1 && s.race.lapState == 2);
    LapRun.lapsBefore = s.race.laps;
    LapRun.lapStateBefore = s.race.lapState;
    if (LapRun.output.IsActive()) {
        if (s.race.laps >= LapRun.lap) {
            FinishLapFile(race);
            return;
        }
        if (race->stepCounter % HLVC_LAP_DATA_STEPS == 0) WriteLapRecord(s.car);
        return;
    }
    // Armed for the lap before the verified one: output starts at the line
    // that begins the verified lap.
    if (crossed && LapRun.output.name[0] && uint32_t(s.race.laps) + 1u == LapRun.lap) StartLapFile(race);
}

namespace {

// The view, the race and the world are given up whatever the result.
struct RunState {
    RaceSession* race = nullptr;
    World* world = nullptr;
    int32_t graphics = GraphicsEnabled;
    bool drawn;
    // The run is headless (unless pictures are drawn) and its clocks start
    // from zero, as the recording's did.
    explicit RunState(bool withPictures) : drawn(withPictures) {
        GraphicsEnabled = drawn ? 1 : 0;
        SimSpeedFactor = 1.0f;
        ProgramTimeMs = StepClockBaseMs = 0;
    }
    ~RunState() {
        // What was made with graphics goes with graphics.
        GraphicsEnabled = drawn ? 1 : 0;
        if (LapRun.output.IsActive()) LapRun.output.file.Abandon();
        LapRun.active = false;
        LapRun.fileName = nullptr;
        if (CurrentGameView) {
            GameView::RequestLeave();
            CurrentGameView->Frame();
        }
        if (race) race->FreePlayerObjects();
        if (CurrentRace == race) CurrentRace = nullptr;
        delete race;
        if (CurrentWorld == world) CurrentWorld = nullptr;
        delete world;
        GameMode = 0;
        GraphicsEnabled = graphics;
    }
};

// The exit code of a replay file the reader refused, and what is wrong with
// it in the report: no such file or a folder (it cannot be opened), else
// empty, or the reader's reason (not a replay, cut short, obsolete).
// "<path>: <reason>" of the replay, the reason without a trailing colon.
void DescribeProblem(HotLapReport* r, const char* path, const char* reason) {
    char shown[plat::MAX_PATH_LEN];
    plat::NormalisePath(path, shown, sizeof shown);
    size_t n = std::strlen(reason);
    while (n > 0 && (reason[n - 1] == ':' || reason[n - 1] == ' ')) --n;
    std::snprintf(r->problem, sizeof r->problem, "%s: %.*s", shown, int(n), reason);
}

int UnreadableReplay(const char* path, const char* why, HotLapReport* r) {
    if (plat::IsDirectory(path)) {
        DescribeProblem(r, path, "a folder, not a file");
        return HLVC_NO_FILE;
    }
    FILE* f = plat::OpenFile(path, "rb");
    if (!f) {
        DescribeProblem(r, path, "no such file");
        return HLVC_NO_FILE;
    }
    const bool empty = std::fgetc(f) == EOF;
    std::fclose(f);
    DescribeProblem(r, path, empty ? "the file is empty" : why);
    return HLVC_OBSOLETE;
}

}  // namespace

int VerifyHotLapReplay(const char* name, const char* lapDataName, HotLapReport* report, HotLapPictures* pictures) {
    HotLapReport local{};
    HotLapReport& r = report ? *report : local;
    r = HotLapReport{};
    char path[96];
    // A name, not a path: the replay is one of data/spr's own.
    if (!name || std::strpbrk(name, "/\\:") || std::strstr(name, "..")) {
        std::snprintf(r.problem, sizeof r.problem, "\"%.60s\" is a path: give the name of a replay of data/spr",
                      name ? name : "");
        return HLVC_NO_FILE;
    }
    if (!name[0] || std::snprintf(path, sizeof path, "data\\spr\\%s.spr", name) >= int(sizeof path))
        return HLVC_NO_FILE;

    // The header first: what the session is, and the lap to verify.
    uint32_t stored[4] = {};
    int storedLap = 0, storedCount = 0;
    SprHeader header{};
    SprSummary summary{};
    {
        SprReader* reader = new SprReader;
        const char* why = reader->Open(path);
        if (why) {
            delete reader;
            return UnreadableReplay(path, why, &r);
        }
        header = reader->header;
        summary = reader->summary;
        const int players = reader->playerCount;
        delete reader;
        if (!header.hotLap) return HLVC_NOT_HOT_LAP;
        if (players != 1) return HLVC_BAD_PLAYERS;
        storedLap = SummaryHotLap(summary, stored);
        for (int i = 0; i < 4; ++i)
            if (stored[i]) storedCount = i + 1;
        if (storedLap == 0 || storedCount == 0) return HLVC_NO_BEST_LAP;
    }
    std::memcpy(r.track, header.trackName, sizeof r.track - 1);
    std::memcpy(r.car, summary.carName, sizeof r.car - 1);
    r.storedLap = stored[storedCount - 1];
    if (std::strncmp(header.trackName, HOT_LAP_TRACK, sizeof header.trackName) != 0) return HLVC_NO_TRACK;

    RunState run(pictures != nullptr);
    run.world = new World();
    if (run.world->OpenWorldFile(HOT_LAP_TRACK, HOT_LAP_TRACK_CODE, 1, HOT_LAP_CONFIGURATION, 0, 0) != 1)
        return HLVC_NO_TRACK;
    for (int i = 0; i < 100000 && !run.world->LoadStep(); ++i) {}
    CurrentWorld = run.world;

    run.race = new RaceSession;
    RaceSession* race = run.race;
    race->Reset();
    CurrentRace = race;
    race->hotLapMode = 1;
    std::memcpy(race->trackName, header.trackName, sizeof race->trackName);
    // The player as the replays screen makes it: from the replay's record,
    // whose flags give the car its driving aids.
    if (LoadSprPlayers(race, path)) return HLVC_NO_FILE;
    PlayerSlot* slot = race->playerCount == 1 ? &race->players[0] : nullptr;
    if (!slot) return HLVC_BAD_PLAYERS;
    GameMode = GAME_REPLAY;
    GameView* view = GameView::Create(nullptr, GAME_VIEW_NORMAL, 0);
    if (!view || !slot->car) return HLVC_NO_FILE;
    view->leaveAtReplayEnd = 1;
    LapRun.active = true;
    LapRun.pitStop = false;
    LapRun.replayEnded = false;
    LapRun.lap = uint32_t(storedLap);
    LapRun.lapsBefore = 0;
    LapRun.lapStateBefore = slot->race.lapState;
    LapRun.fileName = r.lapDataFile;
    std::snprintf(LapRun.output.name, sizeof LapRun.output.name, "%s", lapDataName ? lapDataName : "");

    for (int frame = 0; frame < HLVC_MOST_FRAMES && CurrentGameView; ++frame) {
        FrameTimeMs = HLVC_FRAME_MS;
        ScaledFrameTimeMs = int32_t(HLVC_FRAME_MS);
        ProgramTimeMs += HLVC_FRAME_MS;
        const bool draw = pictures && pictures->DrawFrame(frame, race->playerCount > 0 ? race->players[0].car : nullptr);
        if (pictures) GraphicsEnabled = draw ? 1 : 0;
        CurrentGameView->Frame();
        if (draw) pictures->FrameDrawn(frame);
        r.steps = race->stepCounter;
        if (LapRun.pitStop) return HLVC_PIT_STOP;
        if (SprPlayback.outOfSync) return HLVC_OUT_OF_SYNC;
        if (SprPlayback.halted) {
            if (SprPlayback.message) DescribeProblem(&r, path, SprPlayback.message);
            return HLVC_OBSOLETE;
        }
        if (race->playerCount < 1) break;
        // The verified lap has ended once the car's lap count reaches it.
        if (race->players[0].race.laps >= uint32_t(storedLap)) {
            FinishLapFile(race);
            if (race->bestHotLapNumber == uint32_t(storedLap) &&
                race->bestHotLapTimingCount == uint32_t(storedCount)) {
                r.drivenLap = race->bestHotLapTimes[storedCount - 1];
                bool same = true;
                for (int i = 0; i < storedCount; ++i) same = same && race->bestHotLapTimes[i] == stored[i];
                return same ? HLVC_VERIFIED : HLVC_TIME_DIFFERS;
            }
            return race->verificationResult;
        }
        if (LapRun.replayEnded) return HLVC_ENDED;
    }
    return LapRun.replayEnded ? HLVC_ENDED : HLVC_NOT_FINISHED;
}
