#pragma once
// The local player's lasting preferences and their file
// data\misc\<player name>.ply ("VKRPLY", version 7; versions 5 and 6 read).
#include <cstdint>

constexpr int PLAYER_CAR_RECORDS = 20;  // one per car model of the catalogue

struct PlayerCarRecord {
    int32_t colourIndex;  // -1 when a named skin is used
    char skinName[16];
    char engineName[32];  // data\engine\<name>.eng when set
};
static_assert(sizeof(PlayerCarRecord) == 52);

struct PlayerProfile {
    int32_t reserved = 0;  // kept and written back
    int32_t driverModel = 30;
    uint8_t horn = 0;            // 0..4
    uint8_t driverPosition = 0;  // 0 right, 1 left
    uint8_t gearShiftMode = 1;   // wheel: 0 auto, 1 sequential, 2 shifter
    uint8_t autoGearShift = 1;   // keyboard and mouse
    uint8_t autoClutchSequential = 1;
    uint8_t autoClutchHSequential = 1;
    uint8_t autoClutchHShifter = 0;
    uint8_t brakeHelpKeyboard = 1;
    uint8_t brakeHelpWheel = 0;
    uint8_t speedUnit = 0;     // 0 mph, 1 km/h
    uint8_t pressureUnit = 0;  // 0 psi, 1 bar
    uint8_t lessonRecord[256] = {};
    char helmetSkin[16] = {};
    char plateText[8] = {};
    PlayerCarRecord cars[PLAYER_CAR_RECORDS] = {};
};
extern PlayerProfile Player;

// The skin name "DEFAULT" means the model's own default skin.
constexpr const char* DEFAULT_SKIN_NAME = "DEFAULT";
constexpr int PLAYER_FILE_VERSION = 7;

// Player flag bits made from the profile.
constexpr uint32_t PF_DRIVER_LEFT = 0x1;
constexpr uint32_t PF_AUTO_GEARS = 0x8;
constexpr uint32_t PF_H_SHIFTER = 0x10;
constexpr uint32_t PF_BRAKE_HELP = 0x40;
constexpr uint32_t PF_AXIS_CLUTCH = 0x80;
constexpr uint32_t PF_MOUSE_STEER = 0x400;
constexpr uint32_t PF_KB_NO_HELP = 0x800;
constexpr uint32_t PF_KB_STABILISED = 0x1000;
constexpr uint32_t PF_AUTO_CLUTCH = 0x200;
constexpr uint32_t PF_DRIVER_POS_VIEW = 0x2000;

// The file of the player named in the options ("Ply Name "). Result 1 when
// it was read; otherwise 0, after SetPlayerDefaults when useDefaults.
int LoadPlayer(bool useDefaults);
// Writes the file (version 7) when a player is named; false otherwise or
// when it could not be written.
bool SavePlayer();
void SetPlayerDefaults();
void SetLanguageDefaults();  // driver side and units by the user's language
bool PlayerFileExists(const char* name);
void DeletePlayerFile();
// The record of the selected car model, or of a model by its code; null
// when the model is not in the catalogue.
PlayerCarRecord* CurrentPlayerRecord();
PlayerCarRecord* PlayerCarRecordOf(const char* carCode);
void ClearPlayerRecord(PlayerCarRecord* record);
void ClearEngineName(PlayerCarRecord* record);
// Gearbox kind 1 H-pattern, 2 motorbike, 3 sequential, 4 sequential with
// ignition cut, anything else paddle shift.
uint32_t ViewFlagsForMode(int gearboxKind);
// The player's flags for a car of gearboxKind; -1 takes the selected model's.
uint32_t PlayerViewFlags(int gearboxKind);
