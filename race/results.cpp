// Race length, the live race order, hot laps and the finish results.
#include <cstdio>
#include <cstring>

#include "base/checksum.h"
#include "base/colour.h"
#include "base/formatcheck.h"
#include "base/language.h"
#include "base/services.h"
#include "base/text.h"
#include "car/carcatalogue.h"
#include "race/car_access.h"
#include "race/gameview.h"
#include "race/services.h"
#include "race/session.h"
#include "world/pathlocator.h"
#include "world/services.h"
#include "world/world.h"

namespace {

// Notices of the results appear in the information colour; a win in the
// light blue of the palette.
const Colour& InfoColour() { return InterfacePalette[PAL_INFO]; }
const Colour& WinnerColour() { return InterfacePalette[PAL_LIGHT_BLUE]; }

// Results wait this many packet-flow steps for the cars still behind them.
constexpr uint32_t RESULTS_CHECK_DELAY = 100;
// A car that finished a lap more than this long ago (hundredths) while
// others have finished is retired by the host.
constexpr uint32_t LATE_CAR_HUNDREDTHS = 800;

void Notice(const char* pattern, const char* name, const Colour& colour) {
    char line[128];
    std::snprintf(line, sizeof line, pattern, NameToDisplay(name));
    Msg(line, colour);
}

bool IsPitStopRequired() {
    return RaceStateWord() == 1 && CurrentRace && CurrentRace->laps >= 2 && CurrentWorld &&
           CurrentWorld->pitCount > 0 && (SessionFlagsWord() & SESSION_PIT_STOP_REQUIRED);
}

bool IsQualifying() { return RaceStateWord() == 2; }

}  // namespace

const char* PositionText(int position) {
    if (position < 1 || position > 40) return Tx(TX_3a_fnshuncl);
    return Tx(static_cast<LangId>(TX_3a_fnsh_1st + (position - 1)));
}

// ---- Length and time -------------------------------------------------------------

int RaceSession::LapCount() const {
    if (laps < LAPS_CODE_FIRST_TENS) return laps;
    if (laps < LAPS_CODE_FIRST_HOURS) return (laps - 90) * 10;
    return 1;
}

bool RaceSession::IsRace() const { return laps != 0 && RaceStateWord() != 2; }

int32_t RaceSession::RaceTime() const {
    return static_cast<int32_t>(stepCounter) - static_cast<int32_t>(startSeconds) * 100;
}

int32_t RaceSession::TimeRemaining() const {
    return (qualifyingMinutes * 60 + startSeconds) * 100 - static_cast<int32_t>(stepCounter);
}

bool RaceSession::IsTimeUp() const { return RaceTime() > qualifyingMinutes * 6000; }

// ---- Order -----------------------------------------------------------------------

void RaceSession::OrderPositions() {
    orderCount = 0;
    if (!IsRace() || !CurrentWorld || CurrentWorld->GetCheckpointCount() == 0) return;
    for (int i = 0; i < playerCount; ++i) players[i].ordered = players[i].car ? 0 : 1;
    for (int r = 0; r < resultCount; ++r) {
        if (!(results[r].flags & RESULT_CONFIRMED)) continue;
        const int i = IndexOfPlayerId(results[r].playerId);
        if (i < 0 || players[i].ordered) continue;
        players[i].ordered = 1;
        order[orderCount++] = static_cast<uint8_t>(i);
    }
    const int first = orderCount;
    int key[RACE_PLAYER_SLOTS] = {};
    int64_t second[RACE_PLAYER_SLOTS] = {};
    int64_t third[RACE_PLAYER_SLOTS] = {};  // smaller first
    const bool layoutCheckpoints = LayoutCheckpointCount() >= 0;
    if (!layoutCheckpoints) {
        const TrackPath* path = CurrentWorld->routePath;
        if (!path || path->mainCount <= 0 || path->finishNode < 0) return;
        const int n = path->mainCount, s = path->finishNode;
        const int firstSplit = path->timingNodes[0];
        const int half = (((firstSplit - s) % n + n) % n + n) / 2;
        for (int i = 0; i < playerCount; ++i) {
            if (players[i].ordered) continue;
            const PathLocator* loc = CarLocator(players[i].car);
            const int node = loc->node < 0 ? s : loc->node;
            const int p = ((node - s) % n + n) % n;
            const CarRaceState& st = players[i].race;
            key[i] = st.laps - ((st.lapState == 2 && p > half) ? 1 : 0);
            second[i] = p;
            third[i] = 0;
        }
    } else {
        for (int i = 0; i < playerCount; ++i) {
            if (players[i].ordered) continue;
            const CarRaceState& st = players[i].race;
            key[i] = st.laps;
            const int passed = st.lapState - 2;
            second[i] = passed;
            third[i] = passed <= 0 ? st.lapStartTime : int64_t(st.lapStartTime) + st.lastSplitTime;
        }
    }
    for (int i = 0; i < playerCount; ++i) {
        if (players[i].ordered) continue;
        int at = orderCount;
        for (int k = first; k < orderCount; ++k) {
            const int o = order[k];
            const bool beats = key[i] > key[o] ||
                               (key[i] == key[o] &&
                                (second[i] > second[o] || (second[i] == second[o] && third[i] < third[o])));
            if (beats) {
                at = k;
                break;
            }
        }
        std::memmove(order + at + 1, order + at, static_cast<size_t>(orderCount - at));
        order[at] = static_cast<uint8_t>(i);
        ++orderCount;
    }
}

// ---- Hot laps --------------------------------------------------------------------

void RaceSession::SetNextLapValid(bool valid) { nextLapState = valid ? HOT_LAP_VALID : HOT_LAP_INVALID; }

void RaceSession::NextHotLap() {
    currentLapState = nextLapState;
    nextLapState = HOT_LAP_NONE;
}

void RaceSession::InvalidateHotLap(int reason) {
    static const LangId texts[6] = {TX_3a_hli_grnd, TX_3a_hli_wall, TX_3a_hli_obje,
                                    TX_3a_hli_wron, TX_3h_hli_spee, TX_3h_hli_oobs};
    if (reason < 0 || reason > 5) return;
    bool changed = false;
    if (currentLapState == HOT_LAP_VALID) {
        currentLapState = HOT_LAP_INVALID;
        changed = true;
    }
    const bool currentOnly = reason == HOT_LAP_WRONG_WAY || reason == HOT_LAP_OUT_OF_BOUNDS;
    if (!currentOnly && nextLapState == HOT_LAP_VALID) {
        nextLapState = HOT_LAP_INVALID;
        changed = true;
    }
    if (changed) {
        char line[128];
        std::snprintf(line, sizeof line, TxFormat(TX_3a_htlpinvl), Tx(texts[reason]));
        Msg(line, InfoColour());
        PlayUISound(2);
    }
    if (verificationResult == VERIFY_RACE_STARTED) {
        verificationResult = static_cast<uint8_t>(VERIFY_INVALID_BASE + reason);
    }
}

void RaceSession::ClearBestHotLap() {
    bestHotLapNumber = 0;
    bestHotLapTimingCount = 0;
    std::memset(bestHotLapTimes, 0, sizeof bestHotLapTimes);
}

// ---- Results ---------------------------------------------------------------------

void RaceSession::ClearResults() {
    resultsCheckStep = 0;
    resultCount = 0;
    resultsScroll = 0;
    std::memset(results, 0, sizeof results);
}

void RaceResult::Fill(RaceResult* result, const PlayerSlot* slot, uint32_t total, uint32_t bestLap,
                      uint8_t flags, uint16_t laps, uint8_t pitStops, uint16_t penaltySeconds) {
    std::memset(result, 0, sizeof *result);
    std::memcpy(result->name, slot->desc.name, sizeof result->name);
    result->name[31] = 0;
    const char* code = slot->car ? CarModelCode(slot->car) : GetCarCode(slot->carInfo.carName);
    if (code) SafeCopy(result->carCode, code, sizeof result->carCode);
    result->laps = laps;
    result->playerFlags = slot->desc.flags;
    result->flags = flags;
    result->pitStops = pitStops;
    result->penaltySeconds = penaltySeconds;
    result->totalTime = total;
    result->bestLap = bestLap;
    result->playerId = slot->desc.playerId;
    result->startPosition = slot->desc.gridFlag ? 0 : static_cast<uint8_t>(slot->desc.gridPosition + 1);
    result->addedMass = slot->carInfo.setup.addedMass;
    result->intakeRestriction = slot->carInfo.setup.intakeRestriction;
    if (slot->desc.kind < PLAYER_LOCAL_AI) {
        ConnUserInfo(slot->desc.connectionId, &result->userNumber, result->userName);
    }
}

void RaceSession::AddFinish(int slotIndex, uint32_t raceTime, uint16_t lapsDone) {
    if (resultCount >= RACE_MAX_RESULTS || slotIndex < 0 || slotIndex >= playerCount) return;
    GameViewFlags.raceRunning = false;
    PlayerSlot& slot = players[slotIndex];
    if (!slot.car) return;
    CarRaceState& st = slot.race;
    uint8_t flags = 0;
    uint16_t penaltySeconds = 0;
    switch (st.penalty) {
        case 1:
        case 2:
            flags = RESULT_DRIVE_THROUGH;
            st.penalty = 0;
            break;
        case 3:
        case 4:
            flags = RESULT_STOP_GO;
            st.penalty = 0;
            break;
        case 5:
            flags = RESULT_30_SECONDS;
            penaltySeconds = 30;
            break;
        case 6:
            flags = RESULT_45_SECONDS;
            penaltySeconds = 45;
            break;
        default: break;
    }
    if (IsPitStopRequired() && !(flags & RESULT_DISQUALIFIED) && st.pitStops == 0) {
        flags |= RESULT_NO_PIT_STOP;
        st.penalty = 0;
    }
    const uint32_t total = raceTime + penaltySeconds * 100u;
    int at = resultCount;
    if (!(flags & RESULT_DISQUALIFIED)) {
        for (int r = 0; r < resultCount; ++r) {
            const RaceResult& o = results[r];
            if (o.Disqualified() || o.laps < lapsDone || (o.laps == lapsDone && o.totalTime > total)) {
                at = r;
                break;
            }
        }
    }
    DexlinkReportFinish(slotIndex, total, lapsDone, flags);
    std::memmove(&results[at + 1], &results[at], sizeof(RaceResult) * size_t(resultCount - at));
    st.finished = 1;
    RaceResult::Fill(&results[at], &slot, total, st.bestLap, flags, lapsDone, st.pitStops, penaltySeconds);
    resultsCheckStep = ProcessedSteps() + RESULTS_CHECK_DELAY;
    ++resultCount;
    DexlinkReportResult(at);
    if (resultCount == 1) {
        for (int i = 0; i < playerCount; ++i) {
            CarRaceState& other = players[i].race;
            if (i == slotIndex || !players[i].car || other.finished) continue;
            if (static_cast<int64_t>(other.lastCrossTime) > static_cast<int64_t>(raceTime)) {
                other.finished = 1;
                AddFinish(i, other.lastCrossTime, other.laps);
            }
        }
    }
}

void RaceSession::AddResult(int slotIndex, uint32_t bestLap, uint32_t totalTime, uint16_t penaltySeconds) {
    if (slotIndex < 0 || slotIndex >= playerCount || !players[slotIndex].car) return;
    PlayerSlot& slot = players[slotIndex];
    auto better = [&](const RaceResult& o) {
        return totalTime ? totalTime < o.totalTime : bestLap < o.bestLap;
    };
    for (int r = 0; r < resultCount; ++r) {
        if (std::strncmp(results[r].name, slot.desc.name, 32) != 0) continue;
        if (!better(results[r])) return DexlinkReportResultNotImproved(slotIndex, bestLap, totalTime);
        std::memmove(&results[r], &results[r + 1], sizeof(RaceResult) * size_t(resultCount - r - 1));
        --resultCount;
        break;
    }
    if (resultCount >= RACE_MAX_RESULTS) {
        if (!better(results[RACE_MAX_RESULTS - 1]))
            return DexlinkReportResultNotImproved(slotIndex, bestLap, totalTime);
        --resultCount;
    }
    int at = resultCount;
    for (int r = 0; r < resultCount; ++r) {
        if (totalTime ? results[r].totalTime > totalTime : results[r].bestLap > bestLap) {
            at = r;
            break;
        }
    }
    std::memmove(&results[at + 1], &results[at], sizeof(RaceResult) * size_t(resultCount - at));
    RaceResult::Fill(&results[at], &slot, totalTime, bestLap, 0, 0, 0, penaltySeconds);
    if (totalTime && at == resultCount) PlayUISound(2);
    ++resultCount;
    DexlinkReportResult(at);
}

void RaceSession::ConfirmResults() {
    resultsCheckStep = 0;
    resultsWaiting = 0;
    bool confirmed = false;
    for (int k = 0; k < resultCount; ++k) {
        RaceResult& res = results[k];
        if (res.flags & RESULT_CONFIRMED) continue;
        bool canChange = false;
        if (!IsQualifying() && !LayoutHasFinishLine() && !res.Disqualified()) {
            const bool timePenalty = (res.flags & (RESULT_30_SECONDS | RESULT_45_SECONDS)) != 0;
            for (int i = 0; i < playerCount; ++i) {
                const CarRaceState& st = players[i].race;
                if (!players[i].car || st.finished) continue;
                if (st.laps >= res.laps || (timePenalty && st.laps + 1 >= res.laps)) canChange = true;
            }
        }
        if (canChange) {
            resultsWaiting = 1;
            if (!(res.flags & RESULT_ANNOUNCED)) {
                res.flags |= RESULT_ANNOUNCED;
                if (res.Disqualified()) {
                    Notice(Tx(TX_3g_x_disqua), res.name, InfoColour());
                } else {
                    const int behind = results[0].laps - res.laps;
                    char line[128];
                    if (behind <= 0) {
                        std::snprintf(line, sizeof line, TxFormat(TX_3a_x_finish), NameToDisplay(res.name));
                    } else if (behind == 1) {
                        std::snprintf(line, sizeof line, TxFormat(TX_3g_x_fin1be), NameToDisplay(res.name));
                    } else {
                        std::snprintf(line, sizeof line, TxFormat(TX_3g_x_finxbe), NameToDisplay(res.name),
                                      behind);
                    }
                    Msg(line, InfoColour());
                }
            }
            continue;
        }
        const bool wasAnnounced = (res.flags & RESULT_ANNOUNCED) != 0;
        res.flags = static_cast<uint8_t>((res.flags & ~RESULT_ANNOUNCED) | RESULT_CONFIRMED);
        confirmed = true;
        DexlinkReportResult(k);
        PlayerSlot* slot = PlayerByExactName(res.name);
        if (!res.Disqualified()) {
            if (slot) FinishNotice(static_cast<int>(slot - players), k + 1, !wasAnnounced);
        } else if (!wasAnnounced) {
            Notice(Tx(TX_3g_x_disqua), res.name, InfoColour());
        }
    }
    if (confirmed) PlayUISound(2);
}

void RaceSession::FinishNotice(int slotIndex, int position, bool firstTime) {
    if (slotIndex < 0 || slotIndex >= playerCount) return;
    const char* name = players[slotIndex].desc.name;
    char line[128];
    if (playerCount == 1) {
        std::snprintf(line, sizeof line, TxFormat(TX_3a_x_finish), NameToDisplay(name));
        Msg(line, InfoColour());
    } else if (position == 1) {
        std::snprintf(line, sizeof line, TxFormat(TX_3a_x_wonrac), NameToDisplay(name));
        Msg(line, WinnerColour());
        GameViewFlags.noWinnerYet = false;
    } else if (firstTime) {
        // "%s^8 finished" followed by the position text.
        std::snprintf(line, sizeof line, TxFormat(TX_3a_x_finish), NameToDisplay(name));
        const size_t used = std::strlen(line);
        std::snprintf(line + used, sizeof line - used, " %s", PositionText(position));
        Msg(line, InfoColour());
    } else {
        std::snprintf(line, sizeof line, TxFormat(TX_3a_x_finplc), NameToDisplay(name),
                      PositionText(position));
        Msg(line, InfoColour());
    }
}

void RaceSession::FlagResultsPending() {
    for (int r = 0; r < resultCount; ++r) {
        if (!(results[r].flags & RESULT_CONFIRMED)) {
            resultsCheckStep = ProcessedSteps() + RESULTS_CHECK_DELAY;
            return;
        }
    }
}

void RaceSession::RetireLateCars() {
    if (!AuthorityFlag() || IsQualifying() || LayoutHasFinishLine()) return;
    for (int r = 0; r < resultCount; ++r) {
        const RaceResult& res = results[r];
        if ((res.flags & RESULT_CONFIRMED) || res.Disqualified()) continue;
        for (int i = 0; i < playerCount; ++i) {
            const CarRaceState& st = players[i].race;
            if (!players[i].car || st.finished || st.retired || st.laps > res.laps) continue;
            const uint32_t crossClock = st.lastCrossTime + startSeconds * 100u;
            if (st.carClock > crossClock + LATE_CAR_HUNDREDTHS) {
                const uint8_t action[4] = {17, 9, players[i].desc.playerId, 1};
                SendGameMessage(action, 4);
                return;
            }
        }
    }
}

uint32_t RaceSession::SyncCheck() const {
    uint32_t check = stepCounter;
    for (int i = 0; i < playerCount; ++i) {
        if (!players[i].car) continue;
        const FixVec p = CarPosition(players[i].car);
        const int32_t xyz[3] = {p.x, p.y, p.z};
        check = CrcAddBytes(check, xyz, 12);
    }
    return check;
}

void RaceSession::CheckStartPositions(bool finishLine, int startPositions) {
    if (finishLine) {
        Msg(Tx(TX_3h_toom1pos), InfoColour());
        PlayUISound(2);
    } else if (startPositions > 1) {
        MsgF(TxFormat(TX_3h_toomxpos), startPositions, InfoColour());
        PlayUISound(2);
    } else {
        Msg(Tx(TX_3h_toom1pos), InfoColour());
    }
}

void RaceSession::ValidatePlayers() {
    bool finishLine = false;
    const int starts = CountStartPositions(&finishLine);
    SetLaps(laps);
    if (playerCount > starts) {
        CheckStartPositions(finishLine, starts);
        ClearAllConnReady();
        return;
    }
    if (CurrentWorld && (configurationFlags & 2) == 0) {
        const bool shortRoute = CurrentWorld->IsShortRoute();
        LangId warning = LANG_COUNT;
        for (int i = 0; i < playerCount; ++i) {
            if (players[i].desc.kind != PLAYER_LOCAL) continue;
            const int axles = CountSpecialTyreAxles(players[i].carInfo.setup);
            if (axles == 0 && shortRoute) warning = TX_3a_w_rd_rly;
            if (axles == 2 && !shortRoute) warning = TX_3a_w_rly_rd;
        }
        if (warning != LANG_COUNT) {
            Msg(Tx(warning), InfoColour());
            PlayUISound(2);
        }
    }
}
