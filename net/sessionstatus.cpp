#include "net/sessionstatus.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "base/text.h"
#include "net/session.h"
#include "platform/files.h"
#include "screens/tracktable.h"
#include "world/services.h"

int32_t HostModifiedCars = 0;
int32_t HostRestartMinDelay = 60;
int32_t HostRestartEndDelay = 30;
char JoinPassword[16] = "";
char HostTracksFile[HOST_TRACKS_FILE_BYTES] = "";
int32_t NetDebugMessages = 0;
char HostWelcomeText[HOST_WELCOME_BYTES] = "";

void SetSessionTrack(const char* name, int configuration, int variant, int environment) {
    SafeCopy(Session.trackName, name ? name : "", sizeof Session.trackName);
    Session.configuration = uint8_t(configuration);
    Session.variant = uint8_t(variant);
    Session.environment = uint8_t(environment);
}

// A track code such as "VE1R"; an empty or unknown code clears the track.
// The environment stays as it is.
void SetSessionTrackCode(const char* code) {
    int configuration = 0, variant = 0;
    const int track = ParseTrackCode(code, &configuration, &variant);
    if (track < 0) {
        SetSessionTrack("", 0, 0, Session.environment);
        return;
    }
    SetSessionTrack(TrackTable[track].name, configuration, variant, Session.environment);
}

void ResetSessionTrack() { SetSessionTrack(TrackTable[0].name, 1, 0, 0); }

void FormatSessionTrackCode(char* out, int size) {
    if (!out || size <= 0) return;
    char site[3] = "XX";
    if (std::strlen(Session.trackName) > 1) {
        site[0] = char(std::toupper(static_cast<unsigned char>(Session.trackName[0])));
        site[1] = char(std::toupper(static_cast<unsigned char>(Session.trackName[1])));
    }
    if (!Session.trackName[0]) {
        out[0] = 0;
        return;
    }
    FormatTrackCode(out, size, site, Session.configuration, Session.variant);
}

void LoadHostWelcomeText(const char* fileName) {
    HostWelcomeText[0] = 0;
    FILE* f = plat::OpenFile(fileName, "rb");
    if (!f) return;
    size_t n = std::fread(HostWelcomeText, 1, HOST_WELCOME_BYTES - 1, f);
    std::fclose(f);
    HostWelcomeText[n] = 0;
}
