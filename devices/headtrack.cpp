#include "devices/headtrack.h"

#include "base/debuglog.h"

HeadTrackerState HeadTracker = {false, false};

int LoadNPClient() {
    HeadTracker.available = false;
    HeadTracker.running = false;
    Log("TrackIR : client not installed");
    return 2;
}

bool StartHeadTracking() {
    if (!HeadTracker.available) {
        Log("TrackIR : could not start");
        return false;
    }
    HeadTracker.running = true;
    return true;
}

void UnloadNPClient() {
    if (HeadTracker.running) HeadTracker.running = false;
    HeadTracker.available = false;
}

HeadTrackerData GetHeadTrackerData() { return HeadTrackerData{1, 0, {0, 0, 0, 0, 0, 0}}; }
