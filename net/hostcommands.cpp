// The host's track words: "track", "weather", "qual", "laps", "hours",
// "wind" and "clear". In a session they go the way of every other change:
// the track change as a control packet to the host (which decides it), the
// race settings and the grid as game messages. Without a session (no setup
// screen and no race) they set what the next session starts with, as the
// command line's options do.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/language.h"
#include "base/services.h"
#include "base/text.h"
#include "car/services.h"
#include "net/packetcheck.h"
#include "race/gameview.h"
#include "race/services.h"
#include "screens/services.h"
#include "screens/setupscreen.h"
#include "screens/trackselect.h"
#include "screens/tracktable.h"
#include "shell/services.h"
#include "world/services.h"
#include "world/world.h"

namespace {

constexpr int kLapsMax = 1000, kHoursMax = 48, kQualifyMax = 240, kWindMax = 2;
constexpr uint8_t kLapsByteMax = 190;

const char* Numbered(int n) { return EnglishNumberedMessage(n); }

// The word from the line's second character up to "=", a space or the end.
const char* Word(const char* line, char* word, int size) {
    int n = 0;
    const char* p = line + 1;
    while (*p && *p != ' ' && *p != '=' && n < size - 1) word[n++] = *p++;
    word[n] = 0;
    while (*p && *p != ' ' && *p != '=') ++p;
    while (*p == ' ' || *p == '=') ++p;
    return p;
}

bool ReadNumber(const char* text, int* value) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (end == text) return false;
    while (*end == ' ') ++end;
    if (*end) return false;
    *value = int(v);
    return true;
}

// A session the screens or a race run.
bool SessionOpen() { return CurrentSetup != nullptr || CurrentGameView != nullptr; }

intptr_t TrackWord(const char* rest) {
    if (!rest[0]) return reinterpret_cast<intptr_t>(Numbered(40));
    char code[8];
    int n = 0;
    while (rest[n] && rest[n] != ' ' && n < 7) {
        code[n] = rest[n];
        ++n;
    }
    code[n] = 0;
    int configuration = 0, variant = 0;
    const int track = ParseTrackCode(code, &configuration, &variant);
    if (track < 0) return reinterpret_cast<intptr_t>(Numbered(43));
    const char* after = rest + n;
    while (*after == ' ') ++after;
    int number = 0;
    const int presets = TrackTable[track].weatherCount > 0 ? TrackTable[track].weatherCount : 1;
    int environment;
    if (after[0] && ReadNumber(after, &number) && number > 0) {
        environment = number - 1 < presets ? number - 1 : presets - 1;
    } else if (CurrentWorld && !CurrentWorld->IsLoading() && FindTrack(CurrentWorld->trackName) == track) {
        environment = CurrentWorld->environment;
    } else {
        environment = ChooseTrackWeather(track);
    }
    if (!SessionOpen()) {
        SelectTrackFromCommandLine(track, configuration, variant);
        SelectedWeather = environment;
        return 1;
    }
    uint8_t packet[36] = {MP_TRACK_CHANGE, uint8_t(configuration), uint8_t(variant), uint8_t(environment)};
    SafeCopy(reinterpret_cast<char*>(packet + 4), TrackTable[track].name, 32);
    SendControlToHost(packet, sizeof packet);
    return 1;
}

intptr_t WeatherWord(const char* rest) {
    if (!rest[0]) return reinterpret_cast<intptr_t>(Numbered(40));
    int number = 0;
    if (!ReadNumber(rest, &number)) number = 0;
    World* w = CurrentWorld;
    if (!w || w->IsLoading() || IsChangingTrack() || GameMode > GAME_LEAVING) return 1;
    int environment = number - 1;
    if (environment < 0) environment = 0;
    if (environment > w->presetCount - 1) environment = w->presetCount > 0 ? w->presetCount - 1 : 0;
    uint8_t packet[36] = {MP_TRACK_CHANGE, uint8_t(w->configuration), uint8_t(w->variant), uint8_t(environment)};
    SafeCopy(reinterpret_cast<char*>(packet + 4), w->trackName, 32);
    SendControlToHost(packet, sizeof packet);
    return 1;
}

void Queue4(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
    const uint8_t m[4] = {a, b, c, d};
    QueueGamePacket(m, 4);
}

void QueueLaps(int lapsByte) {
    const uint8_t m[4] = {MP_RACE_LAPS, 0, uint8_t(lapsByte & 0xFF), uint8_t(lapsByte >> 8)};
    QueueGamePacket(m, 4);
}

intptr_t SettingWord(const char* word, const char* rest, int connection) {
    if (GameMode == GAME_LIVE && connection != 0 && !IsLocalAdmin())
        return reinterpret_cast<intptr_t>(Numbered(45));
    if (!rest[0]) return reinterpret_cast<intptr_t>(Numbered(40));
    int n = 0;
    if (!ReadNumber(rest, &n)) n = 0;
    const bool open = SessionOpen();
    if (std::strcmp(word, "qual") == 0) {
        n = n < 0 ? 0 : n > kQualifyMax ? kQualifyMax : n;
        if (open)
            Queue4(MP_QUALIFY_MINUTES, uint8_t(n), 0, 0);
        else
            QualifyingMinutes = n;
    } else if (std::strcmp(word, "laps") == 0) {
        if (n < 0 || n > kLapsMax) return reinterpret_cast<intptr_t>(Numbered(47));
        int lapsByte = n <= 100 ? n : (n - 100) / 10 + 100;
        if (lapsByte > kLapsByteMax) lapsByte = kLapsByteMax;
        if (open)
            QueueLaps(lapsByte);
        else
            RaceLengthByte = uint8_t(lapsByte);
    } else if (std::strcmp(word, "hours") == 0) {
        if (n < 1 || n > kHoursMax) return reinterpret_cast<intptr_t>(Numbered(47));
        if (open)
            QueueLaps(kLapsByteMax + n);
        else
            RaceLengthByte = uint8_t(kLapsByteMax + n);
    } else {
        n = n < 0 ? 0 : n > kWindMax ? kWindMax : n;
        if (open)
            Queue4(MP_WIND, uint8_t(n), 0, 0);
        else
            WindStrength = n;
    }
    return 1;
}

}  // namespace

intptr_t HostTrackCommand(const char* line, int connection) {
    if (!line || line[0] != '/') return 0;
    char word[16];
    const char* rest = Word(line, word, sizeof word);
    if (std::strcmp(word, "track") == 0) return TrackWord(rest);
    if (std::strcmp(word, "weather") == 0) return WeatherWord(rest);
    if (std::strcmp(word, "qual") == 0 || std::strcmp(word, "laps") == 0 || std::strcmp(word, "hours") == 0 ||
        std::strcmp(word, "wind") == 0)
        return SettingWord(word, rest, connection);
    if (std::strcmp(word, "clear") == 0) {
        if (GameMode > GAME_LEAVING || !CurrentSetup) return reinterpret_cast<intptr_t>(Numbered(50));
        Queue4(MP_GRID_EDIT, 2, 0, 0);
        return 1;
    }
    return 0;
}
