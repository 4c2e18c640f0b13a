#pragma once
// Stand-in, replaced by the modules the session calls that are not built
// yet, each deleting its section: the setup and garage screens
// (screens/) and skin textures (scene/ skins) and the single-player replay's recording of
// game packets (race/). Each call is recorded in OutsideCalls so
// that tests can see it was made; the answers are the neutral ones.
#include <cstdint>

#include "net/services.h"

struct ConnRecord;

struct OutsideCallRecord {
    // Skins.
    int32_t skinRequests;
    // The single-player replay.
    int32_t sprPackets;
};
extern OutsideCallRecord OutsideCalls;
void ResetOutsideCalls();

// ---- Setup and garage screens ----
// The setup screen's (screens/setupscreen.cpp): the race starts once every
// connection with a driver is ready; the setup screen opens the garage and
// loads the session track.
void StartRaceWhenAllReady();
// The garage's answers to a join (screens/garage.cpp) and the setup
// screen's opening of the garage.
void GarageOnHostReply();
void GarageEndJoinWait();
void SetupOpenGarage();
// The setup screen loads the session track.
void SyncSessionTrack();

