#pragma once
// Hot-lap replays: one scripted hot lap of a track recorded as a replay,
// and the verification run that plays a hot-lap replay back headless and
// ends with an exit code saying whether its best lap holds.
#include <cstdint>

// Exit codes of the verification run.
constexpr int HLVC_VERIFIED = 1;  // the lap was driven again in the stored time
constexpr int HLVC_NO_FILE = 2;
constexpr int HLVC_OBSOLETE = 3;
constexpr int HLVC_NOT_HOT_LAP = 5;
constexpr int HLVC_NO_TRACK = 7;
constexpr int HLVC_NO_BEST_LAP = 8;
constexpr int HLVC_BAD_PLAYERS = 9;
constexpr int HLVC_OUT_OF_SYNC = 10;
constexpr int HLVC_TIME_DIFFERS = 11;
// The run's lap ended but is not the replay's best valid hot lap (the
// race's verification result as a race start leaves it), or the run gave
// up on a replay that would not end.
constexpr int HLVC_NOT_FINISHED = 12;
// The replay ended before the check reached its verdict: its lap never
// ended.
constexpr int HLVC_ENDED = 13;
constexpr int HLVC_PIT_STOP = 15;
// 16 + reason: the lap became invalid for that reason.

// What a user is told of the meaning of an exit code.
const char* HotLapExitText(int code);

// The tracks a hot-lap replay can be verified on: the default track.
constexpr const char* HOT_LAP_TRACK = "velkorring";
constexpr const char* HOT_LAP_TRACK_CODE = "VE";
constexpr int HOT_LAP_CONFIGURATION = 1;

// The player flags of the generated hot lap's driver: the automatic clutch,
// so that the scripted lap needs no clutch pedal. They are written in the
// replay's player record, and its playback sets the car's aids from them.
constexpr uint16_t HOT_LAP_PLAYER_FLAGS = 1u << 9;

class Car;

struct HotLapReport {
    char track[32];
    char car[32];
    uint32_t storedLap;    // hundredths, the replay's best lap
    uint32_t drivenLap;    // hundredths, the lap driven again (0 none)
    char lapDataFile[64];  // the lap data file written, empty none
    char problem[128];     // what is wrong with a replay file that cannot be read, empty none
    uint32_t steps;        // the simulation steps the run played
};

// Pictures of a verification run, which the program's drawing keeps (the
// race does not draw). With pictures the run has graphics on from its
// start, so that the track and the car load what they draw, and each frame
// is drawn only when DrawFrame asks for it; nothing of the simulation
// depends on which frames are drawn.
class HotLapPictures {
public:
    virtual ~HotLapPictures() = default;
    // Before frame number frame (0 the first) is run: whether the view
    // draws it; car is the replay's car as the frame begins.
    virtual bool DrawFrame(int frame, const Car* car) = 0;
    // After a frame that was drawn: the picture is the device's.
    virtual void FrameDrawn(int frame) = 0;
};

// The verification run of data/spr/<name>.spr: plays it headless with
// 1000 ms frames and returns the exit code. The verified lap's data go to
// data/raf/<lapDataName>.raf (the lap data of the lap before the best lap
// arm it; none written when the lap data cannot be). With pictures, the
// frames they ask for are drawn on the graphics device that is up.
int VerifyHotLapReplay(const char* name, const char* lapDataName, HotLapReport* report,
                       HotLapPictures* pictures = nullptr);

// The default hot-lap replay the content writes: data/spr/<this>.spr.
constexpr const char* HOT_LAP_REPLAY_NAME = "velkorring_hotlap";

// Lap data name the verification run writes.
constexpr const char* HLVC_LAP_DATA_NAME = "hlvc";

// Whether a verification run is playing its replay; a pit stop the replay
// asks for ends it with HLVC_PIT_STOP.
bool HotLapCheckRunning();
void HotLapPitStopAsked();
// The replay of a verification run ended: true when the run's verdict is
// due from its lap, which ended first (or when no run plays); false when
// the lap never ended, and the run then ends with HLVC_ENDED.
bool HotLapCheckReplayEnded();

// Called after every simulation step: during the verification run it
// writes the lap data of the verified lap, one record every tenth step.
void HotLapCheckStep();
