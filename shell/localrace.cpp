// A single-player session set up and run by commands (see shell/localrace.h),
// and the setup screen's services of the command processor while that
// screen is not built: "/sp", "/ai", "/join", "/ready" and "/cancel" reach
// this session.
#include "shell/localrace.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "base/colour.h"
#include "base/debuglog.h"
#include "base/options.h"
#include "base/services.h"
#include "base/text.h"
#include "car/carcatalogue.h"
#include "race/gameview.h"
#include "race/services.h"
#include "race/session.h"
#include "shell/commands.h"
#include "shell/entryscreen.h"
#include "shell/handover.h"
#include "shell/mainloop.h"
#include "shell/namefiles.h"
#include "shell/process.h"
#include "shell/services.h"
#include "world/services.h"
#include "world/world.h"

namespace {

// World loading states run per frame, at most this many in one frame.
constexpr int kLoadStepsPerFrame = 64;
constexpr int kEscapeKey = 27;

struct LocalRace {
    ScreenProcess head;
    RaceSession* race;
    World* world;
    bool loaded;
};
LocalRace* g_session = nullptr;

const Colour& ErrorColour() { return InterfacePalette[PAL_ERROR]; }

void FreeSession(LocalRace* s) {
    if (CurrentGameView) {
        GameView::RequestLeave();
        CurrentGameView->Frame();
    }
    if (s->race) {
        s->race->FreePlayerObjects();
        if (CurrentRace == s->race) CurrentRace = nullptr;
        delete s->race;
        s->race = nullptr;
    }
    if (s->world) {
        if (CurrentWorld == s->world) CurrentWorld = nullptr;
        delete s->world;
        s->world = nullptr;
    }
    GameMode = 0;
}

ScreenProcess* Frame(ScreenProcess* process) {
    LocalRace* s = reinterpret_cast<LocalRace*>(process);
    if (!process->alive || CloseAllScreens) {
        FreeSession(s);
        if (g_session == s) g_session = nullptr;
        if (ActiveScreen == process) SetActiveScreen(process->parent);
        delete s;
        return nullptr;
    }
    if (!s->loaded && s->world) {
        for (int i = 0; i < kLoadStepsPerFrame && !s->loaded; ++i) {
            if (s->world->LoadStep()) {
                s->loaded = true;
                if (s->world->loadFailed) {
                    Msg("The track could not be loaded", ErrorColour());
                    Terminate(process);
                    return process;
                }
                CurrentWorld = s->world;
                s->race->SetLaps(RaceLengthByte);
                char code[16], line[48];
                FormatSessionTrackCode(code, sizeof code);
                std::snprintf(line, sizeof line, "Track loaded (%s)", code);
                Msg(line, InterfacePalette[PAL_INFO]);
                Log(line);
            }
        }
    }
    if (CurrentGameView) CurrentGameView->Frame();
    return process;
}

void Key(ScreenProcess* process, int key) {
    if (key != kEscapeKey) return;
    if (CurrentGameView)
        GameView::RequestLeave();
    else
        Terminate(process);
}

uint8_t FreePlayerId(const RaceSession* race) {
    for (int id = 1; id < 256; ++id) {
        bool used = false;
        for (int i = 0; i < race->playerCount && !used; ++i) used = race->players[i].desc.playerId == id;
        if (!used) return uint8_t(id);
    }
    return 0;
}

}  // namespace

ScreenProcess* LocalRaceScreen() { return g_session ? &g_session->head : nullptr; }

bool LocalRaceOpen(ScreenProcess* parent) {
    if (g_session) return false;
    char name[32], code[8];
    int configuration = 1, variant = 0, weather = 0;
    if (!SelectedTrackWorld(name, sizeof name, code, sizeof code, &configuration, &variant, &weather)) {
        Msg("No track is selected", ErrorColour());
        return false;
    }
    LocalRace* s = new (std::nothrow) LocalRace{};
    if (!s) return false;
    s->race = new (std::nothrow) RaceSession;
    s->world = new (std::nothrow) World();
    if (!s->race || !s->world) {
        delete s->race;
        delete s->world;
        delete s;
        return false;
    }
    s->race->Reset();
    CurrentRace = s->race;
    ResetLocalSession();
    StepClockBaseMs = ProgramTimeMs;
    s->race->qualifyingMinutes = uint8_t(QualifyingMinutes);
    s->race->wind = uint8_t(WindStrength);
    char trackCode[16];
    FormatTrackCode(trackCode, sizeof trackCode, code, configuration, variant);
    SetSessionTrackCode(trackCode);  // the computer drivers' knowledge of the track
    if (s->world->OpenWorldFile(name, code, GraphicsEnabled, configuration, uint32_t(variant), weather) != 1) {
        CurrentRace = nullptr;
        delete s->race;
        if (CurrentWorld == s->world) CurrentWorld = nullptr;
        delete s->world;
        delete s;
        return false;
    }
    InitProcess(&s->head, parent, Frame, Key, ProcessButtonsForward, nullptr, 1, 0);
    AddSub(parent, &s->head);
    SetActiveScreen(&s->head);
    g_session = s;
    LogF("single-player session on %s", trackCode);
    return true;
}

bool LocalRaceIdle() { return g_session && g_session->loaded && !CurrentGameView && g_session->head.alive; }

bool LocalRaceAddPlayer(PlayerDesc desc, const char* carName) {
    if (!LocalRaceIdle()) return false;
    RaceSession* race = g_session->race;
    if (race->playerCount >= SessionMaxCars() || !carName || FindCarByName(carName) < 0) return false;
    desc.playerId = FreePlayerId(race);
    PlayerSlot* slot = race->AddPlayer(desc);
    if (!slot) return false;
    slot->carInfo.Set(carName);
    if (desc.kind == PLAYER_LOCAL_AI) slot->SetAISkill(DefaultAISkill);
    return true;
}

bool LocalRaceStart() {
    if (!LocalRaceIdle() || g_session->race->playerCount == 0) return false;
    RaceSession* race = g_session->race;
    race->ClearResults();
    race->SetLaps(RaceLengthByte);
    GameMode = GAME_LIVE;
    StepClockBaseMs = ProgramTimeMs;
    if (!GameView::Create(&g_session->head, GAME_VIEW_NORMAL, 0)) {
        GameMode = 0;
        return false;
    }
    LogF("single-player race of %d players started", race->playerCount);
    return true;
}

void LocalRaceClose() {
    if (g_session) Terminate(&g_session->head);
}

// ---- The setup screen's services of the command processor -----------------------

bool EntryScreenIsIdle() { return EntryScreenActive && !g_session; }

void OpenSetupFromEntry() {
    if (ActiveScreen) LocalRaceOpen(ActiveScreen);
}

// A multiplayer session between its races takes the same commands.
bool SetupScreenIsIdle() { return LocalRaceIdle() || MultiplayerSessionIdle(); }

void SetupReadyAction() {
    if (MultiplayerSessionIdle()) return MultiplayerReady();
    if (!LocalRaceStart()) Msg("No drivers to start a race", ErrorColour());
}

void SetupCancelAction() {
    if (MultiplayerSessionIdle()) return MultiplayerCancelReady();
    LocalRaceClose();
}

void SetupJoinAction() {
    if (MultiplayerSessionIdle()) return RequestJoinRace();
    PlayerDesc d;
    InitLocalPlayerDesc(&d);
    if (!d.name[0]) SafeCopy(d.name, "Driver", sizeof d.name);
    if (!LocalRaceAddPlayer(d, Options.selectedCar)) Msg("Could not join the race", ErrorColour());
}

void SetupAddAIAction() {
    if (MultiplayerSessionIdle()) return RequestAddAI();
    const RaceSession* race = g_session ? g_session->race : nullptr;
    if (!race) return;
    // The driver asked for, else the first name no player has.
    int index = -1;
    if (NextAIDriverName[0]) {
        index = FindDriverName(NextAIDriverName);
        NextAIDriverName[0] = 0;
    } else {
        for (int i = 0; i < AI_DRIVER_NAMES && index < 0; ++i)
            if (!g_session->race->FindPlayerByName(AIDriverNames[i].name, true)) index = i;
    }
    if (index < 0) return;
    PlayerDesc d;
    InitAIPlayerDesc(&d, AIDriverNames[index].name, 0);
    if (!LocalRaceAddPlayer(d, Options.selectedCar)) Msg("Race is full", ErrorColour());
}

const char* SetupAICheck() { return nullptr; }
