// Layout objects over real Dexlink connections: a guest's played objects
// reported to the programs that asked for edits, a program's objects
// queued and played into the layout, the whole layout in packets of 30,
// the editor's selection asked of this side and of a guest, and the
// requests refused with their reasons and nothing queued.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "base/text.h"
#include "dexlink_fixture.h"
#include "editors/editor_fixture.h"
#include "editors/layouteditor.h"
#include "net/controlpackets.h"
#include "net/flow.h"
#include "net/packetcheck.h"
#include "net/gamepackets.h"
#include "net/session.h"
#include "race/gameview.h"
#include "race/session.h"
#include "shell/services.h"
#include "support/session_helpers.h"
#include "world/layout.h"
#include "world/layout_fixture.h"
#include "world/world.h"

namespace {

using dlc::Packet;

constexpr uint8_t DLP_AXI = 43, DLP_AXM = 54, DLP_TTC = 61, TINY_AXI = 20, TINY_AXM = 25;
constexpr uint16_t DLF_AXM_EDIT = 0x0400;
constexpr uint8_t kCone = 30;

// Two objects that differ in every field.
const std::vector<uint8_t> kTwoCones = {0x40, 0x01, 0x20, 0xFF, 3, 0x80, kCone, 17,
                                        0x10, 0xFE, 0x30, 0x00, 5, 0x80, kCone, 200};

std::vector<uint8_t> Axm(uint8_t reqI, uint8_t ucid, uint8_t action, const std::vector<uint8_t>& objects,
                         uint8_t flags = 0) {
    std::vector<uint8_t> p = {uint8_t(8 + objects.size()), DLP_AXM, reqI, uint8_t(objects.size() / 8),
                              ucid,                        action,  flags, 0};
    p.insert(p.end(), objects.begin(), objects.end());
    return p;
}

bool IsAxm(const Packet& p, uint8_t action) { return p.Type() == DLP_AXM && p.U8(5) == action; }
std::vector<uint8_t> Records(const Packet& p) { return {p.bytes.begin() + 8, p.bytes.end()}; }

class DexlinkLayout : public dlfix::Server {
protected:
    void SetUp() override {
        dlfix::Server::SetUp();
        ResetLocalSession();
        world = new World();
        CurrentWorld = world;
        layoutfix::CanModel(world, kCone, 0.15f, 0.5f, MODEL_PHYSICS_MOVABLE);
        SpecialLayout.count = 0;
        LayoutRoute = {};
        ClearOutgoingBundle();
        // A host with one guest, Ana (UCID 4, connection 1); the host is
        // its own admin.
        ResetSession(1, 0);
        sessionfix::Connection(0, 0, "Host", "host").admin = 1;
        sessionfix::Connection(1, 4, "Ana", "ana_k");
        LocalIsServer = 1;
        Session.localIndex = 0;
        sessionfix::LiveHost(true);
        GameMode = GAME_LIVE;
    }
    void TearDown() override {
        ClearOutgoingBundle();
        ResetLocalSession();
        sessionfix::LiveHost(false);
        SpecialLayout.count = 0;
        LayoutFile.name[0] = 0;
        LayoutFile.named = 0;
        CurrentWorld = nullptr;
        delete world;
        dlfix::Server::TearDown();
    }
    int Ready(dlc::Client& c, const char* name, uint16_t flags = 0) {
        dlc::Init init;
        init.name = name;
        init.flags = flags;
        const int slot = Connect(c, init);
        Frame();
        c.Pump(5);
        c.inbox.clear();
        return slot;
    }
    World* world = nullptr;
};

TEST_F(DexlinkLayout, AGuestsObjectsAreReportedToTheProgramsThatFollowEdits) {
    dlc::Client edits, plain;
    ASSERT_GE(Ready(edits, "edits", DLF_AXM_EDIT), 0);
    ASSERT_GE(Ready(plain, "plain"), 0);
    Session.connections[1].admin = 1;  // only an admin's objects are played
    std::vector<uint8_t> played = {LAYOUT_PACKET_TYPE, 2, 0, LAYOUT_ADD_CHECKED};
    played.insert(played.end(), kTwoCones.begin(), kTwoCones.end());
    OnGamePacket(&Session.connections[1], 1, played.data(), int(played.size()));

    Packet got;
    ASSERT_TRUE(Expect(edits, [](const Packet& p) { return IsAxm(p, 1); }, &got));
    EXPECT_EQ(got.Size(), 24);
    EXPECT_EQ(got.U8(3), 2) << "NumO";
    EXPECT_EQ(got.U8(4), 4) << "Ana's UCID";
    EXPECT_EQ(got.ReqI(), 0);
    EXPECT_EQ(Records(got), kTwoCones);
    EXPECT_TRUE(Never(plain, [](const Packet& p) { return p.Type() == DLP_AXM; }));
    EXPECT_EQ(CountLayoutRecords(), 2) << "played into the layout";
}

TEST_F(DexlinkLayout, AProgramsObjectsAreQueuedAndPlayedIntoTheLayoutAndTheLayoutComesBackInThirties) {
    dlc::Client c;
    ASSERT_GE(Ready(c, "builder"), 0);
    ASSERT_TRUE(c.SendRaw(Axm(0, 0, 1, kTwoCones)));
    ASSERT_TRUE(Ping(c, 3));
    ASSERT_EQ(BundleMessageCount(), 1);
    int n = 0;
    const uint8_t* m = BundleMessage(0, &n);
    ASSERT_EQ(n, 20);
    EXPECT_EQ(std::vector<uint8_t>(m, m + 4), (std::vector<uint8_t>{LAYOUT_PACKET_TYPE, 2, 0, 1}));
    EXPECT_EQ(std::vector<uint8_t>(m + 4, m + n), kTwoCones);
    editorfix::PlayQueued();
    ASSERT_EQ(CountLayoutRecords(), 2);

    // 65 objects in all: 30, 30 and 5, the last marked.
    for (int i = 2; i < 65; ++i) {
        const LayoutRecord r{int16_t(-900 + 32 * i), int16_t(700 - 16 * (i % 7)), 4, 0x80, kCone, uint8_t(i)};
        bool start = false, route = false;
        ASSERT_EQ(AddLayoutObject(r, nullptr, &start, &route), 1) << i;
    }
    ASSERT_TRUE(c.SendRaw(dlc::TinyPacket(TINY_AXM, 7)));
    ASSERT_TRUE(Expect(c, [](const Packet& p) { return IsAxm(p, 4) && p.U8(6) == 1; }));
    std::vector<Packet> parts;
    for (const Packet& p : c.log)
        if (IsAxm(p, 4)) parts.push_back(p);
    ASSERT_EQ(parts.size(), 3u);
    const int counts[3] = {30, 30, 5};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(parts[size_t(i)].U8(3), counts[i]);
        EXPECT_EQ(parts[size_t(i)].Size(), 8 + 8 * counts[i]);
        EXPECT_EQ(parts[size_t(i)].ReqI(), 7);
        EXPECT_EQ(parts[size_t(i)].U8(6), i == 2 ? 1 : 0) << "PMOFlags";
    }
    // The layout's description counts them and names the file.
    SafeCopy(LayoutFile.name, "sprint", sizeof LayoutFile.name);
    LayoutFile.named = 1;
    ASSERT_TRUE(c.SendRaw(dlc::TinyPacket(TINY_AXI, 8)));
    Packet info;
    ASSERT_TRUE(ExpectType(c, DLP_AXI, &info));
    EXPECT_EQ(info.U16(6), 65) << "NumO";
    EXPECT_EQ(info.Text(8, 32), "sprint");
}

TEST_F(DexlinkLayout, BadRequestsAreRefusedWithTheirReasonAndChangeNothing) {
    dlc::Client c;
    ASSERT_GE(Ready(c, "clumsy"), 0);
    std::vector<uint8_t> shortCount = Axm(0, 0, 1, kTwoCones);
    shortCount[3] = 1;  // says one object, carries two
    std::vector<uint8_t> longCount = Axm(0, 0, 1, kTwoCones);
    longCount[3] = 31;
    const std::vector<uint8_t> badTtc = {8, DLP_TTC, 5, 9, 0, 0, 0, 0};
    for (const std::vector<uint8_t>& p :
         {shortCount, longCount, Axm(0, 0, 4, kTwoCones), Axm(0, 0, 9, kTwoCones), Axm(0, 77, 1, kTwoCones),
          Axm(0, 4, 2, kTwoCones), badTtc})
        ASSERT_TRUE(c.SendRaw(p));
    ASSERT_TRUE(Ping(c, 1));
    // Ground heights where the probe finds no ground: the object comes back
    // clamped and cleared, and nothing is queued.
    ASSERT_TRUE(c.SendRaw(Axm(5, 0, 8, {0x40, 0x01, 0x20, 0xFF, 250, 3, kCone, 9})));
    Packet z;
    ASSERT_TRUE(Expect(c, [](const Packet& p) { return IsAxm(p, 8); }, &z));
    EXPECT_EQ(z.ReqI(), 5);
    EXPECT_EQ(Records(z), (std::vector<uint8_t>{0x40, 0x01, 0x20, 0xFF, 240, 0, 0, 0}));
    // Off the host, and without admin rights.
    sessionfix::Guest(1);
    LocalIsServer = 0;
    Session.connections[1].admin = 0;
    for (const std::vector<uint8_t>& p :
         {Axm(0, 4, 3, {}), Axm(0, 0, 1, kTwoCones), std::vector<uint8_t>{8, DLP_TTC, 5, 1, 4, 0, 0, 0}})
        ASSERT_TRUE(c.SendRaw(p));
    ASSERT_TRUE(Ping(c, 2));
    for (const char* line :
         {"DL_AXM - wrong size", "DL_AXM - PMOAction out of bounds", "DL_AXM (PMO_ADD_OBJECTS) - unknown UCID",
          "DL_AXM (PMO_DEL_OBJECTS) - UCID is not an admin", "Unknown DL_TTC",
          "DL_AXM (PMO_CLEAR_ALL) - on guest UCID must be zero",
          "DL_AXM (PMO_ADD_OBJECTS) - only for hosts and admins", "DL_TTC - on guest UCID must be zero"})
        EXPECT_TRUE(Said(line)) << line;
    EXPECT_EQ(BundleMessageCount(), 0);
    EXPECT_EQ(CountLayoutRecords(), 0);
}

TEST_F(DexlinkLayout, TheEditorsSelectionIsAskedHereAndOfAGuest) {
    dlc::Client c;
    const int slot = Ready(c, "watcher");
    ASSERT_GE(slot, 0);
    // No editor here: an empty list, the last.
    ASSERT_TRUE(c.SendRaw({8, DLP_TTC, 6, 1, 0, 0, 0, 0}));
    Packet got;
    ASSERT_TRUE(Expect(c, [](const Packet& p) { return IsAxm(p, 5); }, &got));
    EXPECT_EQ(got.Size(), 8);
    EXPECT_EQ(got.ReqI(), 6);
    EXPECT_EQ(got.U8(6), 1);

    // Ana's selection, as her side answers the host's request.
    ASSERT_TRUE(c.SendRaw({8, DLP_TTC, 9, 1, 4, 0, 0, 0}));
    ASSERT_TRUE(Ping(c, 1));
    std::vector<uint8_t> answer = {MP_LAYOUT_OBJECTS, 2, uint8_t(slot), 9};
    answer.insert(answer.end(), kTwoCones.begin(), kTwoCones.end());
    OnControlPacket(answer.data(), 1, int(answer.size()));
    ASSERT_TRUE(Expect(c, [](const Packet& p) { return IsAxm(p, 5); }, &got));
    EXPECT_EQ(got.ReqI(), 9);
    EXPECT_EQ(got.U8(4), 4) << "Ana's UCID";
    EXPECT_EQ(got.U8(6), 1);
    EXPECT_EQ(Records(got), kTwoCones);

    // The editor open here, watched: each change of its selection comes once.
    LayoutEditor* editor = CreateLayoutEditorRecord();
    GameView view{};
    view.layoutEditorOpen = 1;
    CurrentGameView = &view;
    ForgetViewState();
    ASSERT_TRUE(c.SendRaw({8, DLP_TTC, 12, 2, 0, 0, 0, 0}));
    ASSERT_TRUE(Ping(c, 2));
    editor->selection.count = 2;
    std::memcpy(editor->selection.records, kTwoCones.data(), kTwoCones.size());
    ReportViewState();
    ReportViewState();
    ASSERT_TRUE(Expect(c, [](const Packet& p) { return IsAxm(p, 5); }, &got));
    EXPECT_EQ(got.ReqI(), 12);
    EXPECT_EQ(Records(got), kTwoCones);
    EXPECT_TRUE(Never(c, [](const Packet& p) { return IsAxm(p, 5); })) << "once per change";
    ASSERT_TRUE(c.SendRaw({8, DLP_TTC, 12, 3, 0, 0, 0, 0}));
    ASSERT_TRUE(Ping(c, 3));
    editor->selection.count = 1;
    ReportViewState();
    EXPECT_TRUE(Never(c, [](const Packet& p) { return IsAxm(p, 5); })) << "the watch is off";
    CurrentGameView = nullptr;
    ForgetViewState();
    DestroyLayoutEditorRecord();
}

}  // namespace
