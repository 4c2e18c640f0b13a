#pragma once
// Replay files as records and streams. A recorder writes the header and
// race description when recording begins, then one stream of packets
// stamped with the low 16 bits of the step (single player) or the network
// time (multiplayer), and completes the header in place when it ends. A
// reader validates the header and race description when it opens, then
// hands out the packets of one step at a time.
//
// Replays come from other people: every packet a reader hands out has been
// checked (CheckReplayPacket, race/services.h) and every count and length
// read is range-checked first. A step is handed out whole or not at all: a
// corrupted or truncated step gives the reader's error text and no packets,
// so a caller that plays only what it is handed changes nothing on a bad
// file.
#include <cstdint>

#include "base/datafile.h"
#include "race/raceinfo.h"

struct RaceSession;
struct PlayerSlot;

constexpr int REPLAY_PACKET_BYTES = 256;
// Packets of one step a reader holds: the game packet and position stash
// capacities of the multiplayer replay together bound any honest step.
constexpr int REPLAY_STEP_PACKETS = 96 + 64;
constexpr int CAR_CONTROL_VALUES = 18;
constexpr int MPR_POSITION_BYTES = 68;
constexpr int MPR_CONNECTIONS = 48;
// The layout block in a single-player replay: u32 byte count, then the
// bytes (at most this many).
constexpr uint32_t SPR_LAYOUT_MAX_BYTES = 1u << 20;
// Join state of a multiplayer replay that a reader keeps.
constexpr int MPR_JOIN_MAX_PACKETS = 256;

enum SprPacketType : uint8_t {
    SPR_TEXT = 250,
    SPR_GAME_PACKET = 251,
    SPR_SYNC = 252,
    SPR_CONTROLS = 254,
    SPR_END = 255,
};

enum MprPacketKind : uint8_t {
    MPR_MESSAGE_LIST = 252,
    MPR_CONTROL = 253,
    MPR_POSITION = 254,
    MPR_END = 255,
};

struct ReplayPacket {
    uint8_t kind;     // SprPacketType or MprPacketKind
    uint8_t arg;      // slot index (controls), connection id (multiplayer), else 0
    uint16_t length;  // bytes used
    uint8_t bytes[REPLAY_PACKET_BYTES];
};

struct ReplayStep {
    int count;
    ReplayPacket packets[REPLAY_STEP_PACKETS];
};

struct ControlChange {
    uint8_t index;  // 0..17
    uint16_t value;
};

// The changes of a slot's 18 control values against its last recorded ones
// (PlayerSlot::recordedControls: 18 u16, little-endian), which take the new
// values. Result: the count of changes (0: nothing to write this step).
int DiffRecordedControls(const uint16_t now[CAR_CONTROL_VALUES], uint8_t recorded[2 * CAR_CONTROL_VALUES],
                         ControlChange out[CAR_CONTROL_VALUES]);
// A check value goes into a single-player replay on every 256th step.
inline bool IsReplaySyncStep(uint32_t step) { return (step & 0xFF) == 0; }
// The changes of a controls packet; result their count.
int SprControlChanges(const ReplayPacket& p, ControlChange out[CAR_CONTROL_VALUES]);
// The check value of a sync packet.
uint32_t SprSyncValue(const ReplayPacket& p);
// The key of the enciphered setups of a finished replay (one rule for
// writer and reader).
void SprSetupKey(uint32_t randomValue, uint32_t checkValue, uint32_t key[4]);

enum ReplayRead : int {
    REPLAY_STEP_READ = 0,  // the step's packets are in the step record (maybe none)
    REPLAY_ENDED = 1,      // the end packet was reached: play the step's packets, then stop
    REPLAY_BAD = 2,        // corrupted or truncated: error() says why; nothing handed out
};

// ---- Single-player replays ---------------------------------------------------------
struct SprRecorder {
    DataFile file;
    bool recording = false;
    uint32_t startStep = 0;
    int playerCount = 0;

    SprRecorder() = default;
    SprRecorder(const SprRecorder&) = delete;
    SprRecorder& operator=(const SprRecorder&) = delete;
    // A recording not ended is given up: the target stays as it was.
    ~SprRecorder() { Abandon(); }
    // Creates path (through a temporary that replaces it when End
    // succeeds) and writes the header, a zero summary, the race block with
    // zero random and check values and the players in the mode that keeps
    // each setup, then the layout block. False when it cannot be created.
    bool Begin(const char* path, const SprHeader& header, const SprRaceBlockHead& block, RaceSession* race,
               const uint8_t* layout, uint32_t layoutBytes, uint32_t step);
    void WriteControls(uint32_t step, int slot, const ControlChange* changes, int count);
    void WriteSync(uint32_t step, uint32_t checkValue);
    // A game packet stamped with the step it is meant for (the caller
    // subtracts its delay); at most 255 bytes.
    void WriteGamePacket(uint32_t step, const uint8_t* bytes, int length);
    void WriteText(uint32_t step, const uint8_t* bytes, int length);
    // The end packet; the summary (its replay length set here), the random
    // value drawn from randomState, the check value and the enciphered
    // setups of race (when given) are written in place; the file replaces
    // its target. Result: the replay was saved whole.
    bool End(uint32_t step, SprSummary summary, uint16_t* randomState, RaceSession* race);
    void Abandon();

private:
    void Head(uint32_t step, uint8_t type, uint8_t arg);
};

struct SprReader {
    DataFile file;
    int32_t version = 0;
    SprHeader header{};
    SprSummary summary{};
    SprRaceBlockHead block{};
    int playerCount = 0;
    // The player records behind 8 bytes of room for a stream header, so
    // that a memory stream reads them (ReadPlayers).
    uint8_t records[DATAFILE_HEADER_SIZE + SPR_MAX_PLAYERS * 260] = {};
    uint32_t layoutBytes = 0;
    const uint8_t* layout = nullptr;  // inside the file's copy; valid while open
    const char* errorText = nullptr;
    const char* noticeText = nullptr;  // an unknown packet type was skipped

    SprReader() = default;
    SprReader(const SprReader&) = delete;
    SprReader& operator=(const SprReader&) = delete;
    ~SprReader() { Close(); }
    // Opens and validates the header, summary, race block and layout
    // block. Result: null, or the error text (the reader is closed).
    const char* Open(const char* path);
    void Close();
    bool IsOpen() const { return file.IsOpen(); }
    // The packets of step (low 16 bits compared).
    int ReadStep(uint32_t step, ReplayStep* out);
    // Back to the first packet.
    void Rewind();
    // The steps from startStep (the step of the first packet's stamp) to
    // the end packet, found by walking the packet heads (the summary's own
    // count is not trusted); the reader is back at the first packet after.
    uint32_t MeasureLength(uint32_t startStep);
    // Reads the player records into slots[0..playerCount); setups are
    // deciphered when the replay was finished. False when a record is bad.
    bool ReadPlayers(PlayerSlot* slots);
    const char* error() const { return errorText; }

private:
    uint32_t firstPacket = 0;
    int Fail(const char* text);
};

// ---- Multiplayer replays -----------------------------------------------------------
struct MprHeader {
    uint8_t format;
    uint8_t startValue;
    uint8_t connectionLimit;
    uint8_t maxCars;
    uint32_t carMask;
    uint32_t hostRuleFlags;
};
static_assert(sizeof(MprHeader) == 12);

struct MprRecorder {
    DataFile file;
    bool recording = false;
    bool streaming = false;
    uint32_t startTime = 0;
    uint32_t lastTime = 0;

    MprRecorder() = default;
    MprRecorder(const MprRecorder&) = delete;
    MprRecorder& operator=(const MprRecorder&) = delete;
    ~MprRecorder() { Abandon(); }
    // Creates path through a temporary and writes the header and the race
    // information block with empty results.
    bool Begin(const char* path, const MprHeader& header, const MprRaceInfo& info);
    // A join state packet (4..256 bytes); the last one is the session state.
    void WriteJoinPacket(const uint8_t* bytes, int length);
    // Ends the join state: the start time.
    void StartStream(uint32_t time);
    // Stream packets in time order; one of an earlier time than the last
    // written is dropped (false).
    bool WriteMessageList(uint32_t time, uint8_t connection, const uint8_t* bytes, int length);
    bool WriteControl(uint32_t time, uint8_t connection, const uint8_t* bytes, int length);
    bool WritePosition(uint32_t time, uint8_t connection, const uint8_t bytes[MPR_POSITION_BYTES]);
    // The end packet; the results, replay length and skin list of info go
    // into the header. Result: saved whole.
    bool End(uint32_t time, const MprRaceInfo& info);
    void Abandon();

private:
    bool Stamp(uint32_t time, uint8_t kind, uint8_t connection);
};

// Formats from this one on carry result records of 80 bytes and 80 skin
// entries; older ones 64-byte records and 64 entries.
constexpr uint8_t MPR_FORMAT_RESULTS80 = 18;
constexpr int MPR_OLD_RESULT_BYTES = 64;
constexpr int MPR_OLD_SKIN_ENTRIES = 64;
// The race information block of a format at the file's position (older
// formats: results dropped, skin list zero-filled behind). False when short.
bool ReadMprRaceInfo(DataFile& f, int format, MprRaceInfo* info);

struct MprReader {
    DataFile file;
    int32_t version = 0;
    MprHeader header{};
    MprRaceInfo* info = nullptr;  // owned while open
    int joinCount = 0;
    ReplayPacket* join = nullptr;  // owned: the join state, session state last
    uint32_t startTime = 0;
    const char* errorText = nullptr;

    MprReader() = default;
    MprReader(const MprReader&) = delete;
    MprReader& operator=(const MprReader&) = delete;
    ~MprReader() { Close(); }
    const char* Open(const char* path);
    void Close();
    bool IsOpen() const { return file.IsOpen(); }
    // The packets of network time (low 16 bits compared).
    int ReadStep(uint32_t time, ReplayStep* out);
    void Rewind();
    const char* error() const { return errorText; }

private:
    uint32_t firstPacket = 0;
    int Fail(const char* text);
};

// ---- Names and saving --------------------------------------------------------------
constexpr int REPLAY_NAME_MAX = 64;

// The automatic single-player name: base (a hot-lap name or the player's
// name, colour codes removed, at most 24 characters; none: the track code
// alone), "_" and the track code, "_" and the car code when given, then "_"
// and the best hot lap as minutes, two-digit seconds and two-digit
// hundredths (1:05.07 gives 10507) when there is one, else "_" and the
// finish text when given.
void MakeSprBaseName(char* out, int size, const char* base, const char* trackCode, const char* carCode,
                     uint32_t bestHotLap, const char* finishText);
// The automatic multiplayer name of a session: raceState 2 qualifying,
// 1 a race (by laps, or by hours when laps is 0), else a plain one.
void MakeMprBaseName(char* out, int size, const char* trackCode, int raceState, int qualifyingMinutes,
                     int laps, int hours, int players, int results);
// Renames the finished recording tempPath to <folder>/<name><ext>, trying
// the name, then "<name>_2", "<name>_3", ... until no such file exists;
// with overwrite the first candidate's file is removed instead. The ten
// file-name characters in name become "_". Result null with the saved name
// in saved (REPLAY_NAME_MAX + 1 bytes), or the reason: "Name is too long"
// (a candidate outside 1..64 characters), "Not found", "Access denied",
// "Invalid characters" or "Unknown error".
const char* SaveReplayAs(const char* tempPath, const char* folder, const char* name, const char* ext,
                         bool overwrite, char* saved);

// ---- Multiplayer recording stashes ---------------------------------------------------
// Packets are stashed while they are played and written out one time at a
// time, in the order they came within a time; positions of a time follow
// its game packets.
constexpr int MPR_GAME_STASH = 96;
constexpr int MPR_POSITION_STASH = 480;
// Fewer stashed positions than this after an overflow re-arm the notice.
constexpr int MPR_POSITION_RECOVERED = 64;

struct MprStashEntry {
    uint16_t time;
    uint8_t kind;  // MPR_MESSAGE_LIST or MPR_CONTROL
    uint8_t connection;
    uint32_t length;
    uint8_t bytes[256];
};
static_assert(sizeof(MprStashEntry) == 264);

struct MprPositionEntry {
    uint16_t time;
    uint8_t kind;  // MPR_POSITION
    uint8_t connection;
    uint8_t bytes[MPR_POSITION_BYTES];
};
static_assert(sizeof(MprPositionEntry) == 72);

struct MprStash {
    MprRecorder* recorder = nullptr;  // where flushed times go
    bool active = false;              // a message list was stashed
    int64_t lastWritten = -1;         // the last time written out (start time - 1 at first)
    int gameCount = 0;
    int positionCount = 0;
    bool outOfSpace = false;           // the out-of-space notice was shown
    const char* lastNotice = nullptr;  // the last debug notice (also logged)
    MprStashEntry game[MPR_GAME_STASH];
    MprPositionEntry positions[MPR_POSITION_STASH];

    // Empty, inactive, nothing written yet: the first time written is startTime.
    void Reset(MprRecorder* to, uint32_t startTime);
    // A message list (makes the stash active) or a control packet (only
    // while active) of 1..256 bytes.
    void StashMessageList(uint32_t time, uint8_t connection, const uint8_t* bytes, int length);
    void StashGamePacket(uint32_t time, uint8_t connection, const uint8_t* bytes, int length);
    void StashPosPacket(uint32_t time, uint8_t connection, const uint8_t bytes[MPR_POSITION_BYTES]);
    // Writes every entry of the next time and removes it.
    void FlushNextTime();
    void FlushAll();

private:
    void Stash(uint32_t time, uint8_t kind, uint8_t connection, const uint8_t* bytes, int length);
    void Notice(const char* text);
};
