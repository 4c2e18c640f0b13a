// The race as Dexlink reports it and the Motrace and Dialcast datagrams,
// from a race on the default track in the game view of this test process:
// the records' sizes by the number of cars, and the telemetry against the
// car it describes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "car/car.h"
#include "dexlink_fixture.h"
#include "net/flow.h"
#include "race/car_access.h"
#include "race/racecontrol.h"
#include "race/services.h"
#include "race/view_race_fixture.h"
#include "remote/telemetry.h"

namespace {

using dlc::Packet;

class DexlinkRace : public viewfix::ViewRace, public dlfix::Link {
protected:
    void SetUp() override {
        viewfix::ViewRace::SetUp();
        ASSERT_TRUE(Open());
    }
    void TearDown() override {
        Options.motraceMode = Options.dialcastMode = 0;
        Options.motraceId = Options.dialcastId = 0;
        Shut();
        viewfix::ViewRace::TearDown();
    }
    // A race of computer drivers only.
    GameView* StartDrivers(int count) {
        if (CurrentGameView) {
            GameView::RequestLeave();
            CurrentGameView->Frame();
        }
        std::vector<std::string> names;
        for (int i = 0; i < count; ++i) names.push_back("AI " + std::to_string(i + 1));
        switch (count) {
            case 1: return StartView({{names[0].c_str(), PLAYER_LOCAL_AI}});
            case 2: return StartView({{names[0].c_str(), PLAYER_LOCAL_AI}, {names[1].c_str(), PLAYER_LOCAL_AI}});
            case 3:
                return StartView({{names[0].c_str(), PLAYER_LOCAL_AI},
                                  {names[1].c_str(), PLAYER_LOCAL_AI},
                                  {names[2].c_str(), PLAYER_LOCAL_AI}});
            default:
                return StartView({{"AI 1", PLAYER_LOCAL_AI}, {"AI 2", PLAYER_LOCAL_AI}, {"AI 3", PLAYER_LOCAL_AI},
                                  {"AI 4", PLAYER_LOCAL_AI}, {"AI 5", PLAYER_LOCAL_AI}, {"AI 6", PLAYER_LOCAL_AI},
                                  {"AI 7", PLAYER_LOCAL_AI}, {"AI 8", PLAYER_LOCAL_AI}, {"AI 9", PLAYER_LOCAL_AI}});
        }
    }
    // A frame of the view after ms, and one of the server.
    void Both(int32_t ms) {
        viewfix::ViewRace::Frame(ms);
        dlfix::Link::Frame();
    }
    using dlfix::Link::Frame;
};

TEST_F(DexlinkRace, ARaceStartReportsItsPlayersAndPathReportsAreSizedByTheField) {
    dlc::Client c;
    ASSERT_GE(Connect(c), 0);
    struct Case {
        int players, nlpBytes;
    };
    for (const Case k : {Case{2, 16}, Case{3, 24}, Case{9, 60}}) {
        SCOPED_TRACE(k.players);
        c.inbox.clear();
        ASSERT_NE(StartDrivers(k.players), nullptr);
        Packet rst;
        ASSERT_TRUE(ExpectType(c, dlc::DLP_RST, &rst));
        EXPECT_EQ(rst.U8(6), k.players);
        EXPECT_EQ(rst.U16(18), uint16_t(track->world->currentPath->mainCount));
        int npl = 0;
        for (const Packet& p : c.inbox) npl += p.Type() == dlc::DLP_NPL;
        EXPECT_EQ(npl, k.players);
        Packet npl1;
        ASSERT_TRUE(c.WaitFor([](const Packet& p) { return p.Type() == dlc::DLP_NPL; }, 0, &npl1));
        EXPECT_EQ(npl1.Size(), 76);
        EXPECT_EQ(npl1.U8(5) & 0x02, 0x02) << "a computer driver";
        EXPECT_EQ(npl1.Text(40, 4), CarCode(0));
        ASSERT_TRUE(c.SendRaw(dlc::TinyPacket(dlc::TINY_NLP, 9)));
        Packet nlp;
        ASSERT_TRUE(ExpectType(c, dlc::DLP_NLP, &nlp));
        EXPECT_EQ(nlp.Size(), k.nlpBytes);
        EXPECT_EQ(nlp.U8(3), k.players);
        EXPECT_EQ(nlp.U16(6), 1) << "on the first lap";
    }
    // Nine cars: a packet of eight and one of one, the first and the last
    // marked.
    ASSERT_TRUE(c.SendRaw(dlc::TinyPacket(dlc::TINY_MCI, 10)));
    Packet a, b;
    ASSERT_TRUE(ExpectType(c, dlc::DLP_MCI, &a));
    ASSERT_TRUE(ExpectType(c, dlc::DLP_MCI, &b));
    EXPECT_EQ(a.Size(), 228);
    EXPECT_EQ(a.U8(3), 8);
    EXPECT_EQ(b.Size(), 32);
    EXPECT_EQ(b.U8(3), 1);
    EXPECT_EQ(a.U8(4 + 6) & 0xC0, 0x40);
    EXPECT_EQ(a.U8(4 + 28 * 7 + 6) & 0xC0, 0);
    EXPECT_EQ(b.U8(4 + 6) & 0xC0, 0x80);
    const Car* ninth = race->players[8].car;
    EXPECT_EQ(b.I32(4 + 8), ninth->referencePosition.x);
    EXPECT_EQ(b.I32(4 + 12), ninth->referencePosition.y);
    EXPECT_EQ(b.U8(4 + 4), race->players[8].desc.playerId);
}

// The race control's penalty packets as the race plays them: every change
// is reported, a drive-through or stop-go cleared when it was due is also
// reported served with its reason; a layout cleared and a layout loaded are
// reported too.
TEST_F(DexlinkRace, PenaltiesTheirServingAndLayoutsClearedAndLoadedAreReported) {
    dlc::Client c;
    ASSERT_GE(Connect(c), 0);
    ASSERT_NE(StartDrivers(2), nullptr);
    // Penalties count once the lights are out.
    for (int f = 0; f < 200 && race->stepCounter < uint32_t(race->startSeconds) * 100 + 10; ++f) Both(100);
    const uint8_t id = race->players[1].desc.playerId;
    struct Case {
        uint8_t penalty, reason;  // the packet's
        uint8_t old;              // reported as before
        int served;               // -1: not reported served, else the penalty served
        uint8_t servedReason;
    };
    const Case cases[] = {
        {PENALTY_DRIVE_THROUGH_NOW, PENALTY_REASON_SPEEDING, 0, -1, 0},
        {0, 0, PENALTY_DRIVE_THROUGH_NOW, PENALTY_DRIVE_THROUGH_NOW, PENALTY_REASON_SPEEDING},
        {PENALTY_STOP_GO_NOW, PENALTY_REASON_FALSE_START, 0, -1, 0},
        {0, 0, PENALTY_STOP_GO_NOW, PENALTY_STOP_GO_NOW, PENALTY_REASON_FALSE_START},
        {PENALTY_STOP_GO, PENALTY_REASON_ADMIN, 0, -1, 0},
        {0, 0, PENALTY_STOP_GO, -1, 0},  // cleared before it was due: not served
        {PENALTY_DRIVE_THROUGH_NOW, PENALTY_REASON_WRONG_WAY, 0, -1, 0},
        {0, PENALTY_REASON_ADMIN, PENALTY_DRIVE_THROUGH_NOW, -1, 0},  // an admin's clear
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(int(&k - cases));
        c.inbox.clear();
        const uint8_t packet[4] = {66, id, k.penalty, k.reason};
        QueueGamePacket(packet, 4);
        Packet pen;
        for (int f = 0; f < 50 && !c.WaitFor([](const Packet& p) { return p.Type() == 30; }, 2, &pen); ++f) Both(10);
        ASSERT_EQ(pen.Type(), 30) << "DL_PENALTY";
        EXPECT_EQ(pen.U8(3), id);
        EXPECT_EQ(pen.U8(4), k.old);
        EXPECT_EQ(pen.U8(5), k.penalty);
        EXPECT_EQ(pen.U8(6), k.reason);
        Packet served;
        const bool got = c.WaitFor([](const Packet& p) { return p.Type() == 31; }, 20, &served);
        EXPECT_EQ(got, k.served >= 0);
        if (got) {
            EXPECT_EQ(served.Size(), 8);
            EXPECT_EQ(served.U8(3), id);
            EXPECT_EQ(served.U8(4), k.served);
            EXPECT_EQ(served.U8(5), k.servedReason);
        }
    }
    const uint8_t clear[4] = {100, 0, 0, 3};
    QueueGamePacket(clear, 4);
    bool cleared = false;
    for (int f = 0; f < 50 && !cleared; ++f) {
        Both(10);
        cleared = c.WaitFor([](const Packet& p) { return p.Type() == dlc::DLP_TINY && p.U8(3) == 21; }, 2);
    }
    EXPECT_TRUE(cleared) << "TINY_LAYOUT_CLEARED";
    // The last packet of a layout file (here an empty one): its layout
    // information follows.
    const uint8_t last[4] = {100, 0, 1, 0};
    QueueGamePacket(last, 4);
    Packet axi;
    for (int f = 0; f < 50 && !c.WaitFor([](const Packet& p) { return p.Type() == 43; }, 2, &axi); ++f) Both(10);
    EXPECT_EQ(axi.Type(), 43) << "DL_AXI";
    EXPECT_EQ(axi.ReqI(), 0);
}

TEST_F(DexlinkRace, MotraceAndDialcastCarryTheViewedCarsFigures) {
    dlc::UdpListener listener;
    dlc::Client c;
    dlc::Init init;
    init.udpPort = listener.Port();
    ASSERT_GE(Connect(c, init), 0);
    Options.motraceId = 5;
    Options.dialcastId = 7;
    ASSERT_NE(StartDrivers(1), nullptr);
    ASSERT_TRUE(c.SendRaw(dlc::SmallPacket(dlc::SMALL_MOTRACE, 1)));
    ASSERT_TRUE(c.SendRaw(dlc::SmallPacket(dlc::SMALL_DIALCAST, 1)));
    ASSERT_TRUE(Ping(c, 1));
    ASSERT_TRUE(Motrace.open && Dialcast.open);
    // Past the lights, under way.
    for (int i = 0; i < 700; ++i) Both(20);
    std::vector<uint8_t> d;
    while (listener.Receive(&d, 0)) {}
    Both(10);  // one step
    const Car* car = GameViewFlags.viewedCar;
    ASSERT_NE(car, nullptr);
    ASSERT_GT(car->speed, 5.0f);
    Packet m, dial;
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(listener.Receive(&d, 2000));
        (d.size() == 68 ? m : dial).bytes = d;
    }
    ASSERT_EQ(m.Size(), 68) << "with an ID";
    ASSERT_EQ(dial.Size(), 96);
    EXPECT_EQ(m.I32(64), 5);
    EXPECT_EQ(dial.I32(92), 7);
    EXPECT_EQ(m.U32(0), race->stepCounter * 10);
    EXPECT_EQ(m.I32(52), car->referencePosition.x);
    EXPECT_EQ(m.I32(56), car->referencePosition.y);
    EXPECT_EQ(m.I32(60), car->referencePosition.z);
    EXPECT_EQ(m.F32(40), car->velocity.x);
    EXPECT_EQ(m.F32(44), car->velocity.y);
    EXPECT_EQ(dial.F32(12), car->speed);
    EXPECT_EQ(dial.U8(10), car->gear);
    EXPECT_EQ(dial.F32(16), car->engine.engineSpeed * 9.55414f);
    EXPECT_EQ(dial.U8(11), race->players[0].desc.playerId);
    EXPECT_EQ(dial.Text(4, 4), CarModelCode(car));
    EXPECT_NEAR(dial.F32(28), car->fuel / car->tankCapacity, 1e-6f);
    // A delay of three steps: one datagram in three steps.
    ASSERT_TRUE(c.SendRaw(dlc::SmallPacket(dlc::SMALL_MOTRACE, 3)));
    ASSERT_TRUE(c.SendRaw(dlc::SmallPacket(dlc::SMALL_DIALCAST, 0)));
    ASSERT_TRUE(Ping(c, 2));
    while (listener.Receive(&d, 0)) {}
    for (int i = 0; i < 9; ++i) Both(10);
    int motrace = 0, dialcast = 0;
    while (listener.Receive(&d, 100)) (d.size() == 68 ? motrace : dialcast)++;
    EXPECT_EQ(motrace, 3);
    EXPECT_EQ(dialcast, 0) << "switched off";
}

TEST_F(DexlinkRace, MotraceOfTheOptionsWaitsForTheCockpitView) {
    dlc::UdpListener listener;
    Options.motraceMode = 1;
    std::snprintf(Options.motracePort, sizeof Options.motracePort, "%u", unsigned(listener.Port()));
    ASSERT_NE(StartDrivers(1), nullptr);
    ASSERT_TRUE(Motrace.open);
    EXPECT_EQ(Motrace.state, 1);
    GameView::SetViewMode(2);
    for (int i = 0; i < 5; ++i) Both(10);
    std::vector<uint8_t> d;
    EXPECT_FALSE(listener.Receive(&d, 50)) << "a view from outside the car";
    GameView::SetViewMode(3);
    Both(10);
    ASSERT_TRUE(listener.Receive(&d, 2000));
    EXPECT_EQ(d.size(), 64u);
    GameView::RequestLeave();
    CurrentGameView->Frame();
    EXPECT_FALSE(Motrace.open) << "the view took it with it";
    Motrace.state = 0;
}

TEST(TelemetryAngles, HeadingPitchAndRollOfTheOrientation) {
    struct Case {
        float m[9];
        float heading;
    };
    const float c = std::cos(0.5f), s = std::sin(0.5f);
    const Case cases[] = {
        {{1, 0, 0, 0, 1, 0, 0, 0, 1}, 0.0f},
        {{c, -s, 0, s, c, 0, 0, 0, 1}, 0.5f},
        {{c, s, 0, -s, c, 0, 0, 0, 1}, -0.5f},
        // Pointing straight up: no direction to read.
        {{1, 0, 0, 0, 0, -1, 0, 1, 0}, 0.0f},
    };
    for (const Case& k : cases) {
        float h = 9, p = 9, r = 9;
        telem::OrientationAngles(k.m, &h, &p, &r);
        EXPECT_NEAR(h, k.heading, 1e-6f);
        EXPECT_NEAR(p, 0.0f, 1e-6f);
        EXPECT_NEAR(r, 0.0f, 1e-6f);
    }
}

}  // namespace
