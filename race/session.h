#pragma once
// The race object: the one running session with its settings, up to 40
// players in packed slots, the race order, the hot-lap record and the finish
// results. Whoever sets a session up allocates it, calls Reset, fills it and
// points CurrentRace at it; every other module reads it through CurrentRace.
#include <cstddef>
#include <cstdint>

#include "base/colour.h"
#include "car/carsetup.h"
#include "car/services.h"  // RACE_PLAYER_SLOTS, PLAYER_LOCAL

class Car;
struct AIDriver;
struct DataFile;

// ---- Player kinds and limits ---------------------------------------------------
constexpr uint8_t PLAYER_REMOTE = 1;
constexpr uint8_t PLAYER_LOCAL_AI = 2;
constexpr uint8_t PLAYER_REMOTE_AI = 3;
constexpr int PLAYER_KIND_COUNT = 4;

constexpr int RACE_MAX_RESULTS = 40;
// A connection brings at most three players into a multiplayer session.
constexpr int MAX_PLAYERS_PER_CONNECTION = 3;
// The setup screen keeps showing a newly viewed player's car this long (ms).
constexpr int32_t VIEW_HOLD_MS = 8000;
// Player flag bit cleared when the session frees the player objects.
constexpr uint16_t PLAYER_FLAG_OBJECTS = 256;
// The bits a player may change with a flags update.
constexpr uint16_t PLAYER_FLAGS_UPDATE_MASK = 0x3ED8;
constexpr uint16_t PLAYER_FLAGS_AI = 512;

constexpr int AI_SKILL_LEVELS = 5;  // BEGINNER, LEARNER, OK, QUICK, PRO

// Laps codes: 0 practice, 1..100 laps, 101..190 (n - 90) x 10 laps,
// 191..238 n - 190 hours.
constexpr int LAPS_CODE_MAX = 238;
constexpr int LAPS_CODE_FIRST_TENS = 101;
constexpr int LAPS_CODE_FIRST_HOURS = 191;

// ---- Player description (64 bytes) -----------------------------------------------
struct PlayerDesc {
    char name[32];         // zero-terminated, may hold colour codes
    uint8_t connectionId;  // 0 for the host or a single-player program
    uint8_t kind;          // PLAYER_LOCAL .. PLAYER_REMOTE_AI
    uint16_t flags;        // option and control bits
    uint8_t driverModel;   // driver body record
    uint8_t playerId;      // unique in the session
    uint8_t gridPosition;  // start and pit position index
    uint8_t gridFlag;      // set: a result reports no start position
    uint8_t racePlan[4];   // start fuel %, pit fuel %, tyre change limit %, strategy
    uint32_t helmetSkinPresent;
    char helmetSkin[16];
};
static_assert(sizeof(PlayerDesc) == 64);
static_assert(offsetof(PlayerDesc, connectionId) == 32);
static_assert(offsetof(PlayerDesc, flags) == 34);
static_assert(offsetof(PlayerDesc, playerId) == 37);
static_assert(offsetof(PlayerDesc, racePlan) == 40);
static_assert(offsetof(PlayerDesc, helmetSkin) == 48);

constexpr int RACE_PLAN_START_FUEL = 0;
constexpr int RACE_PLAN_PIT_FUEL = 1;
constexpr int RACE_PLAN_TYRE_LIMIT = 2;
constexpr int RACE_PLAN_STRATEGY = 3;
constexpr uint8_t STRATEGY_REPAIR = 1;

// ---- Car choice (204 bytes) -------------------------------------------------------
struct PlayerCarInfo {
    uint32_t skinTexture;  // 0: the car's default skin; meaningful only in memory
    char carName[32];      // the car model's full name
    ColourConfig colours;  // skin name and two colour groups
    CarSetup setup;        // plain inside the program

    // Fills a human's choice of carName: the default setup and colours of
    // the car; the skin texture when the skin is not "DEFAULT". Result the
    // texture handle.
    uint32_t Set(const char* carName);
};
static_assert(sizeof(PlayerCarInfo) == 204);
static_assert(offsetof(PlayerCarInfo, colours) == 36);
static_assert(offsetof(PlayerCarInfo, setup) == 84);

// The car-choice game message.
constexpr uint8_t MSG_CAR_CHOICE = 5;
constexpr int CAR_CHOICE_BYTES = 212;
constexpr int CAR_CHOICE_INFO_OFFSET = 8;
constexpr int CAR_CHOICE_SETUP_OFFSET = CAR_CHOICE_INFO_OFFSET + 84;

// The setup part as it travels: 15 TEA blocks of 8 bytes under a key made
// from the sender's player id and a packet value (rule in docs/formats.md).
constexpr int SETUP_CIPHER_BLOCKS = 15;
static_assert(SETUP_CIPHER_BLOCKS * 8 == sizeof(CarSetup));
void MakeSetupKey(uint8_t playerId, uint32_t packetValue, uint32_t key[4]);
void EncipherSetup(void* setup120, const uint32_t key[4]);
void DecipherSetup(void* setup120, const uint32_t key[4]);

// ---- Finish result (84 bytes) -----------------------------------------------------
constexpr uint8_t RESULT_ANNOUNCED = 1;
constexpr uint8_t RESULT_CONFIRMED = 2;
constexpr uint8_t RESULT_DRIVE_THROUGH = 4;
constexpr uint8_t RESULT_STOP_GO = 8;
constexpr uint8_t RESULT_30_SECONDS = 16;
constexpr uint8_t RESULT_45_SECONDS = 32;
constexpr uint8_t RESULT_NO_PIT_STOP = 64;
constexpr uint8_t RESULT_DISQUALIFIED = RESULT_DRIVE_THROUGH | RESULT_STOP_GO | RESULT_NO_PIT_STOP;

struct PlayerSlot;

struct RaceResult {
    char name[32];
    char carCode[4];
    uint16_t laps;
    uint16_t playerFlags;
    uint8_t flags;  // RESULT_...
    uint8_t pitStops;
    uint16_t penaltySeconds;  // 0, 30 or 45
    uint32_t totalTime;       // hundredths, penalty included
    uint32_t bestLap;         // hundredths
    uint8_t playerId;
    uint8_t startPosition;      // grid position + 1, 0 with the grid flag
    uint8_t addedMass;          // kg
    uint8_t intakeRestriction;  // percent
    uint32_t userNumber;
    char userName[24];

    static void Fill(RaceResult* result, const PlayerSlot* slot, uint32_t total, uint32_t bestLap,
                     uint8_t flags, uint16_t laps, uint8_t pitStops, uint16_t penaltySeconds);
    bool Disqualified() const { return (flags & RESULT_DISQUALIFIED) != 0; }
};
static_assert(sizeof(RaceResult) == 84);
static_assert(offsetof(RaceResult, flags) == 40);
static_assert(offsetof(RaceResult, totalTime) == 44);
static_assert(offsetof(RaceResult, playerId) == 52);
static_assert(offsetof(RaceResult, userNumber) == 56);

// ---- The race-control state of a player's car ---------------------------------
// Kept by the race for each slot: laps and splits, where the car is on the
// path, its pit-lane and penalty state. Set on every side from the game
// messages, so every computer holds the same values.
constexpr int CAR_TIMING_VALUES = 4;  // up to three splits, then the lap time

struct CarRaceState {
    // Laps and splits
    uint8_t lapState;  // next checkpoint: 1 before the first line crossing, 2 after the line
    uint8_t finished;
    uint8_t retired;
    uint8_t pad0;
    uint16_t laps;  // completed laps
    uint16_t pad1;
    uint32_t lapStartTime;                   // race time, hundredths
    uint32_t lastSplitTime;                  // since the lap start
    uint32_t lastCrossTime;                  // race time of the last line crossing
    uint32_t timing[CAR_TIMING_VALUES];      // this lap's splits and lap time
    uint32_t lastTiming[CAR_TIMING_VALUES];  // the last completed lap's
    uint32_t bestLap;                        // 0 none
    uint32_t carClock;                       // the car's step clock, hundredths
    // On the path
    float lateral;  // metres from the node
    int32_t laneSlot;
    float lapDistance;
    int32_t wrongWayCount;
    uint32_t lastFailedSearchTime;
    int32_t lastFailedSearchX, lastFailedSearchY;
    uint8_t offPathSide;  // the last step ended outside the path's side limits
    uint8_t outOfWorldSent;
    uint8_t eventsSent;  // bit per car event sent once
    uint8_t pad2;
    // Pit lane and penalties
    uint8_t pitLaneState;   // PIT_LANE_...
    uint8_t penalty;        // PENALTY_...
    uint8_t penaltyReason;  // PENALTY_REASON_...
    uint8_t lastOwnPenalty;
    uint8_t reportedPitState;
    uint8_t reportCountdown;
    uint8_t pitWorkItem;  // 0 none, 1..16 item in progress, 17 refuelling
    uint8_t pitStops;
    uint32_t pitWorkFlags;
    uint32_t nextWorkTime;
    uint32_t pitStopStart;
    uint32_t lastActionTime;
    uint32_t lastPitStopTime;
    float refuelTarget;  // litres
    uint8_t speeding;
    uint8_t jumpStartState;  // 0 none, 1 penalised, 2 sent to the pits
    uint8_t blueCounter, blueCarId;
    uint8_t yellowCounter;
    uint8_t blueFlag;  // received: 1 shown
    uint8_t yellowFlag;
    uint8_t stopReported;    // the pit stop time went out
    int32_t startX, startY;  // 16.16 start place, for the jump-start check
    // Layout checks
    uint8_t layoutArmed;   // behind the next layout checkpoint: its crossing may count
    uint8_t routeCheckers; // route checkers passed in order since the line
    int16_t currentArea;   // special layout record the reference point is in, -1 none
    FixVec lastReference;  // the reference point of the last step
    uint8_t referenceKnown;
    // Falling out of the world and resets
    uint8_t fallState;  // 0 in the world, 1 fallen out, 2 sent to the pits for it
    uint8_t pad3[2];
    uint32_t lastResetTime;  // car clock of the last reset request
    // Packets that wait for a burst of changes to end (steps left, 0 none)
    uint16_t settingsCountdown;  // 'E' live brake balance and anti-roll
    uint16_t planCountdown;      // '8' race plan
    uint16_t viewCountdown;      // 'Q' the view mode the own car is shown in
    uint8_t viewModeShown;       // 255 not viewed
    uint8_t planSent[4];         // the race plan word last sent
};

// ---- Player slot -------------------------------------------------------------------
struct PlayerSlot {
    Car* car;      // owned; null until the game view creates it
    AIDriver* ai;  // owned; only for PLAYER_LOCAL_AI
    uint32_t positionStep;
    uint8_t aiSkill;  // 0..4
    uint8_t positionPending;
    uint8_t carInfoSent;
    uint8_t carInfoFlags;
    uint8_t ordered;
    uint8_t storedStarted;
    uint8_t pad[2];
    PlayerDesc desc;
    PlayerCarInfo carInfo;
    uint8_t receivedPosition[68];
    CarSetup keptSetup;
    uint8_t recordedControls[36];
    uint8_t storedWear[56];
    uint8_t storedDamage[68];
    uint8_t storedRaceState[16];
    uint8_t savedPlacement[8];
    CarRaceState race;

    void FreeObjects();
    void ResetForStart();
    void SetAISkill(int skill);
    // The player flags the car's driving aids come from (a computer driver
    // pulls away on the automatic clutch).
    uint16_t AidFlags() const {
        return desc.kind == PLAYER_LOCAL_AI ? uint16_t(desc.flags | PLAYER_FLAGS_AI) : desc.flags;
    }
    // The car-choice message of the slot (bytes 0..211), setup enciphered
    // under the key of the player id and the packet value in bytes 4..7.
    void WriteCarInfoPacket(uint8_t* packet) const;
    // Deciphers and takes in a received car choice. False (slot unchanged)
    // for a message of another length or type.
    bool ReadCarInfoPacket(const uint8_t* packet, int length);
    // Builds the car choice (Set for a human; for an AI its own car name
    // when it has one) and sends it through the packet flow.
    void SendCarInfo(int aiNameIndex, const char* carName, uint32_t packetValue);
    int ClearCarInfo();
    void UpdateFlags(uint16_t flags, bool announce);
    bool UsesSkin(const char* carCode, const char* skinName) const;
    // The 260-byte player record of files. Mode 0 plain setup (grid files),
    // 2 zeros for the setup and the setup kept in keptSetup, 1 rewrites the
    // setup of an already written record (the file positioned 92 bytes into
    // it) with keptSetup enciphered, then the colour block.
    void WriteRecord(DataFile* file, int mode, const uint32_t key[4]);
    // Reads a record; false when the file broke off inside it.
    bool ReadRecord(DataFile* file, int32_t version, int format, bool enciphered, const uint32_t key[4]);
};

constexpr int PLAYER_RECORD_BYTES = 260;
constexpr int PLAYER_RECORD_HEAD_BYTES = 92;

// ---- Skins in use ----
constexpr int SKINS_IN_USE_MAX = 80;
constexpr int SKIN_IN_USE_NAME = 20;
constexpr uint32_t HELMET_SKIN_VALUE = 0x80000000u;  // the helmet flag word
struct SkinInUse {
    uint32_t value;  // the car's skin texture handle, or the helmet flag word
    char name[SKIN_IN_USE_NAME];
};
static_assert(sizeof(SkinInUse) == 24);

// ---- The race session --------------------------------------------------------------
struct RaceSession {
    uint32_t stepCounter;  // hundredths since step 0
    char trackName[32];
    uint32_t configuration;       // 1-based
    uint32_t configurationFlags;  // bit 0 reversed, bit 1 open
    uint32_t lighting;
    uint32_t randomSeed;
    uint8_t qualifyingMinutes;
    uint8_t startSeconds;
    uint8_t carsReady;
    uint8_t laps;  // laps code
    uint8_t wind;  // 0 none, 1 low, 2 strong
    uint8_t hotLapMode;
    uint8_t practiceOnGrid;  // practice and qualifying start on the grid, not in the pits
    uint8_t pad0;
    int32_t playerCount;
    int32_t viewHoldTime;  // ms
    int32_t viewedPlayer;  // slot index, -1 none
    uint8_t hotLapTiming;
    uint8_t verificationResult;
    uint8_t pad1[2];
    uint32_t currentLapState;  // HOT_LAP_...
    uint32_t nextLapState;
    uint32_t bestHotLapNumber;
    uint32_t bestHotLapTimingCount;
    uint32_t bestHotLapTimes[4];
    uint32_t resultsCheckStep;
    uint8_t resultCount;
    uint8_t resultsScroll;
    uint8_t orderCount;
    uint8_t resultsWaiting;
    uint8_t order[RACE_PLAYER_SLOTS];
    PlayerSlot players[RACE_PLAYER_SLOTS];
    RaceResult results[RACE_MAX_RESULTS];

    // ---- Slots ----
    RaceSession* Reset();
    void FreePlayerObjects();
    void PrepareForStart(bool keepResults);
    PlayerSlot* AddPlayer(const PlayerDesc& desc);
    PlayerSlot* AddPlayerChecked(const PlayerDesc& desc);
    PlayerSlot* AddJoiningPlayer(const PlayerDesc& desc);
    bool IsGridFull() const;
    bool IsDuplicatePlayer(const PlayerDesc& desc) const;
    void RemovePlayer(int index);
    // Lookups: the slot (null when absent) and its index (the count when
    // absent) through index when given.
    PlayerSlot* FirstLocalPlayer(int* index);
    PlayerSlot* PlayerByConnection(uint8_t connectionId, int* index);
    PlayerSlot* PlayerByCar(const Car* car, int* index);
    PlayerSlot* PlayerById(uint8_t playerId, int* index);
    int IndexOfPlayerId(uint8_t playerId) const;
    PlayerSlot* PlayerByExactName(const char* name);
    PlayerSlot* FindPlayerByName(const char* name, bool includeRemoteHumans);
    bool IsNameInUse(const char* name, int skipSlot) const;
    bool HasLocalHuman() const;
    bool HasOwnConnectionPlayer() const;
    void ResetViewedPlayer();
    void ReorderPlayers(int count, const uint8_t* playerIds);
    void FixCarLinks();
    void SetAllAISkill(int skill);
    // The skins of the players' cars and helmets, each once (for skin
    // downloads); count set to the entries filled.
    void ListSkinsInUse(struct SkinInUse* list, int* count) const;
    void SendPendingCarInfo();
    void SetLaps(int lapsCode);

    // ---- Order, laps and results ----
    int LapCount() const;
    bool IsRace() const;       // laps code not 0 and not qualifying
    // Practice and qualifying start in the pits unless the race puts them
    // on the grid.
    bool StartsInPits() const { return !IsRace() && !practiceOnGrid; }
    int32_t RaceTime() const;  // hundredths since the start
    int32_t TimeRemaining() const;
    bool IsTimeUp() const;
    void OrderPositions();
    void SetNextLapValid(bool valid);
    void NextHotLap();
    void InvalidateHotLap(int reason);
    void ClearBestHotLap();
    void ClearResults();
    void AddFinish(int slotIndex, uint32_t raceTime, uint16_t laps);
    void AddResult(int slotIndex, uint32_t bestLap, uint32_t totalTime, uint16_t penaltySeconds);
    void ConfirmResults();
    void FlagResultsPending();
    void RetireLateCars();
    uint32_t SyncCheck() const;
    void ValidatePlayers();
    void CheckStartPositions(bool finishLine, int startPositions);
    void FinishNotice(int slotIndex, int position, bool firstTime);

    // ---- Steps ----
    // One 10 ms step of the cars' race duties in slot order (path
    // progress, race control) and the results check; the step counter
    // moves on first, and at every multiple of RACE_ORDER_INTERVAL the race
    // order is taken anew.
    void Step();
};

// The race order is recomputed at race steps that are multiples of this.
constexpr uint32_t RACE_ORDER_INTERVAL = 128;

// Hot-lap states of the current and the next lap.
constexpr uint32_t HOT_LAP_NONE = 0;
constexpr uint32_t HOT_LAP_VALID = 1;
constexpr uint32_t HOT_LAP_INVALID = 2;
// Invalidation reasons.
constexpr int HOT_LAP_GROUND = 0, HOT_LAP_WALL = 1, HOT_LAP_OBJECT = 2, HOT_LAP_WRONG_WAY = 3,
              HOT_LAP_SPEEDING = 4, HOT_LAP_OUT_OF_BOUNDS = 5;
// The verification run's exit code at the start of a race.
constexpr uint8_t VERIFY_RACE_STARTED = 12;
constexpr uint8_t VERIFY_INVALID_BASE = 16;

// The one race object, or none outside a session.
extern RaceSession* CurrentRace;

// Default settings that the setup screens change: the AI skill of a new
// local AI player.
extern int DefaultAISkill;

// The names of the AI skill levels, in level order (current language).
const char* AISkillName(int skill);
// "1st" .. "40th"; "unclassified" for 0 and above 40.
const char* PositionText(int position);

// Builds the description of the local player from the current driver name
// and the race plan options.
void InitLocalPlayerDesc(PlayerDesc* desc);
// Builds the description of an AI driver. Result 1.
int InitAIPlayerDesc(PlayerDesc* desc, const char* aiName, int driverIndex);
