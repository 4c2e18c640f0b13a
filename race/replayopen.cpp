// Opening a saved replay for the replay viewer (race/replayopen.h).
#include "race/replayopen.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "base/colour.h"
#include "base/language.h"
#include "base/services.h"
#include "base/text.h"
#include "race/gameview.h"
#include "race/mpreplay.h"
#include "race/raceinfo.h"
#include "race/replayfile.h"
#include "race/services.h"
#include "race/session.h"
#include "race/spreplay.h"
#include "world/services.h"
#include "world/loadslice.h"
#include "world/world.h"

ReplayOpening ReplayOpen;

namespace {

constexpr int kNameBytes = 65;

const Colour& ErrorColour() { return InterfacePalette[PAL_ERROR]; }

void Refuse(const char* text, const char* detail) {
    if (detail && detail[0])
        MsgF2(text, detail, ErrorColour());
    else
        Msg(text, ErrorColour());
}

bool PlainName(const char* name) {
    if (!name || !name[0] || std::strlen(name) >= kNameBytes - 1) return false;
    if (std::strpbrk(name, "/\\:") || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
    return true;
}

void FreeReplayRace() {
    if (!CurrentRace) return;
    CurrentRace->FreePlayerObjects();
    delete CurrentRace;
    CurrentRace = nullptr;
}

// The world of the replay: the loaded one when it is the same track (then
// only its configuration and environment change), else a new one opened
// for loading. False with its message when the track cannot be opened.
bool OpenReplayWorld(const char* track, int configuration, int variant, int environment) {
    World* world = CurrentWorld;
    if (world && !world->IsLoading() && std::strncmp(world->trackName, track, 32) == 0 &&
        world->configurationCount > 0) {
        world->SetConfiguration(configuration, uint32_t(variant));
        world->SetEnvironment(environment);
        return true;
    }
    if (world) {
        CurrentWorld = nullptr;
        delete world;
    }
    char code[4] = {0, 0, 0, 0};
    for (int i = 0; i < 2 && track[i]; ++i) code[i] = char(std::toupper(static_cast<unsigned char>(track[i])));
    world = new (std::nothrow) World();
    if (!world) return false;
    if (world->OpenWorldFile(track, code, GraphicsEnabled, configuration, uint32_t(variant), environment) != 1) {
        if (CurrentWorld == world) CurrentWorld = nullptr;
        delete world;
        Refuse(Tx(TX_3a_cnocolon), track);
        return false;
    }
    CurrentWorld = world;
    return true;
}

}  // namespace

bool OpenReplay(const char* name, bool multiplayer) {
    CancelReplayOpen();
    ReplayOpen = ReplayOpening{};
    if (CurrentWorld && CurrentWorld->IsLoading()) {
        Refuse(Tx(TX_3a_stilload), nullptr);
        return false;
    }
    if (!PlainName(name)) {
        Refuse(Tx(TX_3a_cnocolon), name);
        return false;
    }
    ReplayOpening& r = ReplayOpen;
    r.multiplayer = multiplayer;
    SafeCopy(r.name, name, sizeof r.name);
    std::snprintf(r.path, sizeof r.path, multiplayer ? "data\\mpr\\%s.mpr" : "data\\spr\\%s.spr", name);
    if (multiplayer) {
        ReplayInfo info{};
        if (const char* why = ReadMprInfo(r.path, &info)) {
            Refuse(why, info.resultCode == REPLAY_INFO_NO_FILE ? r.path : name);
            return false;
        }
        SafeCopy(r.trackName, info.trackName, sizeof r.trackName);
        r.configuration = info.configuration;
        r.variant = info.configurationFlags & 3;
        r.environment = info.lighting;
        r.length = info.replayLength;
    } else {
        SprReader* reader = new (std::nothrow) SprReader;
        if (!reader) return false;
        if (const char* why = reader->Open(r.path)) {
            Refuse(why, name);
            delete reader;
            return false;
        }
        std::memcpy(r.trackName, reader->header.trackName, sizeof r.trackName - 1);
        r.format = reader->header.format;
        r.qualifyingMinutes = reader->header.qualifyingMinutes;
        r.configuration = reader->summary.configuration;
        r.variant = reader->summary.configurationFlags & 3;
        r.environment = reader->summary.lighting;
        r.length = reader->summary.replayLength;
        const int players = reader->playerCount;
        delete reader;
        if (players < 1 || players > SPR_MAX_PLAYERS) {
            Refuse(Tx(TX_3a_filenohc), name);
            return false;
        }
    }
    if (FindTrack(r.trackName) < 0 || !OpenReplayWorld(r.trackName, r.configuration, r.variant, r.environment)) {
        if (FindTrack(r.trackName) < 0) Refuse(Tx(TX_3a_cnocolon), r.trackName);
        return false;
    }
    SetLastReplay(multiplayer ? 1 : 0, name);
    if (!CurrentRace) {
        RaceSession* race = new (std::nothrow) RaceSession;
        if (!race) return false;
        race->Reset();
        CurrentRace = race;
    }
    SafeCopy(CurrentRace->trackName, r.trackName, sizeof CurrentRace->trackName);
    CurrentRace->configuration = uint32_t(r.configuration);
    CurrentRace->configurationFlags = uint32_t(r.variant);
    CurrentRace->lighting = uint32_t(r.environment);
    r.open = true;
    return true;
}

bool ReplayWorldLoading() { return CurrentWorld && CurrentWorld->IsLoading(); }

void ReplayWorldLoadStep() {
    World* world = CurrentWorld;
    if (!world || !world->IsLoading()) return;
    if (WorldLoadSlice(world) == WORLD_LOAD_FAILED) {
        CurrentWorld = nullptr;
        delete world;
    }
}

const char* LoadSprPlayers(RaceSession* race, const char* path) {
    if (!race) return Tx(TX_3a_filenohc);
    SprReader* reader = new (std::nothrow) SprReader;
    if (!reader) return Tx(TX_3a_filenohc);
    const char* why = reader->Open(path);
    if (!why) {
        PlayerSlot* slots = new (std::nothrow) PlayerSlot[SPR_MAX_PLAYERS]();
        if (!slots || !reader->ReadPlayers(slots)) {
            why = Tx(TX_3a_corruptf);
        } else {
            for (int i = 0; i < reader->playerCount && !why; ++i) {
                // The description carries the player's flags: its driving
                // aids are set from them when the car is placed.
                PlayerSlot* s = race->AddPlayer(slots[i].desc);
                if (!s) {
                    why = Tx(TX_3a_filenohc);
                    break;
                }
                s->carInfo = slots[i].carInfo;
                s->aiSkill = slots[i].aiSkill;
            }
        }
        delete[] slots;
        // A hot lap plays as the hot-lap session it was recorded in.
        if (!why) race->hotLapMode = reader->header.hotLap ? 1 : 0;
    }
    delete reader;
    if (!why) why = OpenSprPlayback(path);
    return why;
}

bool LoadReplayRace() {
    ReplayOpening& r = ReplayOpen;
    if (!r.open || !CurrentRace) return false;
    if (!CurrentWorld || CurrentWorld->IsLoading() || CurrentWorld->configurationCount == 0) {
        Refuse(Tx(TX_3a_cnocolon), r.trackName);
        CancelReplayOpen();
        return false;
    }
    RaceSession* race = CurrentRace;
    race->FreePlayerObjects();
    while (race->playerCount > 0) race->RemovePlayer(race->playerCount - 1);
    race->ClearResults();
    const char* why = nullptr;
    if (r.multiplayer) {
        why = OpenMprPlayback(r.path);
    } else {
        why = LoadSprPlayers(race, r.path);
    }
    if (why) {
        Refuse(why, r.name);
        CancelReplayOpen();
        return false;
    }
    r.raceLoaded = true;
    return true;
}

bool StartReplayView(void* owner) {
    ReplayOpening& r = ReplayOpen;
    if (!r.raceLoaded || !CurrentRace) return false;
    r.open = false;
    r.raceLoaded = false;
    // The playback's steps count from now.
    StepClockBaseMs = ProgramTimeMs - ProcessedSteps() * 10;
    GameMode = r.multiplayer ? GAME_LIVE : GAME_REPLAY;
    // The viewer owns the replay's race and frees it when it leaves.
    std::unique_ptr<RaceSession> race(CurrentRace);
    if (!GameView::CreateReplayViewer(owner, std::move(race), r.multiplayer ? MprStartValue() : 0)) {
        GameMode = GAME_LEAVING;
        CurrentRace = nullptr;
        return false;
    }
    return true;
}

void CancelReplayOpen() {
    if (ReplayOpen.open || ReplayOpen.raceLoaded) {
        if (ReplayOpen.multiplayer) CloseMprPlayback();
        FreeReplayRace();
    }
    ReplayOpen.open = ReplayOpen.raceLoaded = false;
}
