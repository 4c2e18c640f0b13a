#include "shell/profile.h"

#include <cstdio>
#include <cstring>

#include "base/datafile.h"
#include "base/language.h"
#include "base/options.h"
#include "base/text.h"
#include "car/carcatalogue.h"
#include "platform/files.h"
#include "race/services.h"
#include "shell/services.h"

PlayerProfile Player;

namespace {

constexpr const char* kMagic = "VKRPLY";
constexpr int kOldestVersion = 5;
constexpr int32_t kEngineNamesValid = 1;
constexpr int32_t kLessonRecordValid = 2;

bool PlayerFileName(const char* name, char* out, int size) {
    // The name comes from the options file: only a plain file name may
    // name the file, so no name reaches outside data\misc.
    if (!name || !name[0] || name[0] == '.' || !IsValidFileName(name)) return false;
    int n = std::snprintf(out, size, "data\\misc\\%s.ply", name);
    return n > 0 && n < size;
}

}  // namespace

void SetPlayerDefaults() {
    Player.reserved = 0;
    Player.driverModel = 30;
    Player.horn = 0;
    std::memset(Player.lessonRecord, 0, sizeof Player.lessonRecord);
    SafeCopy(Player.helmetSkin, DEFAULT_SKIN_NAME, sizeof Player.helmetSkin);
    for (int i = 18; i < 20; ++i) {
        Player.cars[i].colourIndex = -1;
        SafeCopy(Player.cars[i].skinName, DEFAULT_SKIN_NAME, sizeof Player.cars[i].skinName);
    }
    std::memset(Player.plateText, 0, sizeof Player.plateText);
}

void SetLanguageDefaults() {
    const uint8_t v = DefaultLanguage()[0] ? 1 : 0;  // "" is English
    Player.driverPosition = v;
    Player.speedUnit = v;
    Player.pressureUnit = v;
}

int LoadPlayer(bool useDefaults) {
    char name[64];
    DataFile file;
    int32_t version = 0;
    if (!PlayerFileName(Options.plyName, name, sizeof name) ||
        !file.OpenRead(nullptr, name, kMagic, &version, PLAYER_FILE_VERSION, false) ||
        version < kOldestVersion) {
        file.Close();
        if (useDefaults) SetPlayerDefaults();
        return 0;
    }
    // Read into a copy: a file cut short changes nothing.
    PlayerProfile p = Player;
    p.reserved = file.ReadInt();
    p.driverModel = file.ReadInt();
    uint8_t bytes[7];
    file.ReadBlock(bytes, 7);
    p.horn = bytes[0];
    p.driverPosition = bytes[1] ? 1 : 0;
    p.gearShiftMode = bytes[2];
    p.autoGearShift = bytes[3];
    p.autoClutchSequential = bytes[4];
    p.autoClutchHSequential = bytes[5];
    p.autoClutchHShifter = bytes[6];
    if (version < 7) {
        p.autoClutchSequential = 1;
        p.autoClutchHSequential = 1;
        p.autoClutchHShifter = 0;
    }
    file.Skip(5);
    uint8_t tail[4];
    file.ReadBlock(tail, 4);
    p.brakeHelpKeyboard = tail[0];
    p.brakeHelpWheel = tail[1];
    p.speedUnit = tail[2] ? 1 : 0;
    p.pressureUnit = tail[3] ? 1 : 0;
    file.ReadBlock(p.lessonRecord, sizeof p.lessonRecord);
    const int32_t flags = version >= 6 ? file.ReadInt() : 0;
    if (!(flags & kLessonRecordValid)) std::memset(p.lessonRecord, 0, sizeof p.lessonRecord);
    file.ReadBlock(p.helmetSkin, sizeof p.helmetSkin);
    p.helmetSkin[sizeof p.helmetSkin - 1] = 0;
    file.ReadBlock(p.plateText, sizeof p.plateText);
    const int count = file.ReadByte();
    file.Skip(3);
    const uint32_t recordSize = version >= 6 ? 52 : 20;
    if (count < 0 || !file.Holds(count, recordSize)) {
        file.Close();
        if (useDefaults) SetPlayerDefaults();
        return 0;
    }
    for (int i = 0; i < count; ++i) {
        PlayerCarRecord record = {};
        file.ReadBlock(&record, recordSize);
        if (i >= PLAYER_CAR_RECORDS) continue;  // records past the catalogue are dropped
        record.skinName[sizeof record.skinName - 1] = 0;
        record.engineName[sizeof record.engineName - 1] = 0;
        if (!(flags & kEngineNamesValid)) std::memset(record.engineName, 0, sizeof record.engineName);
        p.cars[i] = record;
    }
    file.Close();
    Player = p;
    return 1;
}

bool SavePlayer() {
    char name[64];
    if (!PlayerFileName(Options.plyName, name, sizeof name)) return false;
    DataFile file;
    if (!file.CreateWriteSafe(nullptr, name, kMagic, PLAYER_FILE_VERSION)) return false;
    file.WriteInt(Player.reserved);
    file.WriteInt(Player.driverModel);
    const uint8_t bytes[7] = {Player.horn,
                              Player.driverPosition,
                              Player.gearShiftMode,
                              Player.autoGearShift,
                              Player.autoClutchSequential,
                              Player.autoClutchHSequential,
                              Player.autoClutchHShifter};
    file.WriteBlock(bytes, 7);
    file.WriteBlock("\0\0\0\0\0", 5);
    const uint8_t tail[4] = {Player.brakeHelpKeyboard, Player.brakeHelpWheel, Player.speedUnit,
                             Player.pressureUnit};
    file.WriteBlock(tail, 4);
    file.WriteBlock(Player.lessonRecord, sizeof Player.lessonRecord);
    file.WriteInt(kEngineNamesValid | kLessonRecordValid);
    file.WriteString(Player.helmetSkin, sizeof Player.helmetSkin);
    file.WriteBlock(Player.plateText, sizeof Player.plateText);
    file.WriteByte(PLAYER_CAR_RECORDS);
    file.WriteBlock("\0\0\0", 3);
    for (const PlayerCarRecord& record : Player.cars) {
        file.WriteInt(record.colourIndex);
        file.WriteString(record.skinName, sizeof record.skinName);
        file.WriteString(record.engineName, sizeof record.engineName);
    }
    return file.Close();
}

bool PlayerFileExists(const char* name) {
    char path[64];
    return PlayerFileName(name, path, sizeof path) && plat::PathExists(path);
}

void DeletePlayerFile() {
    char path[64];
    if (PlayerFileName(Options.plyName, path, sizeof path)) plat::RemoveFile(path);
}

PlayerCarRecord* CurrentPlayerRecord() {
    int index = FindCarByName(Options.selectedCar);
    return index >= 0 && index < PLAYER_CAR_RECORDS ? &Player.cars[index] : nullptr;
}

PlayerCarRecord* PlayerCarRecordOf(const char* carCode) {
    int index = FindCarByCode(carCode);
    return index >= 0 && index < PLAYER_CAR_RECORDS ? &Player.cars[index] : nullptr;
}

void ClearPlayerRecord(PlayerCarRecord* record) {
    record->colourIndex = 0;
    std::memset(record->skinName, 0, sizeof record->skinName);
}

void ClearEngineName(PlayerCarRecord* record) {
    std::memset(record->engineName, 0, sizeof record->engineName);
}

uint32_t ViewFlagsForMode(int kind) {
    const uint32_t d = Options.driverPosView ? PF_DRIVER_POS_VIEW : 0;
    const bool wheel = ControlMode() == 1;
    const bool autoGears = wheel ? Player.gearShiftMode == 0 : Player.autoGearShift != 0;
    uint32_t f;
    if (kind == 1) {
        if (autoGears)
            f = d | PF_AUTO_GEARS | PF_AUTO_CLUTCH;
        else if (wheel && Player.gearShiftMode >= 2)
            f = d | PF_H_SHIFTER | (Player.autoClutchHShifter ? PF_AUTO_CLUTCH : 0);
        else
            f = d | (Player.autoClutchHSequential ? PF_AUTO_CLUTCH : 0);
    } else if (kind >= 2 && kind <= 4) {
        f = autoGears ? d | PF_AUTO_GEARS | PF_AUTO_CLUTCH
                      : d | (Player.autoClutchSequential ? PF_AUTO_CLUTCH : 0);
    } else {
        f = autoGears ? d | PF_AUTO_GEARS | PF_AUTO_CLUTCH : d | PF_AUTO_CLUTCH;
    }
    if (!(f & PF_AUTO_CLUTCH) && wheel && ClutchChoice() == 0) f |= PF_AXIS_CLUTCH;
    if (wheel ? Player.brakeHelpWheel : Player.brakeHelpKeyboard) f |= PF_BRAKE_HELP;
    return f;
}

uint32_t PlayerViewFlags(int gearboxKind) {
    if (gearboxKind < 0) gearboxKind = GetCarCategory(Options.selectedCar);
    uint32_t f = ViewFlagsForMode(gearboxKind);
    if (Player.driverPosition == 1) f |= PF_DRIVER_LEFT;
    if (ControlMode() == 0) {
        static const uint32_t kSteer[3] = {PF_MOUSE_STEER, PF_KB_NO_HELP, PF_KB_STABILISED};
        if (Options.steerKb >= 0 && Options.steerKb < 3) f |= kSteer[Options.steerKb];
    }
    return f;
}

const char* PlayerEngineSoundName(int model) {
    return model >= 0 && model < PLAYER_CAR_RECORDS ? Player.cars[model].engineName : "";
}
