// Version text, time records and the race descriptions of replay headers.
#include "race/raceinfo.h"

#include <cstdio>
#include <cstring>

#include "base/checksum.h"
#include "base/datafile.h"
#include "base/language.h"
#include "base/text.h"
#include "race/session.h"
#include "world/services.h"

void FormatVersionText(char out[VERSION_TEXT_BYTES]) {
    char text[16];
    std::snprintf(text, sizeof text, "%d.%d%c", PROGRAM_VERSION_MAJOR, PROGRAM_VERSION_MINOR,
                  PROGRAM_VERSION_LETTER);
    std::memset(out, 0, VERSION_TEXT_BYTES);
    std::memcpy(out, text, std::strlen(text) < VERSION_TEXT_BYTES ? std::strlen(text) : VERSION_TEXT_BYTES);
}

void MakeTimeRecord(uint32_t t, uint8_t out[4]) {
    const uint32_t minutes = t / 6000;
    out[0] = uint8_t(minutes > 255 ? 255 : minutes);
    out[1] = uint8_t((t % 6000) / 100);
    out[2] = uint8_t(t % 100);
    out[3] = 0;
}

void WriteTimeRecord(DataFile* file, uint32_t t) {
    uint8_t rec[4];
    MakeTimeRecord(t, rec);
    file->WriteBlock(rec, 4);
}

void FillReplaySkinList(uint8_t* out, int entries, const SkinInUse* list, int count) {
    std::memset(out, 0, size_t(entries) * REPLAY_SKIN_BYTES);
    if (!list) return;
    const int n = count < entries ? count : entries;
    for (int i = 0; i < n; ++i) {
        SafeCopy(reinterpret_cast<char*>(out + i * REPLAY_SKIN_BYTES), list[i].name, REPLAY_SKIN_BYTES);
    }
}

void SetSummaryHotLap(SprSummary* s, uint8_t number, uint8_t count, const uint32_t times[4]) {
    std::memset(s->laps, 0, sizeof s->laps);
    s->laps[0] = number;
    s->laps[1] = count;
    for (int i = 0; i < 4 && i < count; ++i) MakeTimeRecord(times[i], s->laps + 2 + 4 * i);
}

void SetSummaryBestLap(SprSummary* s, uint32_t bestLap) {
    std::memset(s->laps, 0, sizeof s->laps);
    if (bestLap) {
        s->laps[1] = 1;
        MakeTimeRecord(bestLap, s->laps + 2);
    }
}

int SummaryHotLap(const SprSummary& s, uint32_t times[4]) {
    for (int i = 0; i < 4; ++i) {
        const uint8_t* r = s.laps + 2 + 4 * i;
        times[i] = i < s.laps[1] ? uint32_t(r[0]) * 6000 + uint32_t(r[1]) * 100 + r[2] : 0;
    }
    return s.laps[0];
}

uint16_t NextReplayRandom(uint16_t* state) {
    *state = uint16_t(5u * *state + 1u);
    return *state;
}

uint32_t SprCheckValue(uint32_t randomValue, const SprSummary& s) {
    uint32_t c = CrcAddWord(0x5652u, randomValue);
    c = CrcAddBytes(c, s.playerName, sizeof s.playerName);
    c = CrcAddBytes(c, s.carName, sizeof s.carName);
    return CrcAddWord(c, s.replayLength);
}

void MakeMprResult(MprResultRecord* out, const RaceResult& r) {
    std::memset(out, 0, sizeof *out);
    char plain[33] = {};
    StripColours(plain, r.name, 32, 0);
    // The two fields together hold the whole name: the first 24 bytes are
    // copied without a terminator of their own, so no character is lost.
    std::memcpy(out->name, plain, sizeof out->name);
    std::memcpy(out->nameTail, plain + 24, sizeof out->nameTail);
    out->nameTail[7] = 0;
    std::memcpy(out->carCode, r.carCode, 4);
    SafeCopy(out->userName, r.userName, sizeof out->userName);
    out->laps = r.laps;
    out->playerFlags = r.playerFlags;
    out->flags = r.flags;
    out->pitStops = r.pitStops;
    out->penaltySeconds = r.penaltySeconds;
    out->totalTimeMs = r.totalTime * 10;
    out->bestLapMs = r.bestLap * 10;
    out->startPosition = r.startPosition;
    out->addedMass = r.addedMass;
    out->intakeRestriction = r.intakeRestriction;
}

const char* CheckReplayFormat(int format, int newest, int oldest, int32_t version, int32_t oldestVersion) {
    if (format > newest) return Tx(TX_3a_vidlater);
    if (format < oldest || version < oldestVersion) return Tx(TX_3a_obsolvid);
    return nullptr;
}

bool OnFirstTrack(const char* trackName) {
    char name[33];
    std::memcpy(name, trackName, 32);
    name[32] = 0;
    return FindTrack(name) == 0;
}

namespace {

const char* InfoFail(ReplayInfo* info, int code, const char* text) {
    info->resultCode = code;
    return text;
}

}  // namespace

const char* ReadSprInfo(const char* path, ReplayInfo* info, bool hotLapRequired) {
    std::memset(info, 0, sizeof *info);
    DataFile f;
    int32_t version = 0;
    // Later file versions are judged by their format byte below.
    const char* err = f.OpenCheckHeader(path, SPR_MAGIC, &version, 255);
    if (err) return InfoFail(info, REPLAY_INFO_NO_FILE, err);
    SprHeader h;
    SprSummary s;
    const bool whole = f.ReadBlock(&h, sizeof h) && f.ReadBlock(&s, sizeof s);
    f.Close();
    if (!whole) return InfoFail(info, REPLAY_INFO_OBSOLETE, Tx(TX_3a_corruptf));
    const int oldest = hotLapRequired ? SPR_FORMAT : SPR_FORMAT_OLDEST;
    if (const char* why = CheckReplayFormat(h.format, SPR_FORMAT, oldest, version, SPR_FILE_OLDEST)) {
        return InfoFail(info, REPLAY_INFO_OBSOLETE, why);
    }
    if (h.format < 13 && !h.hotLap) return InfoFail(info, REPLAY_INFO_OBSOLETE, Tx(TX_3a_obsolvid));
    if (h.format < SPR_FORMAT && !OnFirstTrack(h.trackName)) {
        return InfoFail(info, REPLAY_INFO_OBSOLETE, Tx(TX_3a_obsolvid));
    }
    std::memcpy(info->trackName, h.trackName, 32);
    info->trackName[31] = 0;
    std::memcpy(info->version, h.version, 16);  // version text, track code, car bytes
    info->laps = h.laps;
    info->wind = h.wind;
    info->hotLap = h.hotLap;
    info->configuration = s.configuration;
    info->configurationFlags = s.configurationFlags;
    info->lighting = s.lighting;
    info->playerCount = s.playerCount;
    info->replayLength = s.replayLength;
    return nullptr;
}

const char* ReadMprInfo(const char* path, ReplayInfo* info) {
    std::memset(info, 0, sizeof *info);
    DataFile f;
    int32_t version = 0;
    const char* err = f.OpenCheckHeader(path, MPR_MAGIC, &version, 255);
    if (err) return InfoFail(info, REPLAY_INFO_NO_FILE, err);
    uint8_t head[12];
    MprRaceInfo* ri = new MprRaceInfo;
    const bool whole = f.ReadBlock(head, sizeof head) && f.ReadBlock(ri, 80 - 20);
    f.Close();
    const char* result = nullptr;
    if (!whole) {
        result = InfoFail(info, REPLAY_INFO_OBSOLETE, Tx(TX_3a_corruptf));
    } else if (const char* why =
                   CheckReplayFormat(head[0], MPR_FORMAT, MPR_FORMAT_OLDEST, version, MPR_FILE_VERSION)) {
        result = InfoFail(info, REPLAY_INFO_OBSOLETE, why);
    } else if (head[0] < MPR_FORMAT && !OnFirstTrack(ri->trackName)) {
        result = InfoFail(info, REPLAY_INFO_OBSOLETE, Tx(TX_3a_obsolvid));
    } else {
        std::memcpy(info->trackName, ri->trackName, 32);
        info->trackName[31] = 0;
        std::memcpy(info->version, ri->version, 8);
        std::memcpy(info->trackCode, ri->trackCode, 4);
        std::memcpy(info->extra, &ri->recordingTime, 4);
        info->laps = ri->laps;
        info->wind = ri->wind;
        info->playerCount = ri->playerCount;
        info->configuration = ri->configuration;
        info->configurationFlags = ri->configurationFlags;
        info->lighting = ri->lighting;
        info->resultCount = ri->resultCount;
        info->replayLength = ri->replayLength;
    }
    delete ri;
    return result;
}
