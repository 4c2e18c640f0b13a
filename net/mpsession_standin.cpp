// Stand-in, replaced by the multiplayer menu, the start-new-host screen and
// the game setup screen's multiplayer frame; see net/mpsession_standin.h.
#include "net/mpsession_standin.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "base/cmdline.h"
#include "base/colour.h"
#include "base/debuglog.h"
#include "base/language.h"
#include "base/options.h"
#include "base/services.h"
#include "base/text.h"
#include "net/connections.h"
#include "net/flow.h"
#include "net/hostjoin.h"
#include "net/joinscreen.h"
#include "net/mprace.h"
#include "net/netupdate.h"
#include "net/newconn.h"
#include "net/packetcheck.h"
#include "net/session.h"
#include "net/sessionstatus.h"
#include "race/gameview.h"
#include "race/services.h"
#include "race/session.h"
#include "screens/tracktable.h"
#include "shell/mainloop.h"
#include "shell/messagelist.h"
#include "shell/process.h"
#include "shell/services.h"
#include "world/services.h"
#include "world/world.h"

namespace {

constexpr int kLoadStepsPerFrame = 64;
constexpr int kEscapeKey = 27;

struct SessionScreen {
    ScreenProcess head;
    bool hosting;
    bool trackReported;
    int32_t resultsLogged;  // confirmed results of the race written to the log
};
SessionScreen* g_screen = nullptr;
World* g_world = nullptr;
RaceSession* g_race = nullptr;

const Colour& ErrorColour() { return InterfacePalette[PAL_ERROR]; }
const Colour& Info() { return InterfacePalette[PAL_INFO]; }

void LeaveSession(SessionScreen* s) {
    if (CurrentGameView) {
        GameView::RequestLeave();
        CurrentGameView->Frame();
    }
    if (Session.multiplayer || NetInitialised) {
        if (!s->hosting) LeaveHost();
        CloseMultiplayerSession();
    }
    FreeSessionWorldAndRace();
    ResetLocalSession();
    GameMode = 0;
}

// The car choice of every local driver that has none yet.
void SendLocalCarChoices() {
    RaceSession* race = CurrentRace;
    if (!race || !Session.multiplayer) return;
    for (int i = 0; i < race->playerCount; ++i) {
        PlayerSlot& p = race->players[i];
        if (p.desc.connectionId != Session.localIndex || p.carInfoSent || p.carInfo.carName[0]) continue;
        if (p.desc.kind != PLAYER_LOCAL && p.desc.kind != PLAYER_LOCAL_AI) continue;
        p.SendCarInfo(0, Options.selectedCar, 0);
        return;
    }
}

void LoadSlice(SessionScreen* s) {
    World* w = CurrentWorld;
    if (!w || !w->IsLoading()) return;
    for (int k = 0; k < kLoadStepsPerFrame && w->IsLoading(); ++k) w->LoadStep();
    if (w->IsLoading()) return;
    if (w->loadFailed) {
        Msg("The track could not be loaded", ErrorColour());
        Log("The track could not be loaded");
        Session.sessionEndRequest = 4;
        return;
    }
    if (!s->trackReported) {
        s->trackReported = true;
        char code[16], line[48];
        FormatSessionTrackCode(code, sizeof code);
        std::snprintf(line, sizeof line, "Track loaded (%s)", code);
        Msg(line, Info());
        if (!MessageLogging) Log(line);
    }
}

// Each result of the race goes to the log once it is confirmed, in its
// place: every side of a session writes the same lines.
void LogConfirmedResults(SessionScreen* s) {
    const RaceSession* race = CurrentRace;
    if (!race) return;
    while (s->resultsLogged < race->resultCount) {
        const RaceResult& r = race->results[s->resultsLogged];
        if (!(r.flags & RESULT_CONFIRMED)) return;
        char name[32];
        StripColours(name, r.name, sizeof name - 1, 0);
        name[sizeof name - 1] = 0;
        LogF("Result %d : %s, %d laps, %u.%02u s, best lap %u.%02u s", s->resultsLogged + 1, name, r.laps,
             r.totalTime / 100, r.totalTime % 100, r.bestLap / 100, r.bestLap % 100);
        ++s->resultsLogged;
    }
}

// The session's steps while nobody races.
void PlaySetupSteps() {
    UpdateNetTime();
    NetFrameUpdate();
    while (int64_t(ProcessedSteps()) < int64_t(NetworkTime()) - PlayoutDelaySteps() && HasUnprocessedSteps() &&
           GameMode == GAME_SETUP && !CurrentGameView) {
        const int before = Session.connectionCount;
        NetStep();
        if (Session.connectionCount < before) StartSessionRaceWhenAllReady();
    }
}

// A guest that joined a race under way goes into it.
void JoinRaceUnderWay(SessionScreen* s) {
    if (CurrentGameView || LocalIsServer || Session.raceState == 0 || !CurrentWorld || CurrentWorld->IsLoading() ||
        !CurrentRace)
        return;
    RaceSession* race = CurrentRace;
    race->qualifyingMinutes = Session.qualifyingMinutes;
    race->laps = Session.raceLaps;
    race->wind = Session.wind;
    SafeCopy(race->trackName, Session.trackName, sizeof race->trackName);
    GameMode = GAME_LIVE;
    if (!GameView::Create(&s->head, GAME_VIEW_NORMAL, 1)) GameMode = GAME_SETUP;
}

ScreenProcess* Frame(ScreenProcess* process) {
    SessionScreen* s = reinterpret_cast<SessionScreen*>(process);
    if (!process->alive || CloseAllScreens) {
        if (process->child) RemoveSub(process, "session");
        LeaveSession(s);
        if (g_screen == s) g_screen = nullptr;
        if (ActiveScreen == process) SetActiveScreen(process->parent);
        delete s;
        return nullptr;
    }
    if (process->child) {
        RunSub(process);
        if (!process->child && !Session.multiplayer) Terminate(process);  // the join ended without a session
        return process;
    }
    if (!Session.multiplayer) {
        Terminate(process);
        return process;
    }
    if (Session.sessionEndRequest && !CurrentGameView && (!CurrentWorld || !CurrentWorld->IsLoading())) {
        LogF("The session ended (%d)", Session.sessionEndRequest);
        Terminate(process);
        return process;
    }
    LoadSlice(s);
    if (CurrentGameView) {
        CurrentGameView->Frame();
        LogConfirmedResults(s);
        return process;
    }
    if (GameMode != GAME_SETUP) GameMode = GAME_SETUP;
    PlaySetupSteps();
    if (CurrentGameView) return process;
    SendLocalCarChoices();
    JoinRaceUnderWay(s);
    if (GraphicsEnabled && !NoDraw) DrawLagBars(0);
    return process;
}

void Key(ScreenProcess* process, int key) {
    if (CurrentGameView) {
        if (key == kEscapeKey) GameView::RequestLeave();
        return;
    }
    if (key == kEscapeKey) Terminate(process);
}

SessionScreen* OpenScreen(ScreenProcess* parent, bool hosting) {
    if (g_screen) return nullptr;
    SessionScreen* s = new (std::nothrow) SessionScreen{};
    if (!s) return nullptr;
    InitProcess(&s->head, parent, Frame, Key, ProcessButtonsForward, "multi", 1, 0);
    if (parent) AddSub(parent, &s->head);
    SetActiveScreen(&s->head);
    s->hosting = hosting;
    g_screen = s;
    return s;
}

}  // namespace

// ---- The world and the race object ---------------------------------------------------

bool LoadSessionTrack() {
    if (CurrentGameView) return false;
    if (g_world) {
        if (CurrentWorld == g_world) CurrentWorld = nullptr;
        delete g_world;
        g_world = nullptr;
    }
    const int track = FindTrack(Session.trackName);
    if (track < 0) {
        Msg("Unknown track", ErrorColour());
        return false;
    }
    g_world = new (std::nothrow) World();
    if (!g_world) return false;
    if (CurrentRace) SafeCopy(CurrentRace->trackName, Session.trackName, sizeof CurrentRace->trackName);
    char trackCode[16];
    FormatSessionTrackCode(trackCode, sizeof trackCode);
    SetSessionTrackCode(trackCode);  // the computer drivers' knowledge of the track
    if (g_world->OpenWorldFile(TrackTable[track].name, TrackTable[track].code, GraphicsEnabled,
                               Session.configuration ? Session.configuration : 1, Session.variant,
                               Session.environment) != 1) {
        if (CurrentWorld == g_world) CurrentWorld = nullptr;
        delete g_world;
        g_world = nullptr;
        return false;
    }
    if (g_screen) g_screen->trackReported = false;
    return true;
}

void CreateSessionRace() {
    if (g_race) {
        g_race->FreePlayerObjects();
        if (CurrentRace == g_race) CurrentRace = nullptr;
        delete g_race;
    }
    g_race = new (std::nothrow) RaceSession;
    if (!g_race) return;
    g_race->Reset();
    SafeCopy(g_race->trackName, Session.trackName, sizeof g_race->trackName);
    g_race->configuration = Session.configuration ? Session.configuration : 1;
    g_race->configurationFlags = Session.variant;
    g_race->laps = Session.raceLaps;
    g_race->qualifyingMinutes = Session.qualifyingMinutes;
    g_race->wind = Session.wind;
    CurrentRace = g_race;
}

void FreeSessionWorldAndRace() {
    if (CurrentGameView) {
        GameView::RequestLeave();
        CurrentGameView->Frame();
    }
    if (g_race) {
        g_race->FreePlayerObjects();
        if (CurrentRace == g_race) CurrentRace = nullptr;
        delete g_race;
        g_race = nullptr;
    }
    if (g_world) {
        if (CurrentWorld == g_world) CurrentWorld = nullptr;
        delete g_world;
        g_world = nullptr;
    }
}

// ---- Starting -------------------------------------------------------------------------

bool StartHostSession(ScreenProcess* parent) {
    if (g_screen) return false;
    char name[32], code[8];
    int configuration = 1, variant = 0, weather = 0;
    if (!SelectedTrackWorld(name, sizeof name, code, sizeof code, &configuration, &variant, &weather)) {
        ShowMessage(parent, "no track");
        return false;
    }
    ResetLocalSession();
    SetSessionRules(uint32_t(Options.mpRules), uint32_t(Options.mpFlags));
    if (!NetInit(1, parent)) {
        Log("The host could not open its port");
        return false;
    }
    LocalIsServer = 1;
    ResetSession(1, 0);
    Session.stepLead = FLOW_STEP_LEAD;
    Session.maxCars = Options.carsInRace < 1 ? 1 : (Options.carsInRace > MAX_CARS ? MAX_CARS : Options.carsInRace);
    Session.carsPerConnection = Options.carsPerGuest;
    Session.packetRate = uint8_t(Options.packsPerSec);
    Session.raceLaps = RaceLengthByte;
    Session.qualifyingMinutes = uint8_t(QualifyingMinutes);
    Session.wind = uint8_t(WindStrength);
    Session.raceState = 0;
    Session.masterReports = 0;
    SetSessionTrack(name, configuration, variant, weather);
    SessionScreen* s = OpenScreen(parent, true);
    if (!s) {
        NetReset();
        return false;
    }
    CreateSessionRace();
    if (!LoadSessionTrack()) {
        Terminate(&s->head);
        return false;
    }
    SetMultiplayerState(true);
    FlushOutgoingBundle();
    if (DedicatedMode >= 2) MessageLogging = true;  // no window shows them
    char track[16];
    FormatSessionTrackCode(track, sizeof track);
    LogF("hosting \"%s\" on port %s, track %s, %d connections at most", Options.gameName, Options.gamePort, track,
         HostMaxConnections());
    return true;
}

ScreenProcess* StartJoinSession(ScreenProcess* parent, const char* address, const char* port,
                                const char* password) {
    SessionScreen* s = OpenScreen(parent, false);
    if (!s) return nullptr;
    OpenJoinScreen(&s->head, address, port, password, JOIN_KIND_HOST, 0);
    return &s->head;
}

void StartMultiplayerFromCommandLine(ScreenProcess* parent) {
    if (StartMode == START_HOST) {
        if (!StartHostSession(parent)) {
            Log("The host did not start");
            // A host without a window has nothing else to do.
            if (DedicatedMode >= 2) ExitWithCode(1);
        }
    } else if (StartMode == START_JOIN && Options.addressName == 0) {
        StartJoinSession(parent, Options.serverIp, Options.serverPort, JoinPassword);
    } else if (StartMode == START_JOIN) {
        Msg("Joining a host by name needs the master server", ErrorColour());
        Log("Joining a host by name needs the master server");
    }
    StartMode = START_NORMAL;
}

ScreenProcess* MultiplayerSessionScreen() { return g_screen ? &g_screen->head : nullptr; }

bool MultiplayerSessionIdle() {
    return g_screen && g_screen->head.alive && !g_screen->head.child && Session.multiplayer && !CurrentGameView &&
           CurrentWorld && !CurrentWorld->IsLoading();
}

void MultiplayerReady() {
    if (!MultiplayerSessionIdle()) return;
    const uint8_t ready[4] = {MP_READY, 1, 0, 0};
    QueueGamePacket(ready, 4);
}

void MultiplayerCancelReady() {
    if (!MultiplayerSessionIdle()) return;
    const uint8_t ready[4] = {MP_READY, 0, 0, 0};
    QueueGamePacket(ready, 4);
}

void MultiplayerLeave() {
    if (g_screen) Terminate(&g_screen->head);
}

// The race starts once every connection with a driver is ready.
void StartSessionRaceWhenAllReady() {
    RaceSession* race = CurrentRace;
    if (GameMode != GAME_SETUP || !race || race->playerCount < 1 || CurrentGameView) return;
    for (int i = 0; i < race->playerCount; ++i) {
        const int c = race->players[i].desc.connectionId;
        if (c < SessionConnCount() && !Session.connections[c].ready) return;
    }
    ClearAllConnReady();
    bool ownStart = false;
    const int starts = CountStartPositions(&ownStart);
    if (race->playerCount > starts) {
        char line[64];
        std::snprintf(line, sizeof line, "Too many drivers - only %d start positions", starts);
        Msg(line, ErrorColour());
        return;
    }
    Session.raceState = CanQualify() ? 2 : 1;
    if (!CurrentWorld || CurrentWorld->configurationCount == 0) {
        Session.raceState = 1;
        return;
    }
    race->qualifyingMinutes = Session.qualifyingMinutes;
    race->laps = Session.raceLaps;
    race->wind = Session.wind;
    SafeCopy(race->trackName, Session.trackName, sizeof race->trackName);
    GameMode = GAME_LIVE;
    if (g_screen) g_screen->resultsLogged = 0;
    ScreenProcess* owner = g_screen ? &g_screen->head : nullptr;
    if (!GameView::Create(owner, GAME_VIEW_NORMAL, 0)) {
        GameMode = GAME_SETUP;
        return;
    }
    LogF("race of %d players started at step %d", race->playerCount, Session.processedSteps);
    if (Session.multiplayer) WriteStatusFile();
}
