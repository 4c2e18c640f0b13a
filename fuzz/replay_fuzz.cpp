// The replay readers on any bytes. Byte 0 picks the reader (even: a
// single-player replay, odd: a multiplayer replay); the rest is the file.
// The reader never reads past what it holds, and every packet it hands out
// is whole, within its bounds and passes the replay packet check again.
#include <memory>

#include "fuzz_common.h"
#include "race/replayfile.h"
#include "race/services.h"

namespace {

void CheckStep(const ReplayStep& s, bool single, int players) {
    fuzz::Require(s.count >= 0 && s.count <= REPLAY_STEP_PACKETS);
    for (int i = 0; i < s.count; ++i) {
        const ReplayPacket& p = s.packets[i];
        fuzz::Require(p.length >= 1 && p.length <= REPLAY_PACKET_BYTES);
        if (!single) {
            fuzz::Require(p.arg < MPR_CONNECTIONS);
            if (p.kind == MPR_CONTROL) {
                fuzz::Require(CheckReplayPacket(REPLAY_PATH_MPR_CONTROL, p.bytes, p.length, p.arg) == 0);
            }
            if (p.kind == MPR_POSITION) fuzz::Require(p.length == MPR_POSITION_BYTES);
            continue;
        }
        switch (p.kind) {
            case SPR_CONTROLS: {
                fuzz::Require(p.arg < players);
                ControlChange c[CAR_CONTROL_VALUES];
                const int n = SprControlChanges(p, c);
                fuzz::Require(n >= 1 && n * 4 == p.length);
                for (int k = 0; k < n; ++k) fuzz::Require(c[k].index < CAR_CONTROL_VALUES);
                break;
            }
            case SPR_TEXT:
                fuzz::Require(CheckReplayPacket(REPLAY_PATH_SPR_TEXT, p.bytes, p.length, 0) == 0);
                break;
            case SPR_GAME_PACKET:
                fuzz::Require(CheckReplayPacket(REPLAY_PATH_SPR_GAME, p.bytes, p.length, 0) == 0);
                break;
            case SPR_SYNC: fuzz::Require(p.length == 4); break;
            default: fuzz::Require(false);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 64 * 1024) return 0;
    const bool single = (data[0] & 1) == 0;
    fuzz::WriteInput("replay.bin", data + 1, size - 1);
    auto step = std::make_unique<ReplayStep>();
    if (single) {
        auto r = std::make_unique<SprReader>();
        if (r->Open("replay.bin")) {
            fuzz::Require(!r->IsOpen());
            return 0;
        }
        fuzz::Require(r->playerCount <= SPR_MAX_PLAYERS);
        // The stamps of the seeds start at step 1.
        for (uint32_t s = 0; s < 600; ++s) {
            const int res = r->ReadStep(s, step.get());
            CheckStep(*step, true, r->playerCount);
            if (res != REPLAY_STEP_READ) break;
        }
        return 0;
    }
    auto r = std::make_unique<MprReader>();
    if (r->Open("replay.bin")) {
        fuzz::Require(!r->IsOpen() && r->join == nullptr);
        return 0;
    }
    fuzz::Require(r->joinCount >= 1 && r->join[r->joinCount - 1].bytes[0] == 19);
    for (uint32_t t = r->startTime; t < r->startTime + 600; ++t) {
        const int res = r->ReadStep(t, step.get());
        CheckStep(*step, false, 0);
        if (res != REPLAY_STEP_READ) break;
    }
    return 0;
}
