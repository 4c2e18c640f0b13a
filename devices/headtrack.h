#pragma once
// Head tracking through an outside tracking client. No client exists on
// this system: loading it reports "not available" and tracking never starts.

struct HeadTrackerState {
    bool available;  // a client was loaded
    bool running;
};
extern HeadTrackerState HeadTracker;

// 0 success, 2 not available.
int LoadNPClient();
// Starts tracking; false (with the log line "TrackIR : could not start") when it cannot.
bool StartHeadTracking();
// Stops tracking ("TrackIR : could not stop" when it cannot) and marks it unavailable.
void UnloadNPClient();

// The latest data: status 0 new data, 1 none; a frame number and six values
// (roll, pitch, yaw in units of 1/16383 of a half turn; x, y, z in 1/65536).
struct HeadTrackerData {
    int status;
    unsigned frame;
    float values[6];
};
HeadTrackerData GetHeadTrackerData();
