// Player descriptions, car choices, the car-choice message and the player
// record of files.
#include <cstdio>
#include <cstring>

#include "base/checksum.h"
#include "base/colour.h"
#include "base/datafile.h"
#include "base/formatcheck.h"
#include "base/language.h"
#include "base/options.h"
#include "base/services.h"
#include "base/text.h"
#include "car/carcatalogue.h"
#include "race/car_access.h"
#include "race/services.h"
#include "race/session.h"

namespace {

// The constant part of the setup key; the player id and the packet value
// make each message's key differ.
constexpr uint32_t kSetupKeyBase[4] = {0x564B5253u, 0x45545550u, 0x43415253u, 0x4B455931u};

void Terminate(char* field, size_t n) { field[n - 1] = 0; }

}  // namespace

// ---- The setup cipher ------------------------------------------------------------

void MakeSetupKey(uint8_t playerId, uint32_t packetValue, uint32_t key[4]) {
    for (int i = 0; i < 4; ++i) {
        uint32_t v = CrcAddWord(kSetupKeyBase[i], packetValue);
        v = CrcAddByte(v, playerId);
        key[i] = CrcAddByte(v, static_cast<uint8_t>(i));
    }
}

void EncipherSetup(void* setup120, const uint32_t key[4]) {
    uint8_t* p = static_cast<uint8_t*>(setup120);
    for (int b = 0; b < SETUP_CIPHER_BLOCKS; ++b) TeaEncipher(p + 8 * b, p + 8 * b, key);
}

void DecipherSetup(void* setup120, const uint32_t key[4]) {
    uint8_t* p = static_cast<uint8_t*>(setup120);
    for (int b = 0; b < SETUP_CIPHER_BLOCKS; ++b) TeaDecipher(p + 8 * b, p + 8 * b, key);
}

// ---- Descriptions ----------------------------------------------------------------

void InitLocalPlayerDesc(PlayerDesc* desc) {
    std::memset(desc, 0, sizeof *desc);
    desc->kind = PLAYER_LOCAL;
    SafeCopy(desc->name, Options.plyName, sizeof desc->name);
    desc->racePlan[RACE_PLAN_START_FUEL] = Options.fuelStart;
    desc->racePlan[RACE_PLAN_PIT_FUEL] = Options.fuelPit;
    desc->racePlan[RACE_PLAN_TYRE_LIMIT] = Options.tyreLimit;
    desc->racePlan[RACE_PLAN_STRATEGY] = Options.strategy;
}

int InitAIPlayerDesc(PlayerDesc* desc, const char* aiName, int driverIndex) {
    std::memset(desc, 0, sizeof *desc);
    desc->kind = PLAYER_LOCAL_AI;
    desc->flags = PLAYER_FLAGS_AI;
    SafeCopy(desc->name, aiName, sizeof desc->name);
    desc->driverModel = static_cast<uint8_t>(driverIndex);
    // Without a knowledge file the AI starts with its tank half full.
    desc->racePlan[RACE_PLAN_START_FUEL] = 50;
    desc->racePlan[RACE_PLAN_PIT_FUEL] = 50;
    desc->racePlan[RACE_PLAN_TYRE_LIMIT] = 30;
    desc->racePlan[RACE_PLAN_STRATEGY] = STRATEGY_REPAIR;
    return 1;
}

// ---- Car choice ------------------------------------------------------------------

uint32_t PlayerCarInfo::Set(const char* name) {
    SafeCopy(carName, name, sizeof carName);
    const char* code = GetCarCode(carName);
    LoadDefaultSetup(&setup, code ? code : "");
    LoadDefaultColours(&colours, code ? code : "");
    skinTexture = 0;
    if (code && std::strcmp(colours.name, "DEFAULT") != 0) {
        skinTexture = RequestCarSkinTexture(code, colours.name);
    }
    return skinTexture;
}

void PlayerSlot::WriteCarInfoPacket(uint8_t* packet) const {
    packet[0] = MSG_CAR_CHOICE;
    packet[1] = desc.playerId;
    packet[2] = packet[3] = 0;
    uint32_t value;
    std::memcpy(&value, packet + 4, 4);
    std::memcpy(packet + CAR_CHOICE_INFO_OFFSET, &carInfo, sizeof carInfo);
    uint32_t key[4];
    MakeSetupKey(desc.playerId, value, key);
    EncipherSetup(packet + CAR_CHOICE_SETUP_OFFSET, key);
}

bool PlayerSlot::ReadCarInfoPacket(const uint8_t* packet, int length) {
    if (!packet || length != CAR_CHOICE_BYTES || packet[0] != MSG_CAR_CHOICE) return false;
    uint8_t plain[CAR_CHOICE_BYTES];
    std::memcpy(plain, packet, sizeof plain);
    uint32_t value;
    std::memcpy(&value, plain + 4, 4);
    uint32_t key[4];
    MakeSetupKey(plain[1], value, key);
    DecipherSetup(plain + CAR_CHOICE_SETUP_OFFSET, key);
    std::memcpy(static_cast<void*>(&carInfo), plain + CAR_CHOICE_INFO_OFFSET, sizeof carInfo);
    carInfo.skinTexture = 0;  // a handle is only meaningful where it was made
    carInfoFlags &= static_cast<uint8_t>(~1u);
    carInfoSent = 0;  // what this side sent has come back through the flow
    Terminate(carInfo.carName, sizeof carInfo.carName);
    Terminate(carInfo.colours.name, sizeof carInfo.colours.name);
    return true;
}

void PlayerSlot::SendCarInfo(int aiNameIndex, const char* name, uint32_t packetValue) {
    const char* chosen = name && name[0] ? name : Options.selectedCar;
    if (!chosen[0]) chosen = CarName(0);
    // Keep what the slot already holds for this car (a setup chosen in the
    // garage); a new car gets its defaults.
    if (std::strncmp(carInfo.carName, chosen, sizeof carInfo.carName) != 0 ||
        reinterpret_cast<const uint8_t*>(&carInfo.setup)[0] == 0) {
        carInfo.Set(chosen);
    }
    uint8_t packet[CAR_CHOICE_BYTES] = {};
    std::memcpy(packet + 4, &packetValue, 4);
    WriteCarInfoPacket(packet);
    carInfoSent = 1;
    SendGameMessage(packet, CAR_CHOICE_BYTES);
}

int PlayerSlot::ClearCarInfo() {
    char name[32];
    std::memcpy(name, carInfo.carName, sizeof name);
    std::memset(&carInfo, 0, sizeof carInfo);
    std::memcpy(carInfo.carName, name, sizeof name);
    return 0;
}

void PlayerSlot::UpdateFlags(uint16_t flags, bool announce) {
    desc.flags =
        static_cast<uint16_t>((desc.flags & ~PLAYER_FLAGS_UPDATE_MASK) | (flags & PLAYER_FLAGS_UPDATE_MASK));
    if (CurrentRace) SetConnControlLabel(static_cast<int>(this - CurrentRace->players));
    if (!announce) return;
    const char* pattern = desc.driverModel == 0   ? TxFormat(TX_3r_updhisct)
                          : desc.driverModel == 1 ? TxFormat(TX_3r_updherct)
                                                  : TxFormat(TX_3r_updctrls);
    char line[128];
    std::snprintf(line, sizeof line, pattern, NameToDisplay(desc.name));
    Msg(line, InterfacePalette[PAL_INFO]);
}

bool PlayerSlot::UsesSkin(const char* carCode, const char* skinName) const {
    if (std::strcmp(carCode, "HEL") == 0) {
        return std::strncmp(desc.helmetSkin, skinName, sizeof desc.helmetSkin) == 0;
    }
    if (std::strncmp(carInfo.colours.name, skinName, sizeof carInfo.colours.name) != 0) return false;
    const char* code = car ? CarModelCode(car) : GetCarCode(carInfo.carName);
    return code && std::strcmp(code, carCode) == 0;
}

// ---- The player record of files ---------------------------------------------------

void PlayerSlot::WriteRecord(DataFile* file, int mode, const uint32_t key[4]) {
    if (mode != 1) {
        file->WriteBlock(desc.name, 32);
        file->WriteByte(desc.connectionId);
        file->WriteByte(desc.kind);
        file->WriteShort(desc.flags);
        file->WriteByte(desc.driverModel);
        file->WriteByte(desc.playerId);
        file->WriteByte(desc.gridPosition);
        file->WriteByte(aiSkill);
        file->WriteString(desc.helmetSkin, 16);
        file->WriteBlock(desc.racePlan, 4);
        file->WriteString(carInfo.carName, 32);
    }
    if (mode == 0) {
        file->WriteBlock(&carInfo.setup, sizeof(CarSetup));
    } else if (mode == 2) {
        keptSetup = carInfo.setup;
        file->WriteZeros(sizeof(CarSetup));
    } else {
        CarSetup hidden = keptSetup;
        EncipherSetup(&hidden, key);
        file->WriteBlock(&hidden, sizeof hidden);
    }
    carInfo.colours.Write(*file);
}

bool PlayerSlot::ReadRecord(DataFile* file, int32_t version, int format, bool enciphered,
                            const uint32_t key[4]) {
    uint8_t head[PLAYER_RECORD_HEAD_BYTES];
    uint8_t setupBytes[sizeof(CarSetup)];
    if (!file->ReadBlock(head, sizeof head) || !file->ReadBlock(setupBytes, sizeof setupBytes)) {
        return false;
    }
    if (head[33] >= PLAYER_KIND_COUNT) return false;  // no such player kind
    std::memcpy(desc.name, head, 32);
    desc.name[23] = 0;  // names of files keep at most 23 characters
    desc.connectionId = head[32];
    desc.kind = head[33];
    std::memcpy(&desc.flags, head + 34, 2);
    desc.driverModel = head[36];
    desc.playerId = head[37];
    desc.gridPosition = head[38];
    aiSkill = head[39];
    std::memcpy(desc.helmetSkin, head + 40, 16);
    Terminate(desc.helmetSkin, sizeof desc.helmetSkin);
    std::memcpy(desc.racePlan, head + 56, 4);
    std::memcpy(carInfo.carName, head + 60, 32);
    Terminate(carInfo.carName, sizeof carInfo.carName);
    if (enciphered) DecipherSetup(setupBytes, key);
    std::memcpy(&carInfo.setup, setupBytes, sizeof setupBytes);
    return carInfo.colours.Read(*file) == 1;
}

// ---- Names -----------------------------------------------------------------------

const char* AISkillName(int skill) {
    static const LangId names[AI_SKILL_LEVELS] = {TX_3a_rsk_noob, TX_3a_rsk_lrnr, TX_3a_rsk_okok,
                                                  TX_3a_rsk_quik, TX_3a_rsk_prof};
    if (skill < 0 || skill >= AI_SKILL_LEVELS) return "";
    return Tx(names[skill]);
}
