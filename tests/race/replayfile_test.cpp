#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/language.h"
#include "base/version.h"
#include "net/packetcheck.h"
#include "race/raceinfo.h"
#include "race/replayfile.h"
#include "race_fixture.h"
#include "support/testutil.h"

using racefix::Desc;
using racefix::RaceTest;

namespace {

// A text of the chat path: type, its own size, then the text.
std::vector<uint8_t> TextPacket(const char* text) {
    std::vector<uint8_t> p(16, 0);
    p[0] = MP_TEXT;
    p[1] = 16;
    std::memcpy(p.data() + 4, text, std::strlen(text) < 12 ? std::strlen(text) : 11);
    return p;
}

std::vector<uint8_t> Sized(uint8_t type, uint8_t fill) {
    std::vector<uint8_t> p(PacketCheckTable[type].size, fill);
    p[0] = type;
    return p;
}

struct StepLog {
    uint32_t step;
    ReplayPacket packet;
};

// Every packet of a replay, step by step from first to last.
template <typename Reader>
int ReadAll(Reader& r, uint32_t first, uint32_t last, std::vector<StepLog>* log) {
    auto step = std::make_unique<ReplayStep>();
    for (uint32_t s = first; s <= last; ++s) {
        const int res = r.ReadStep(s, step.get());
        if (res == REPLAY_BAD) {
            EXPECT_EQ(step->count, 0);
            return res;
        }
        for (int i = 0; i < step->count; ++i) log->push_back({s, step->packets[i]});
        if (res == REPLAY_ENDED) return res;
    }
    return -1;
}

class SprFileTest : public RaceTest {
protected:
    testutil::TempDir dir;
    std::string path = dir.file("temp_spr.spr");
    SprHeader header{};
    SprRaceBlockHead block{};
    const uint8_t layout[5] = {9, 8, 7, 6, 5};
    const uint32_t start = 65530;  // the low 16 bits wrap during the replay
    const uint32_t end = 65800;

    void SetUp() override {
        for (int i = 0; i < 3; ++i) {
            PlayerSlot* s = race->AddPlayer(Desc(i == 0   ? "Ann"
                                                 : i == 1 ? "Bert"
                                                          : "Cara",
                                                 uint8_t(20 + i), i == 0 ? PLAYER_LOCAL : PLAYER_LOCAL_AI));
            std::snprintf(s->carInfo.carName, sizeof s->carInfo.carName, "CAR%d", i);
            uint8_t* b = reinterpret_cast<uint8_t*>(&s->carInfo.setup);
            for (size_t k = 0; k < sizeof s->carInfo.setup; ++k) b[k] = uint8_t(k * 7 + i);
        }
        header.format = SPR_FORMAT;
        header.maxCars = 12;
        header.startSeconds = 5;
        header.laps = 3;
        header.wind = 2;
        header.hotLap = 1;
        FormatVersionText(header.version);
        std::memcpy(header.trackCode, "KR2R", 4);
        header.carBytes[0] = 45;
        header.carBytes[1] = 17;
        std::snprintf(header.trackName, sizeof header.trackName, "Kestrel Ring");
        for (size_t k = 0; k < sizeof block.skins; ++k) block.skins[k] = uint8_t(k % 251);
        block.randomSeed = 0xA1B2C3D4u;
    }

    SprSummary Summary() const {
        SprSummary s{};
        std::snprintf(s.playerName, sizeof s.playerName, "Ann");
        std::snprintf(s.carName, sizeof s.carName, "CAR0");
        s.configuration = 2;
        s.configurationFlags = 1;
        s.lighting = 3;
        s.playerFlags = 0x0204;
        const uint32_t times[4] = {2512, 4130, 6543, 0};
        SetSummaryHotLap(&s, 4, 3, times);
        s.hostRuleFlags = 0x11;
        std::snprintf(s.userName, sizeof s.userName, "ann_user");
        return s;
    }

    // A replay of 3 players: controls, texts, game packets and check values.
    void Record() {
        SprRecorder rec;
        ASSERT_TRUE(rec.Begin(path.c_str(), header, block, race.get(), layout, sizeof layout, start));
        const ControlChange c1[3] = {{0, 32768 + 900}, {5, 65535}, {17, 1}};
        rec.WriteControls(start + 1, 1, c1, 3);
        rec.WriteText(start + 1, TextPacket("hello").data(), 16);
        const ControlChange c2[1] = {{2, 123}};
        rec.WriteControls(65536, 2, c2, 1);  // step 0 of the low 16 bits
        rec.WriteSync(65536, 0xDEADBEEFu);
        const auto pits = Sized(MP_PITS, 3);
        rec.WriteGamePacket(65540, pits.data(), int(pits.size()));
        rec.WriteSync(65792, 0x01020304u);
        uint16_t random = 77;
        ASSERT_TRUE(rec.End(end, Summary(), &random, race.get()));
    }
};

TEST(RaceInfo, VersionTextAndTimeRecord) {
    char v[VERSION_TEXT_BYTES];
    FormatVersionText(v);
    EXPECT_STREQ(v, ProgramVersionText);
    uint8_t r[4];
    MakeTimeRecord(6543, r);
    EXPECT_EQ(r[0], 1);
    EXPECT_EQ(r[1], 5);
    EXPECT_EQ(r[2], 43);
    EXPECT_EQ(r[3], 0);
    uint16_t x = 65535;
    EXPECT_EQ(NextReplayRandom(&x), 65532);  // 5 x 65535 + 1 mod 65536
}

TEST_F(SprFileTest, OnlyChangedControlsAreRecorded) {
    PlayerSlot& slot = race->players[0];
    slot.ResetForStart();
    uint16_t now[CAR_CONTROL_VALUES] = {};
    now[0] = 32768;  // steering centred and the fifteenth value 255, as at the start
    now[14] = 255;
    ControlChange c[CAR_CONTROL_VALUES];
    EXPECT_EQ(DiffRecordedControls(now, slot.recordedControls, c), 0);
    now[0] = 30000;
    now[17] = 7;
    ASSERT_EQ(DiffRecordedControls(now, slot.recordedControls, c), 2);
    EXPECT_EQ(c[0].index, 0);
    EXPECT_EQ(c[0].value, 30000);
    EXPECT_EQ(c[1].index, 17);
    EXPECT_EQ(c[1].value, 7);
    EXPECT_EQ(DiffRecordedControls(now, slot.recordedControls, c), 0);  // taken in
    EXPECT_TRUE(IsReplaySyncStep(512));
    EXPECT_FALSE(IsReplaySyncStep(513));
}

TEST_F(SprFileTest, WrittenReplayReadsBackEveryValue) {
    Record();
    SprReader r;
    ASSERT_EQ(r.Open(path.c_str()), nullptr);
    EXPECT_EQ(r.version, SPR_FILE_VERSION);
    EXPECT_EQ(std::memcmp(&r.header, &header, sizeof header), 0);
    SprSummary want = Summary();
    want.replayLength = end - start;
    want.playerCount = 3;
    EXPECT_EQ(std::memcmp(&r.summary, &want, sizeof want), 0);
    uint32_t times[4];
    EXPECT_EQ(SummaryHotLap(r.summary, times), 4);
    EXPECT_EQ(times[2], 6543u);
    EXPECT_EQ(times[3], 0u);
    EXPECT_EQ(r.block.randomValue, 5u * 77 + 1);
    EXPECT_EQ(r.block.checkValue, SprCheckValue(r.block.randomValue, r.summary));
    EXPECT_EQ(std::memcmp(r.block.skins, block.skins, sizeof block.skins), 0);
    EXPECT_EQ(r.block.randomSeed, 0xA1B2C3D4u);
    ASSERT_EQ(r.layoutBytes, sizeof layout);
    EXPECT_EQ(std::memcmp(r.layout, layout, sizeof layout), 0);

    // The setups were enciphered at the end and decipher to the originals.
    std::vector<PlayerSlot> slots(3);
    for (auto& s : slots) std::memset(&s, 0, sizeof s);
    ASSERT_TRUE(r.ReadPlayers(slots.data()));
    for (int i = 0; i < 3; ++i) {
        EXPECT_STREQ(slots[i].desc.name, race->players[i].desc.name);
        EXPECT_EQ(slots[i].desc.playerId, 20 + i);
        EXPECT_STREQ(slots[i].carInfo.carName, race->players[i].carInfo.carName);
        EXPECT_EQ(std::memcmp(&slots[i].carInfo.setup, &race->players[i].carInfo.setup, sizeof(CarSetup)), 0)
            << i;
    }

    std::vector<StepLog> log;
    ASSERT_EQ(ReadAll(r, start, end, &log), REPLAY_ENDED);
    ASSERT_EQ(log.size(), 6u);
    EXPECT_EQ(log[0].step, start + 1);
    EXPECT_EQ(log[0].packet.kind, SPR_CONTROLS);
    EXPECT_EQ(log[0].packet.arg, 1);
    ControlChange c[CAR_CONTROL_VALUES];
    ASSERT_EQ(SprControlChanges(log[0].packet, c), 3);
    EXPECT_EQ(c[0].value, 32768 + 900);
    EXPECT_EQ(c[1].index, 5);
    EXPECT_EQ(c[1].value, 65535);
    EXPECT_EQ(c[2].index, 17);
    EXPECT_EQ(log[1].packet.kind, SPR_TEXT);
    EXPECT_EQ(std::memcmp(log[1].packet.bytes, TextPacket("hello").data(), 16), 0);
    EXPECT_EQ(log[2].step, 65536u);  // matched by the low 16 bits
    EXPECT_EQ(log[2].packet.arg, 2);
    EXPECT_EQ(log[3].packet.kind, SPR_SYNC);
    EXPECT_EQ(SprSyncValue(log[3].packet), 0xDEADBEEFu);
    EXPECT_EQ(log[4].step, 65540u);
    EXPECT_EQ(log[4].packet.kind, SPR_GAME_PACKET);
    EXPECT_EQ(log[4].packet.length, PacketCheckTable[MP_PITS].size);
    EXPECT_EQ(log[5].step, 65792u);
    EXPECT_EQ(SprSyncValue(log[5].packet), 0x01020304u);

    // Rewound, the same first packet comes again.
    r.Rewind();
    std::vector<StepLog> again;
    ASSERT_EQ(ReadAll(r, start, end, &again), REPLAY_ENDED);
    ASSERT_EQ(again.size(), log.size());

    ReplayInfo info;
    ASSERT_EQ(ReadSprInfo(path.c_str(), &info, true), nullptr);
    EXPECT_STREQ(info.trackName, "Kestrel Ring");
    EXPECT_EQ(std::memcmp(info.trackCode, "KR2R", 4), 0);
    EXPECT_EQ(info.extra[0], 45);
    EXPECT_EQ(info.configuration, 2);
    EXPECT_EQ(info.lighting, 3);
    EXPECT_EQ(info.playerCount, 3);
    EXPECT_EQ(info.hotLap, 1);
    EXPECT_EQ(info.replayLength, end - start);
}

TEST_F(SprFileTest, CorruptedReplaysAreRefusedCleanly) {
    Record();
    const std::vector<uint8_t> good = testutil::ReadBytes(path);
    const uint32_t firstPacket = SPR_RECORDS_OFFSET + 3 * PLAYER_RECORD_BYTES + 4 + sizeof layout;
    // Offsets of the stream packets: controls (16), text (20), controls (8),
    // sync (8), game packet, sync, end.
    const uint32_t text = firstPacket + 16, controls2 = text + 20, game = controls2 + 16;
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
        bool opens;
        LangId text;
    };
    const Case cases[] = {
        {"cut in the header", [](auto& b) { b.resize(40); }, false, TX_3h_unexpend},
        {"cut in the records", [](auto& b) { b.resize(SPR_RECORDS_OFFSET + 300); }, false, TX_3h_unexpend},
        {"later format", [](auto& b) { b[8] = 20; }, false, TX_3a_vidlater},
        {"obsolete format", [](auto& b) { b[8] = 11; }, false, TX_3a_obsolvid},
        {"41 players", [](auto& b) { b[131] = 41; }, false, TX_3a_filenohc},
        {"layout longer than the file", [=](auto& b) { b[firstPacket - 5 - 3] = 0x7F; }, false,
         TX_3a_corruptf},
        {"cut inside a packet", [=](auto& b) { b.resize(text + 10); }, true, TX_3h_unexpend},
        {"no end packet", [](auto& b) { b.resize(b.size() - 4); }, true, TX_3h_unexpend},
        {"controls of a slot beyond the players", [=](auto& b) { b[firstPacket + 3] = 3; }, true,
         TX_3a_corruptf},
        {"control index 18", [=](auto& b) { b[firstPacket + 4 + 4 + 1] = 18; }, true, TX_3u_rplrefus},
        {"control count 19", [=](auto& b) { b[firstPacket + 4] = 19; }, true, TX_3a_corruptf},
        {"text that changes the track", [=](auto& b) { b[text + 4] = MP_TRACK_CHANGE; }, true,
         TX_3u_rplrefus},
        {"text of a wrong own size", [=](auto& b) { b[text + 5] = 12; }, true, TX_3u_rplrefus},
        {"game packet of a wrong size", [=](auto& b) { b[game + 3] = 3; }, true, TX_3u_rplrefus},
        {"game packet of an unknown type", [=](auto& b) { b[game + 4] = 200; }, true, TX_3u_rplrefus},
        {"sync with an argument", [=](auto& b) { b[controls2 + 8 + 3] = 1; }, true, TX_3a_corruptf},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = good;
        c.damage(bytes);
        ASSERT_TRUE(testutil::WriteBytes(path, bytes));
        SprReader r;
        const char* err = r.Open(path.c_str());
        if (!c.opens) {
            ASSERT_NE(err, nullptr);
            EXPECT_STREQ(err, Tx(c.text));
            EXPECT_FALSE(r.IsOpen());
            continue;
        }
        ASSERT_EQ(err, nullptr);
        std::vector<StepLog> log;
        EXPECT_EQ(ReadAll(r, start, end, &log), REPLAY_BAD);
        EXPECT_STREQ(r.error(), Tx(c.text));
    }
}

TEST_F(SprFileTest, UnknownPacketTypeIsSkippedWithANotice) {
    Record();
    std::vector<uint8_t> bytes = testutil::ReadBytes(path);
    const uint32_t firstPacket = SPR_RECORDS_OFFSET + 3 * PLAYER_RECORD_BYTES + 4 + sizeof layout;
    // A bare 4-byte head of type 253 before the stream.
    const uint8_t head[4] = {uint8_t((start + 1) & 0xFF), uint8_t(((start + 1) >> 8) & 0xFF), 253, 0};
    bytes.insert(bytes.begin() + firstPacket, head, head + 4);
    ASSERT_TRUE(testutil::WriteBytes(path, bytes));
    SprReader r;
    ASSERT_EQ(r.Open(path.c_str()), nullptr);
    std::vector<StepLog> log;
    EXPECT_EQ(ReadAll(r, start, end, &log), REPLAY_ENDED);
    EXPECT_EQ(log.size(), 6u);
    EXPECT_STREQ(r.noticeText, Tx(TX_3u_unksprpt));
}

// ---- Multiplayer replays -------------------------------------------------------------

class MprFileTest : public RaceTest {
protected:
    testutil::TempDir dir;
    std::string path = dir.file("temp_mpr.mpr");
    MprHeader header{MPR_FORMAT, 1, 16, 12, 0x0000F00Fu, 0x42u};
    std::unique_ptr<MprRaceInfo> info{new MprRaceInfo{}};
    uint8_t position[MPR_POSITION_BYTES];

    void SetUp() override {
        info->laps = 3;
        info->wind = 1;
        info->playerCount = 8;
        FormatVersionText(info->version);
        std::memcpy(info->trackCode, "KR1 ", 4);
        info->recordingTime = 1798416000u;
        std::snprintf(info->trackName, sizeof info->trackName, "Kestrel Ring");
        info->configuration = 1;
        info->lighting = 2;
        for (int i = 0; i < MPR_POSITION_BYTES; ++i) position[i] = uint8_t(i * 3 + 1);
    }

    std::vector<uint8_t> MessageList() const {
        std::vector<uint8_t> list;
        for (uint8_t type : {uint8_t(MP_PITS), uint8_t(MP_RACE_ACTION)}) {
            const auto m = Sized(type, uint8_t(type + 1));
            list.push_back(uint8_t(m.size()));
            list.insert(list.end(), m.begin(), m.end());
        }
        return list;
    }

    void Record(int results) {
        MprRecorder rec;
        ASSERT_TRUE(rec.Begin(path.c_str(), header, *info));
        const auto wear = Sized(MP_CAR_WEAR, 5);
        rec.WriteJoinPacket(wear.data(), int(wear.size()));
        const auto state = Sized(MP_SESSION_STATE, 6);
        rec.WriteJoinPacket(state.data(), int(state.size()));
        rec.StartStream(1000);
        const auto list = MessageList();
        EXPECT_TRUE(rec.WriteMessageList(1001, 2, list.data(), int(list.size())));
        const auto text = TextPacket("gg");
        EXPECT_TRUE(rec.WriteControl(1001, 0, text.data(), int(text.size())));
        EXPECT_TRUE(rec.WritePosition(1003, 3, position));
        EXPECT_FALSE(rec.WritePosition(1002, 3, position));  // too late: dropped
        MprRaceInfo done = *info;
        done.resultCount = uint8_t(results);
        for (int i = 0; i < results; ++i) {
            RaceResult r{};
            std::snprintf(r.name, sizeof r.name, "^1Driver %d with a long name", i);
            std::memcpy(r.carCode, "XFG", 4);
            r.totalTime = 30000 + uint32_t(i) * 150;
            r.bestLap = 6543;
            r.laps = 3;
            r.startPosition = uint8_t(i + 1);
            MakeMprResult(&done.results[i], r);
        }
        for (int k = 0; k < 40; ++k) done.skins[k] = uint8_t('a' + k % 26);
        ASSERT_TRUE(rec.End(1010, done));
    }
};

TEST_F(MprFileTest, WrittenReplayReadsBackEveryValue) {
    Record(3);
    const std::vector<uint8_t> bytes = testutil::ReadBytes(path);
    // Result records at 80, 160 and 240, zeros up to 3279.
    for (uint32_t at = 80 + 3 * 80; at < 3280; ++at) ASSERT_EQ(bytes[at], 0) << at;
    MprResultRecord first;
    std::memcpy(&first, bytes.data() + 80, sizeof first);
    // Colour codes removed; the two fields together hold the whole name.
    EXPECT_EQ(std::string(first.name, 24) + first.nameTail, "Driver 0 with a long name");
    EXPECT_EQ(first.totalTimeMs, 300000u);
    EXPECT_EQ(first.bestLapMs, 65430u);
    MprResultRecord third;
    std::memcpy(&third, bytes.data() + 240, sizeof third);
    EXPECT_EQ(third.startPosition, 3);

    MprReader r;
    ASSERT_EQ(r.Open(path.c_str()), nullptr);
    EXPECT_EQ(std::memcmp(&r.header, &header, sizeof header), 0);
    EXPECT_STREQ(r.info->trackName, "Kestrel Ring");
    EXPECT_EQ(r.info->recordingTime, 1798416000u);
    EXPECT_EQ(r.info->resultCount, 3);
    EXPECT_EQ(r.info->replayLength, 10u);
    EXPECT_EQ(r.info->skins[39], uint8_t('a' + 13));
    ASSERT_EQ(r.joinCount, 2);
    EXPECT_EQ(r.join[0].length, PacketCheckTable[MP_CAR_WEAR].size);
    EXPECT_EQ(r.join[1].bytes[0], MP_SESSION_STATE);
    EXPECT_EQ(r.startTime, 1000u);

    std::vector<StepLog> log;
    ASSERT_EQ(ReadAll(r, 1000, 1020, &log), REPLAY_ENDED);
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].step, 1001u);
    EXPECT_EQ(log[0].packet.kind, MPR_MESSAGE_LIST);
    EXPECT_EQ(log[0].packet.arg, 2);
    const auto list = MessageList();
    ASSERT_EQ(log[0].packet.length, list.size());
    EXPECT_EQ(std::memcmp(log[0].packet.bytes, list.data(), list.size()), 0);
    EXPECT_EQ(log[1].packet.kind, MPR_CONTROL);
    EXPECT_EQ(log[1].packet.bytes[0], MP_TEXT);
    EXPECT_EQ(log[2].step, 1003u);
    EXPECT_EQ(log[2].packet.arg, 3);
    EXPECT_EQ(std::memcmp(log[2].packet.bytes, position, sizeof position), 0);

    ReplayInfo ri;
    ASSERT_EQ(ReadMprInfo(path.c_str(), &ri), nullptr);
    EXPECT_EQ(ri.resultCount, 3);
    EXPECT_EQ(ri.playerCount, 8);
    EXPECT_EQ(ri.replayLength, 10u);
}

TEST_F(MprFileTest, CorruptedReplaysAreRefusedCleanly) {
    Record(0);
    const std::vector<uint8_t> good = testutil::ReadBytes(path);
    const uint32_t joinAt = 4880;
    const uint32_t stream = joinAt + 1 + 56 + 1 + 72 + 4;
    const uint32_t control = stream + 4 + 2 + 10;
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
        bool opens;
        LangId text;
    };
    const Case cases[] = {
        {"later format", [](auto& b) { b[8] = 21; }, false, TX_3a_vidlater},
        {"result count 41", [](auto& b) { b[75] = 41; }, false, TX_3a_filenohc},
        {"join packet of 3 bytes", [=](auto& b) { b[joinAt] = 3; }, false, TX_3a_corruptf},
        {"join packet of a wrong size", [=](auto& b) { b[joinAt + 1] = MP_PITS; }, false, TX_3u_rplrefus},
        {"join state without the session state", [=](auto& b) { b.resize(joinAt + 1 + 56 + 30); }, false,
         TX_3h_unexpend},
        {"message overrunning its list", [=](auto& b) { b[stream + 6] = 9; }, true, TX_3u_rplrefus},
        {"message of a wrong size", [=](auto& b) { b[stream + 6] = 3; }, true, TX_3u_rplrefus},
        {"list length 0", [=](auto& b) { b[stream + 4] = 0; }, true, TX_3a_corruptf},
        {"connection 48", [=](auto& b) { b[stream + 3] = 48; }, true, TX_3a_corruptf},
        {"control packet a replay may not play", [=](auto& b) { b[control + 6] = MP_SKIN_OFFER; }, true,
         TX_3u_rplrefus},
        {"unknown kind", [=](auto& b) { b[control + 2] = 240; }, true, TX_3u_unkmprpk},
        {"cut inside the position", [](auto& b) { b.resize(b.size() - 4 - 30); }, true, TX_3h_unexpend},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = good;
        c.damage(bytes);
        ASSERT_TRUE(testutil::WriteBytes(path, bytes));
        MprReader r;
        const char* err = r.Open(path.c_str());
        if (!c.opens) {
            ASSERT_NE(err, nullptr);
            EXPECT_STREQ(err, Tx(c.text));
            EXPECT_FALSE(r.IsOpen());
            EXPECT_EQ(r.join, nullptr);
            continue;
        }
        ASSERT_EQ(err, nullptr);
        std::vector<StepLog> log;
        EXPECT_EQ(ReadAll(r, 1000, 1020, &log), REPLAY_BAD);
        EXPECT_STREQ(r.error(), Tx(c.text));
    }
}

// ---- Names and saving ----------------------------------------------------------------

TEST(ReplayNames, AutomaticNames) {
    char out[128];
    MakeSprBaseName(out, sizeof out, "^1Ann ^7Lee", "KR2R", "VGT", 6507, "WINNER");
    EXPECT_STREQ(out, "Ann Lee_KR2R_VGT_10507");
    MakeSprBaseName(out, sizeof out, "A name of more than twenty-four letters", "KR2R", "", 0, "3rd");
    EXPECT_STREQ(out, "A name of more than twen_KR2R_3rd");
    MakeSprBaseName(out, sizeof out, "", "KR1", nullptr, 0, nullptr);
    EXPECT_STREQ(out, "KR1");
    struct {
        int state, qual, laps, hours;
        const char* want;
    } mpr[] = {
        {1, 0, 3, 0, "KR1_race_3L_8R_5F"},
        {1, 0, 0, 2, "KR1_race_2H_8R_5F"},
        {2, 12, 0, 0, "KR1_qual_12M_8R_5Q"},
        {0, 0, 0, 0, "KR1_8R"},
    };
    for (auto c : mpr) {
        MakeMprBaseName(out, sizeof out, "KR1", c.state, c.qual, c.laps, c.hours, 8, 5);
        EXPECT_STREQ(out, c.want);
    }
}

TEST(ReplayNames, SavingKeepsEarlierReplaysAndRefusesLongNames) {
    testutil::TempDir dir;
    const std::string temp = dir.file("temp_spr.spr");
    char saved[REPLAY_NAME_MAX + 1];
    for (const char* want : {"lap_1", "lap_1_2", "lap_1_3"}) {
        ASSERT_TRUE(testutil::WriteText(temp, want));
        ASSERT_EQ(SaveReplayAs(temp.c_str(), dir.path().c_str(), "lap_1", ".spr", false, saved), nullptr);
        EXPECT_STREQ(saved, want);
        EXPECT_EQ(testutil::ReadText(dir.file(std::string(want) + ".spr")), want);
    }
    // With overwrite the first name is taken again.
    ASSERT_TRUE(testutil::WriteText(temp, "new"));
    ASSERT_EQ(SaveReplayAs(temp.c_str(), dir.path().c_str(), "lap_1", ".spr", true, saved), nullptr);
    EXPECT_EQ(testutil::ReadText(dir.file("lap_1.spr")), "new");
    EXPECT_EQ(testutil::ReadText(dir.file("lap_1_2.spr")), "lap_1_2");
    // File-name characters are replaced, not followed.
    ASSERT_TRUE(testutil::WriteText(temp, "x"));
    ASSERT_EQ(SaveReplayAs(temp.c_str(), dir.path().c_str(), "../up", ".spr", false, saved), nullptr);
    EXPECT_STREQ(saved, ".._up");
    ASSERT_TRUE(testutil::WriteText(temp, "x"));
    EXPECT_STREQ(
        SaveReplayAs(temp.c_str(), dir.path().c_str(), std::string(65, 'n').c_str(), ".spr", false, saved),
        Tx(TX_3a_namelong));
    ASSERT_EQ(
        SaveReplayAs(temp.c_str(), dir.path().c_str(), std::string(64, 'n').c_str(), ".spr", false, saved),
        nullptr);
    EXPECT_STREQ(SaveReplayAs(temp.c_str(), dir.path().c_str(), "gone", ".spr", false, saved),
                 Tx(TX_3a_notfound));
}

// ---- Multiplayer recording stashes ---------------------------------------------------

TEST_F(MprFileTest, StashWritesOneTimeAtATimeAndMakesRoomWhenFull) {
    MprRecorder rec;
    ASSERT_TRUE(rec.Begin(path.c_str(), header, *info));
    const auto state = Sized(MP_SESSION_STATE, 6);
    rec.WriteJoinPacket(state.data(), int(state.size()));
    rec.StartStream(1000);
    auto stash = std::make_unique<MprStash>();
    stash->Reset(&rec, 1000);
    stash->StashPosPacket(1001, 4, position);  // not active yet: ignored
    EXPECT_EQ(stash->positionCount, 0);
    auto list = [](int i) {
        std::vector<uint8_t> l{4, MP_PITS, uint8_t(i), uint8_t(i >> 8), 0};
        return l;
    };
    int n = 0;
    for (uint32_t t = 1000; t <= 1002; ++t) {
        for (int k = 0; k < 32; ++k, ++n) stash->StashMessageList(t, 1, list(n).data(), 5);
    }
    EXPECT_EQ(stash->lastNotice, nullptr);
    EXPECT_EQ(stash->gameCount, MPR_GAME_STASH);
    // The 97th entry writes out the earliest time first.
    stash->StashMessageList(1003, 1, list(n++).data(), 5);
    EXPECT_STREQ(stash->lastNotice, "Warning : GamePStash is full");
    EXPECT_EQ(stash->lastWritten, 1000);
    EXPECT_EQ(stash->gameCount, 65);
    stash->StashPosPacket(1000, 4, position);
    EXPECT_STREQ(stash->lastNotice, "Pos packet too late for MPR");
    EXPECT_EQ(stash->positionCount, 0);
    stash->StashPosPacket(1002, 4, position);
    const auto text = TextPacket("late");
    stash->StashGamePacket(1002, 0, text.data(), int(text.size()));
    stash->FlushAll();
    EXPECT_EQ(stash->gameCount + stash->positionCount, 0);
    ASSERT_TRUE(rec.End(1003, *info));

    MprReader r;
    ASSERT_EQ(r.Open(path.c_str()), nullptr);
    std::vector<StepLog> log;
    ASSERT_EQ(ReadAll(r, 1000, 1010, &log), REPLAY_ENDED);
    ASSERT_EQ(log.size(), 99u);
    for (int i = 0; i < 96; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(log[i].step, 1000u + uint32_t(i / 32));
        EXPECT_EQ(log[i].packet.kind, MPR_MESSAGE_LIST);
        EXPECT_EQ(log[i].packet.bytes[2], uint8_t(i));  // in the order stashed
    }
    EXPECT_EQ(log[96].packet.kind, MPR_CONTROL);  // the game packets of a time, then its positions
    EXPECT_EQ(log[97].packet.kind, MPR_POSITION);
    EXPECT_EQ(log[97].step, 1002u);
    EXPECT_EQ(log[98].step, 1003u);
}

TEST(MprStashTest, PositionOverflowIsShownOnceUntilSpaceIsBack) {
    auto stash = std::make_unique<MprStash>();
    stash->Reset(nullptr, 500);
    const uint8_t list[5] = {4, MP_PITS, 0, 0, 0};
    stash->StashMessageList(500, 0, list, 5);
    uint8_t pos[MPR_POSITION_BYTES] = {};
    for (int i = 0; i < MPR_POSITION_STASH; ++i) stash->StashPosPacket(510, uint8_t(i % 40), pos);
    EXPECT_EQ(stash->lastNotice, nullptr);
    stash->StashPosPacket(510, 1, pos);
    EXPECT_STREQ(stash->lastNotice, "MP Replay : Out of stash space");
    stash->lastNotice = nullptr;
    stash->StashPosPacket(510, 2, pos);
    EXPECT_EQ(stash->lastNotice, nullptr);  // once only
    EXPECT_EQ(stash->positionCount, MPR_POSITION_STASH);
    stash->FlushAll();
    EXPECT_EQ(stash->positionCount, 0);
    stash->StashPosPacket(511, 1, pos);
    EXPECT_STREQ(stash->lastNotice, "MP Replay : Stash space recovered");
    EXPECT_FALSE(stash->outOfSpace);
}

}  // namespace
