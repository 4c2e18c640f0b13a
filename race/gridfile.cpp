// Race grid files: the settings bytes, the track fields and one plain
// player record per player.
#include "race/gridfile.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "base/datafile.h"
#include "base/language.h"
#include "base/services.h"
#include "base/text.h"
#include "platform/files.h"
#include "race/services.h"
#include "race/session.h"
#include "world/world.h"

namespace {

constexpr int GRID_HEADER_BYTES = 48;  // behind the magic and version

void GridPath(char* out, size_t size, const char* name) {
    std::snprintf(out, size, "data\\grids\\%s.vov", name);
}

int Refuse(ScreenProcess* screen, LangId reason) {
    ShowMessage2(screen, Tx(TX_3r_raceload), Tx(reason));
    return 0;
}

// A key for the plain records of grid files (not used to encipher).
constexpr uint32_t kNoKey[4] = {0, 0, 0, 0};

}  // namespace

void WriteGridFile(const RaceSession* race, DataFile* file) {
    file->WriteByte(race->qualifyingMinutes);
    file->WriteByte(race->startSeconds);
    file->WriteShort(0);
    file->WriteByte(race->laps);
    file->WriteByte(0);
    file->WriteByte(race->wind);
    file->WriteByte(race->hotLapMode);
    file->WriteString(race->trackName, 32);
    file->WriteByte(static_cast<int32_t>(race->configuration));
    file->WriteByte(static_cast<int32_t>(race->configurationFlags));
    file->WriteByte(static_cast<int32_t>(race->lighting));
    file->WriteByte(race->playerCount);
    const uint8_t tail[4] = {0, 0, 0, GRID_RECORD_FORMAT};
    file->WriteBlock(tail, 4);
    for (int i = 0; i < race->playerCount; ++i) {
        // The record writer keeps a copy of the setup only in the other modes.
        PlayerSlot copy = race->players[i];
        copy.WriteRecord(file, 0, kNoKey);
    }
}

bool SaveGridFile(RaceSession* race, const char* name) {
    if (!race || !name || !name[0] || !IsValidFileName(name)) return false;
    plat::MakeDirectory("data");
    plat::MakeDirectory("data\\grids");
    char path[96];
    GridPath(path, sizeof path, name);
    DataFile file;
    if (!file.CreateWriteSafe(nullptr, path, GRID_FILE_MAGIC, GRID_FILE_VERSION)) return false;
    WriteGridFile(race, &file);
    return file.Close();
}

int ReadGridFile(RaceSession* race, DataFile* file, int32_t version, ScreenProcess* screen,
                 bool settingsFlag) {
    if (version < GRID_FILE_OLDEST) return Refuse(screen, TX_3a_wrongver);
    if (!CurrentWorld) return Refuse(screen, TX_3a_no_track);
    uint8_t head[GRID_HEADER_BYTES];
    if (!file->ReadBlock(head, sizeof head)) return Refuse(screen, TX_3r_corruptd);
    const int count = head[43];
    if (head[47] < GRID_RECORD_FORMAT_OLDEST || head[47] > GRID_RECORD_FORMAT) {
        return Refuse(screen, TX_3a_wrongver);
    }
    if (count > RACE_PLAYER_SLOTS || !file->Holds(count, PLAYER_RECORD_BYTES)) {
        return Refuse(screen, TX_3r_corruptd);
    }
    // Every record is read into a copy of the players first: a file that
    // breaks off changes nothing.
    std::unique_ptr<PlayerSlot[]> slots(new PlayerSlot[RACE_PLAYER_SLOTS]);
    std::memset(static_cast<void*>(slots.get()), 0, sizeof(PlayerSlot) * RACE_PLAYER_SLOTS);
    uint32_t ownNumber = 0;
    char ownName[24] = {};
    const bool ownKnown = ConnUserInfo(OwnConnectionId(), &ownNumber, ownName);
    int kept = 0;
    for (int k = 0; k < count; ++k) {
        PlayerSlot& s = slots[kept];
        std::memset(static_cast<void*>(&s), 0, sizeof s);
        if (!s.ReadRecord(file, version, head[47], false, kNoKey)) return Refuse(screen, TX_3r_corruptd);
        if (s.desc.kind == PLAYER_LOCAL_AI && ownKnown && std::strncmp(s.desc.name, ownName, 24) == 0) {
            continue;  // an AI named as this user is not taken
        }
        if (s.desc.kind == PLAYER_LOCAL) {
            const uint8_t id = s.desc.playerId;
            InitLocalPlayerDesc(&s.desc);
            s.desc.playerId = id;
        }
        ++kept;
    }
    // Accepted: the players replace the race's.
    race->FreePlayerObjects();
    if (settingsFlag) {
        race->qualifyingMinutes = head[0];
        race->startSeconds = head[1];
        race->laps = head[4];
        race->wind = head[6];
        race->hotLapMode = head[7];
    }
    race->viewedPlayer = -1;
    race->viewHoldTime = 0;
    CurrentWorld->SetConfiguration(static_cast<int32_t>(race->configuration), race->configurationFlags);
    std::memcpy(static_cast<void*>(race->players), slots.get(), sizeof(PlayerSlot) * size_t(kept));
    if (kept < RACE_PLAYER_SLOTS) {
        std::memset(static_cast<void*>(&race->players[kept]), 0,
                    sizeof(PlayerSlot) * size_t(RACE_PLAYER_SLOTS - kept));
    }
    race->playerCount = kept;
    race->orderCount = 0;
    race->carsReady = 1;
    return 1;
}

int LoadGridFile(RaceSession* race, const char* name, ScreenProcess* screen, bool settingsFlag) {
    if (!race || !name || !IsValidFileName(name)) return 0;
    char path[96];
    GridPath(path, sizeof path, name);
    DataFile file;
    int32_t version = 0;
    if (!file.OpenRead(screen, path, GRID_FILE_MAGIC, &version, GRID_FILE_VERSION, false)) return 0;
    const int result = ReadGridFile(race, &file, version, screen, settingsFlag);
    file.Close();
    return result;
}
