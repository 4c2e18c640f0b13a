#pragma once
// The race descriptions that replay files carry near their start: the
// version text, time records, the single-player replay's header, race
// summary and race block head, the multiplayer replay's race information
// block with its results, and the short ReplayInfo summary of either.
// All records here are laid out byte for byte as in the files.
#include <cstddef>
#include <cstdint>

struct DataFile;
struct RaceResult;
struct SkinInUse;

// ---- Version text ------------------------------------------------------------------
// The release values that the 8-byte version text is formed from with
// "%d.%d%c"; they give ProgramVersionText.
constexpr int PROGRAM_VERSION_MAJOR = 0;
constexpr int PROGRAM_VERSION_MINOR = 7;
constexpr char PROGRAM_VERSION_LETTER = 'A';
constexpr int VERSION_TEXT_BYTES = 8;
// The version text, zero-padded to 8 bytes.
void FormatVersionText(char out[VERSION_TEXT_BYTES]);

// ---- Time record ---------------------------------------------------------------------
// Minutes, seconds, hundredths, 0 of a time in hundredths.
void MakeTimeRecord(uint32_t hundredths, uint8_t out[4]);
void WriteTimeRecord(DataFile* file, uint32_t hundredths);

// ---- Replay skin list entry --------------------------------------------------------
constexpr int REPLAY_SKIN_BYTES = 20;
constexpr int MPR_SKIN_ENTRIES = 80;
constexpr int SPR_SKIN_ENTRIES = 48;
// Fills entries x 20 bytes with the names of list (count entries), cut to
// entries and zero-filled behind.
void FillReplaySkinList(uint8_t* out, int entries, const SkinInUse* list, int count);

// ---- Single-player replay header (file offsets 8..63) ---------------------------
constexpr const char* SPR_MAGIC = "VKRSPR";
constexpr int32_t SPR_FILE_VERSION = 251;
constexpr int32_t SPR_FILE_OLDEST = 250;
constexpr uint8_t SPR_FORMAT = 19;
constexpr uint8_t SPR_FORMAT_OLDEST = 12;
constexpr int SPR_MAX_PLAYERS = 40;

struct SprHeader {
    uint8_t format;
    uint8_t maxCars;
    uint8_t startSeconds;
    uint8_t qualifyingMinutes;  // 0 unless qualifying
    uint8_t laps;               // laps code
    uint8_t zero;
    uint8_t wind;
    uint8_t hotLap;  // route status in a hot-lap session, else 0
    char version[VERSION_TEXT_BYTES];
    char trackCode[4];
    uint8_t carBytes[4];  // added mass, intake restriction, aid flag, 0
    char trackName[32];
};
static_assert(sizeof(SprHeader) == 56);
static_assert(offsetof(SprHeader, version) == 16 - 8);
static_assert(offsetof(SprHeader, trackName) == 32 - 8);

// Race summary (file offsets 64..191), zero until recording stops.
struct SprSummary {
    char playerName[32];
    char carName[32];
    uint8_t configuration;
    uint8_t configurationFlags;
    uint8_t lighting;
    uint8_t playerCount;
    uint16_t playerFlags;
    // Hot lap: best lap number, timing count, four time records. Else: 0,
    // then 1 and the best lap's time record (0 and four zeros without one).
    uint8_t laps[18];
    uint32_t hostRuleFlags;
    uint32_t replayLength;  // steps
    char userName[32];
};
static_assert(sizeof(SprSummary) == 128);
static_assert(offsetof(SprSummary, laps) == 134 - 64);
static_assert(offsetof(SprSummary, hostRuleFlags) == 152 - 64);
static_assert(offsetof(SprSummary, userName) == 160 - 64);

// The two forms of the summary's lap block.
void SetSummaryHotLap(SprSummary* s, uint8_t bestLapNumber, uint8_t timingCount, const uint32_t times[4]);
void SetSummaryBestLap(SprSummary* s, uint32_t bestLap);
// The best hot lap of a hot-lap summary: its number (0 none), and the
// timing values in hundredths (zero beyond the count).
int SummaryHotLap(const SprSummary& s, uint32_t times[4]);

// Head of the race block (file offsets 192..1167); the player records and
// the layout block follow.
struct SprRaceBlockHead {
    uint32_t randomValue;  // 0 until recording stops
    uint32_t checkValue;   // 0 until recording stops
    uint8_t skins[SPR_SKIN_ENTRIES * REPLAY_SKIN_BYTES];
    uint32_t zero;
    uint32_t randomSeed;
};
static_assert(sizeof(SprRaceBlockHead) == 976);
constexpr uint32_t SPR_SUMMARY_OFFSET = 64;
constexpr uint32_t SPR_RACE_BLOCK_OFFSET = 192;
constexpr uint32_t SPR_RECORDS_OFFSET = 1168;

// The next value of the second 16-bit random number: x = (5x + 1) mod 65536.
uint16_t NextReplayRandom(uint16_t* state);
// The check value of a finished race block: the CRC of the random value,
// the summary's player and car names and the replay length. Writer and
// reader share this rule.
uint32_t SprCheckValue(uint32_t randomValue, const SprSummary& s);

// ---- Multiplayer race information block (file offsets 20..4879) ----------------
constexpr const char* MPR_MAGIC = "VKRMPR";
constexpr int32_t MPR_FILE_VERSION = 5;
constexpr uint8_t MPR_FORMAT = 20;
constexpr uint8_t MPR_FORMAT_OLDEST = 14;
constexpr int MPR_RESULTS = 40;

struct MprResultRecord {
    char name[24];     // the name's first 24 bytes, not terminated when full
    char nameTail[8];  // its bytes 24..30, terminated
    char carCode[4];
    char userName[24];
    uint16_t laps;
    uint16_t playerFlags;
    uint8_t flags;
    uint8_t pitStops;
    uint16_t penaltySeconds;
    uint32_t totalTimeMs;
    uint32_t bestLapMs;
    uint8_t zero;
    uint8_t startPosition;
    uint8_t addedMass;
    uint8_t intakeRestriction;
};
static_assert(sizeof(MprResultRecord) == 80);
static_assert(offsetof(MprResultRecord, laps) == 60);
static_assert(offsetof(MprResultRecord, totalTimeMs) == 68);

// The result record of a RaceResult (times in the file are milliseconds).
void MakeMprResult(MprResultRecord* out, const RaceResult& result);

struct MprRaceInfo {
    uint8_t laps;
    uint8_t zero;
    uint8_t wind;
    uint8_t playerCount;
    char version[VERSION_TEXT_BYTES];
    char trackCode[4];
    uint32_t recordingTime;  // seconds since 1970
    char trackName[32];
    uint8_t configuration;
    uint8_t configurationFlags;
    uint8_t lighting;
    uint8_t resultCount;    // 0 until recording stops
    uint32_t replayLength;  // network time, 0 until recording stops
    MprResultRecord results[MPR_RESULTS];
    uint8_t skins[MPR_SKIN_ENTRIES * REPLAY_SKIN_BYTES];
};
static_assert(sizeof(MprRaceInfo) == 4860);
static_assert(offsetof(MprRaceInfo, configuration) == 72 - 20);
static_assert(offsetof(MprRaceInfo, results) == 80 - 20);
static_assert(offsetof(MprRaceInfo, skins) == 3280 - 20);
constexpr uint32_t MPR_RACE_INFO_OFFSET = 20;
constexpr uint32_t MPR_RESULTS_UPDATE_OFFSET = 72;

// ---- ReplayInfo ------------------------------------------------------------------------
enum ReplayInfoCode : int32_t {
    REPLAY_INFO_READ = 0,
    REPLAY_INFO_NO_FILE = 6,
    REPLAY_INFO_OBSOLETE = 7,  // or made by a later version
};

struct ReplayInfo {
    char trackName[32];
    char version[VERSION_TEXT_BYTES];
    char trackCode[4];
    uint8_t extra[4];  // single-player: the car bytes; multiplayer: the recording time
    uint8_t lighting;
    uint8_t configuration;
    uint8_t configurationFlags;
    uint8_t resultCount;
    uint8_t laps;
    uint8_t wind;
    uint8_t playerCount;
    uint8_t hotLap;
    int32_t resultCode;
    uint32_t replayLength;
};
static_assert(sizeof(ReplayInfo) == 64);
static_assert(offsetof(ReplayInfo, lighting) == 48);
static_assert(offsetof(ReplayInfo, resultCode) == 56);

// A replay's format byte and file version against what a reader knows:
// null, "Replay was made with a later version" or "Obsolete replay".
const char* CheckReplayFormat(int format, int newest, int oldest, int32_t version, int32_t oldestVersion);

// Replays of older formats are played only on the first track of the
// track table (a 32-byte name field): the others have changed since.
bool OnFirstTrack(const char* trackName);

// Summaries for the replays screen. Result: null (info filled, code 0) or
// the error text with info->resultCode 6 or 7. hotLapRequired refuses
// single-player replays below format 19.
const char* ReadSprInfo(const char* path, ReplayInfo* info, bool hotLapRequired);
const char* ReadMprInfo(const char* path, ReplayInfo* info);
