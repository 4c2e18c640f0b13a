// The game setup screen's multiplayer session between its races: the race
// object and the world of a session that the join or the host start made,
// the join of a race already under way, and the results of a race written
// to the log as they are confirmed (screens/setupscreen.h).
#include <cstring>
#include <new>

#include "base/debuglog.h"
#include "base/text.h"
#include "race/gameview.h"
#include "race/services.h"
#include "race/session.h"
#include "screens/services.h"
#include "screens/setupscreen.h"
#include "world/world.h"

namespace {

int32_t g_resultsLogged = 0;  // confirmed results of the race written to the log

bool SessionTrackIsLoaded() {
    char name[32];
    int configuration = 1, variant = 0, environment = 0;
    const World* w = CurrentWorld;
    return w && GetSessionTrack(name, sizeof name, &configuration, &variant, &environment) &&
           CompareNoCase(w->trackName, name) == 0;
}

// The session's race settings and track into the race object.
void RaceFromSession(RaceSession* race) {
    char name[32];
    int configuration = 1, variant = 0, environment = 0;
    if (GetSessionTrack(name, sizeof name, &configuration, &variant, &environment)) {
        SafeCopy(race->trackName, name, sizeof race->trackName);
        race->configuration = uint32_t(configuration < 1 ? 1 : configuration);
        race->configurationFlags = uint32_t(variant);
    }
    race->SetLaps(SessionLapsByte());
    race->qualifyingMinutes = uint8_t(SessionQualifyingMinutes());
    race->wind = uint8_t(SessionWind());
}

}  // namespace

bool CreateSessionRace() {
    RaceSession* race = new (std::nothrow) RaceSession;
    if (!race) return false;
    if (RaceSession* old = CurrentRace) {
        old->FreePlayerObjects();
        CurrentRace = nullptr;
        delete old;
    }
    race->Reset();
    RaceFromSession(race);
    CurrentRace = race;
    return true;
}

bool LoadSessionTrack() {
    if (CurrentGameView) return false;
    SetupSyncSessionTrack();
    return SessionTrackIsLoaded();
}

void FreeSessionWorldAndRace() {
    if (CurrentGameView) {
        GameView::RequestLeave();
        CurrentGameView->Frame();
    }
    if (RaceSession* race = CurrentRace) {
        race->FreePlayerObjects();
        CurrentRace = nullptr;
        delete race;
    }
    FreeWorld();
}

bool SetupJoinRaceUnderWay(SetupScreen* s) {
    if (CurrentGameView || AuthorityFlag() || !InMultiplayerSession() || RaceStateWord() == 0 || !CurrentRace)
        return false;
    const World* w = CurrentWorld;
    if (!w || w->IsLoading() || w->configurationCount == 0) return false;
    SetupSyncSessionTrack();
    if (!CurrentWorld || CurrentWorld->IsLoading()) return false;
    RaceSession* race = CurrentRace;
    RaceFromSession(race);
    race->hotLapMode = s->hotLapping;
    SetupDropPreviewCar();
    g_resultsLogged = 0;
    GameMode = GAME_LIVE;
    if (GameView::Create(&s->head, GAME_VIEW_NORMAL, 1)) return true;
    GameMode = GAME_LEAVING;
    return false;
}

void SetupResultsLogStarts() { g_resultsLogged = 0; }

void SetupLogConfirmedResults() {
    const RaceSession* race = CurrentRace;
    if (!race) return;
    while (g_resultsLogged < race->resultCount) {
        const RaceResult& r = race->results[g_resultsLogged];
        if (!(r.flags & RESULT_CONFIRMED)) return;
        char name[32];
        StripColours(name, r.name, sizeof name - 1, 0);
        name[sizeof name - 1] = 0;
        LogF("Result %d : %s, %d laps, %u.%02u s, best lap %u.%02u s", g_resultsLogged + 1, name, r.laps,
             r.totalTime / 100, r.totalTime % 100, r.bestLap / 100, r.bestLap % 100);
        ++g_resultsLogged;
    }
}
