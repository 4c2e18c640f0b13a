// The session action of the game view: end the race, start a race or start
// qualifying, chosen by the host or by the connections' votes, run a
// countdown after it is taken.
#include <cstring>

#include "race/gameview.h"
#include "race/services.h"
#include "race/session.h"

SessionActionState SessionAction = {};

namespace {

// Steps between taking an action and running it: alone, and with others
// who must see it coming.
constexpr int32_t kCountdownAlone = 100;
constexpr int32_t kCountdownShared = 300;

void RunAction(GameView* view, int action) {
    ClearPause();
    switch (action) {
        case SESSION_ACTION_END:
            GameMode = GAME_LEAVING;
            view->alive = 0;
            break;
        case SESSION_ACTION_RACE:
        case SESSION_ACTION_QUALIFY: view->StartRace(false, 0, 0); break;
        default: break;
    }
    SessionAction.pending = 0;
}

}  // namespace

int CountVotes(const SessionActionState& s) {
    const int n = s.connections < 0 ? 0 : (s.connections > 64 ? 64 : s.connections);
    int voters = 0;
    int count[4] = {0, 0, 0, 0};
    for (int c = 0; c < n; ++c) {
        if (!s.hasPlayer[c]) continue;
        ++voters;
        if (s.votes[c] >= 1 && s.votes[c] <= 3) ++count[s.votes[c]];
    }
    if (voters == 0) return 0;
    const int needed = (voters + 1) / 2;
    for (int a = 3; a >= 1; --a)
        if (count[a] > 0 && count[a] >= needed) return a;
    return 0;
}

void PlaySessionAction(GameView* view) {
    if (!view || GameMode == GAME_LEAVING) return;
    SessionActionState& s = SessionAction;
    const int players = CurrentRace ? CurrentRace->playerCount : 0;
    if (players == 0 && s.connections < 2 && !s.pending) {
        RunAction(view, SESSION_ACTION_END);
        return;
    }
    if (!s.pending) {
        int action = s.hostChoice;
        if (!action && players > 0) action = CountVotes(s);
        if (!action) return;
        s.pending = action;
        s.countdown = s.connections > 1 ? kCountdownShared : kCountdownAlone;
        s.hostChoice = 0;
        std::memset(s.votes, 0, sizeof s.votes);
        return;
    }
    if (--s.countdown <= 0) RunAction(view, s.pending);
}
