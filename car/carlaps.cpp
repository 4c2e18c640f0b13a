// The car's own lap and split timing, its stop detection and false starts.
#include <cstring>

#include "car/car.h"
#include "car/services.h"
#include "car/wheel.h"

namespace {

constexpr int32_t kNoTime = 360000;  // one hour: a lap or split that does not count
constexpr int kWarmUpSteps = 100;
constexpr float kStopSpeed = 0.6f;  // m/s below which a moving car stops
constexpr float kMoveSpeed = 1.0f;  // m/s from which a stopped car moves
constexpr int32_t kLapTimeDisplayMs = 6000;
constexpr uint8_t kStoppedCode = 240, kMovingCode = 241;
constexpr int kErrorSound = 4;
// The lamps' blink cycles (ms) and the step.
constexpr int32_t kIndicatorCycleMs = 1000, kLimiterCycleMs = 300, kStepMs = 10;
// A crossing counts as off the track with this many wheels off the road.
constexpr int kOffTrackWheels = 3;

void Put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

int Clamp03(int v) { return v < 0 ? 0 : v > 3 ? 3 : v; }

}  // namespace

void Car::StartLapTimer() {
    if (lastLapTime != 0 && lastLapTime < kNoTime) lapTimeDisplay = kLapTimeDisplayMs;
}

void Car::OnPathMarker(int k) {
    const uint32_t C = static_cast<uint32_t>(WorldCheckpointCount());
    if (remote) {
        if (k == 1 && nextSplit == C + 1) ++lapsCompleted;
        return;
    }
    const uint32_t before = nextSplit;
    if (CrossCheckpoint(k) && !(!finished && LayoutHasRoute && LessonRunningState() != 0)) StartLapTimer();
    // The line that opens a lap ends the lap data of the last one or starts
    // the armed output.
    if (k != 1 || nextSplit != 2 || (before != 1 && before != C + 1)) return;
    if (lapDataState == LAP_DATA_WRITING)
        StopLapData(this);
    else if (lapDataState == LAP_DATA_ARMED)
        lapDataState = StartLapData(this) ? LAP_DATA_WRITING : LAP_DATA_OFF;
}

int Car::CrossCheckpoint(int k) {
    if (finished && !(RaceIsRaceNotPractice() && !LayoutHasRoute)) return 0;
    const int slot = FindPlayer();
    if (slot < 0) return 0;
    const uint8_t id = RaceSlotPlayerId(slot);
    const bool counts = !(lapsCompleted == 0 && !RaceIsRaceNotPractice() && !RaceHotLapTiming());
    const uint32_t C = static_cast<uint32_t>(WorldCheckpointCount());
    if (k == 1) {
        if (beforeStart) {
            beforeStart = 0;
            lapDistance = 0.0f;
            fuelAtLapStart = fuel;
        }
        if (nextSplit == C + 1) {
            if (fuelAtLapStart != 0.0f && fuelAtLapStart - fuel > 0.0f) {
                ++countedLaps;
                fuelUsedTotal += fuelAtLapStart - fuel;
            }
            fuelAtLapStart = fuel;
            raceTime = stepCounter - raceStart;
            int32_t t = stepCounter - lapStart;
            lapTimeDifference = t - lastLapTime;
            if (!counts && t < kNoTime) t = kNoTime;
            lastLapTime = t;
            // The lap keeps the state its hot lap ended in.
            timingWord = static_cast<int32_t>(RaceTimingWord());
            splitTimes[Clamp03(static_cast<int>(nextSplit) - 2)] = t;
            lapLine = 1;
            lastLapDistance = lapDistance;
            lapDistance = 0.0f;
            nextSplit = 2;
            lapStart = stepCounter;
            if (!raceComplete) raceTimeAtLap = stepCounter - raceStart;
            ++lapsCompleted;
            // The finish: by the layout's lap count on a layout route, else
            // by the race's distance or once the race is over for everyone.
            if (RaceIsRaceNotPractice()) {
                if (LayoutHasRoute) {
                    if (lapsCompleted >= RaceLapsToRun()) MarkFinished();
                } else if (!raceComplete &&
                           (RaceDistanceCovered(lapsCompleted, raceTimeAtLap) || RaceIsOver())) {
                    MarkFinished();
                }
            }
            // Qualifying ends for a car at its first line after the time ran out.
            if (RaceQualifyingTimeUp()) MarkQualifyingOver();
            uint8_t packet[12] = {0x27, id, 0, 0};
            Put32(packet + 4, static_cast<uint32_t>(t));
            Put32(packet + 8, static_cast<uint32_t>(raceTimeAtLap));
            QueueGamePacket(packet, 12);
            return 1;
        }
        if (nextSplit == 1) {
            nextSplit = 2;
            // Outside a race the first line starts the clock; a race's first
            // lap runs from the start lights.
            if (!RaceStarted()) {
                raceTime = stepCounter - raceStart;
                lapStart = raceStart = stepCounter;
            }
            if (RaceQualifyingTimeUp()) MarkQualifyingOver();
        }
        return 0;
    }
    if (static_cast<uint32_t>(k) != nextSplit) return 0;
    raceTime = stepCounter - raceStart;
    int32_t t = stepCounter - lapStart;
    if (!counts && t < kNoTime) t = kNoTime;
    lastLapTime = t;
    uint8_t packet[8] = {'&', id, static_cast<uint8_t>(nextSplit + 1), 0};
    Put32(packet + 4, static_cast<uint32_t>(t));
    QueueGamePacket(packet, 8);
    lapLine = 0;
    // The next hot lap starts valid only when the car does not cross the
    // line off the track.
    if (nextSplit == C) RaceSetNextLapValid(LineCrossingValid());
    splitTimes[Clamp03(static_cast<int>(nextSplit) - 2)] = t;
    ++nextSplit;
    return 1;
}

bool Car::LineCrossingValid() const {
    int off = 0;
    for (int i = 0; i < wheelCount; ++i) {
        const CarWheel& w = wheels[i];
        const int s = w.surfaceIndex;
        if (w.inContact && s >= 0 && s < SURFACE_TYPE_COUNT && !SurfaceTable[s].road) ++off;
    }
    return off < kOffTrackWheels;
}

int Car::DetectStopped() {
    if (warmUp < kWarmUpSteps) {
        ++warmUp;
        return 0;
    }
    const bool now = speed < (stopped ? kMoveSpeed : kStopSpeed);
    if (now == (stopped != 0)) return 0;
    const int slot = (!remote && WorldExists()) ? FindPlayer() : -1;
    if (now) {
        stopped = 1;
        activeStep = stepCounter;
        if (!held) stopStep = stepCounter;
        stoppedIdle = 0;
        inputActivity = InputActivity();
    } else {
        stopped = 0;
        if (slot < 0) return 1;
        if (!falseStartHandled) {
            const int phase = WorldStartPhase();
            if (!RaceStarted() && LayoutHasRoute) {
                if (phase != 4 || stepCounter < raceStart) SendFalseStartNotice(slot);
            } else if (phase != 4 && RaceIsRaceNotPractice()) {
                SendFalseStartPenalty(slot);
                FalseStartNotice = 1;
            }
        }
    }
    if (slot >= 0) {
        uint8_t packet[16] = {0x5C, RaceSlotPlayerId(slot), now ? kStoppedCode : kMovingCode, 0};
        Put32(packet + 4, static_cast<uint32_t>(RaceStepCounter()));
        WriteStateSummary(packet + 8);
        QueueGamePacket(packet, 16);
    }
    return 1;
}

void Car::SendFalseStartNotice(int slot) {
    PlayUISound(kErrorSound);
    const uint8_t packet[4] = {'2', RaceSlotPlayerId(slot), 30, 3};
    QueueGamePacket(packet, 4);
    falseStartHandled = 1;
}

void Car::SendFalseStartPenalty(int slot) {
    const int phase = WorldStartPhase();
    uint8_t code;
    if (RaceLapsToRun() < 4 || !WorldHasSpeedLimitZone())
        code = phase != 0 ? 5 : 6;
    else
        code = phase != 0 ? 1 : 3;
    falseStartPenalty = code;
    const uint8_t packet[4] = {'B', RaceSlotPlayerId(slot), code, 3};
    QueueGamePacket(packet, 4);
    falseStartHandled = 1;
}

void Car::StepLampTimers() {
    if (indicator) lampTimers[0] = (lampTimers[0] + kStepMs) % kIndicatorCycleMs;
    if (pitLimiter) lampTimers[1] = (lampTimers[1] + kStepMs) % kLimiterCycleMs;
}
