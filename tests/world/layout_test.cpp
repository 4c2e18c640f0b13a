// Layouts: records and placement, adding and refusing run-time objects, the
// special table, the route analysis, layout files and the packets that
// carry them, and layout objects whose bodies a box pushes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/datafile.h"
#include "base/services.h"
#include "car/physics.h"
#include "layout_fixture.h"
#include "net/flow.h"
#include "race/gameview.h"
#include "scene/nodes.h"
#include "scene/object3d.h"
#include "support/bytewriter.h"
#include "support/testutil.h"
#include "track_fixture.h"
#include "world/collision.h"
#include "world/empty_world.h"
#include "shell/messages.h"
#include "world/conversion.h"
#include "world/layout.h"
#include "world/layoutobject.h"
#include "world/services.h"
#include "world/world.h"

namespace {

constexpr float kPi = 3.14159265f;

LayoutRecord Rec(int16_t x, int16_t y, uint8_t index, uint8_t flags = 0, uint8_t heading = 128,
                 uint8_t height = 0) {
    return LayoutRecord{x, y, height, flags, index, heading};
}
// A control record: half width (m) and timing point number.
LayoutRecord Control(int16_t x, int halfWidth, int number, uint8_t heading = 128) {
    return Rec(x, 0, 0, uint8_t((halfWidth << 2) | number), heading);
}

class LayoutTest : public ::testing::Test {
protected:
    LayoutTest() {
        world = new World();
        CurrentWorld = world;
        // Cones (movable), tyres (movable) and a fixed block, all cans.
        layoutfix::CanModel(world, 30, 0.15f, 0.5f, MODEL_PHYSICS_MOVABLE);
        layoutfix::CanModel(world, 50, 0.3f, 0.6f, MODEL_PHYSICS_MOVABLE, 15000, 0.8f, 100, 20);
        layoutfix::CanModel(world, 100, 1.0f, 1.0f, MODEL_PHYSICS_FIXED, 20000, 0.5f, 500, 20);
        layoutfix::ModelEntry(world, LAYOUT_START_POSITION_OBJECT, false);
        layoutfix::ModelEntry(world, LAYOUT_ZONES_OFF, false);
        Reset();
    }
    ~LayoutTest() override {
        Reset();
        delete world;
        CurrentWorld = nullptr;
        LayoutFile.count = LayoutFile.sent = 0;
    }
    static void Reset() {
        SpecialLayout.count = 0;
        LayoutRoute = {};
        LayoutHasRoute = 0;
        ClearOutgoingBundle();
        GameViewFlags = {};
        EmptyWorld = EmptyWorldState{false, -9.81f, {0.0f, 0.0f, 0.0f}};
        DedicatedMode = 0;
    }
    // The bundle's messages, taken out of it.
    static std::vector<std::vector<uint8_t>> TakeQueued() {
        std::vector<std::vector<uint8_t>> out;
        for (int i = 0; i < BundleMessageCount(); i++) {
            int n = 0;
            const uint8_t* m = BundleMessage(i, &n);
            out.emplace_back(m, m + n);
        }
        ClearOutgoingBundle();
        return out;
    }
    // Plays what this program queued until nothing more comes; the packets
    // played, in order.
    static std::vector<std::vector<uint8_t>> PlayOwnPackets() {
        std::vector<std::vector<uint8_t>> played;
        for (auto queued = TakeQueued(); !queued.empty(); queued = TakeQueued())
            for (const auto& p : queued) {
                if (p[0] == LAYOUT_PACKET_TYPE) EXPECT_TRUE(OnLayoutPacket(p.data(), int(p.size()), true));
                played.push_back(p);
            }
        return played;
    }
    std::vector<LayoutRecord> Records() const {
        std::vector<LayoutRecord> r(static_cast<size_t>(CountLayoutRecords()));
        r.resize(size_t(FillLayoutRecords(r.data(), int32_t(r.size()), true)));
        return r;
    }
    int Add(const LayoutRecord& r, LayoutObjectsPacket* p = nullptr) {
        bool start = false, route = false;
        return AddLayoutObject(r, p, &start, &route);
    }
    LayoutObject* RunTime(int i) const {
        return AsLayoutObject(world->objects[world->objectCount - world->runTimeObjectCount + i]);
    }

    World* world;
};

bool SameRecord(const LayoutRecord& a, const LayoutRecord& b) { return std::memcmp(&a, &b, 8) == 0; }

TEST_F(LayoutTest, RecordPlacementAndHeadingBytes) {
    FixVec p;
    float h, heading, pitch, roll;
    // Nothing under the record: no ground, not placed; a record that keeps
    // its height is placed where it says.
    EXPECT_EQ(Rec(-32768, 16, 30, 0, 128, 6).ToPlacement(&p, &h, &heading, &pitch, &roll), 0);
    const LayoutRecord kept = Rec(-32768, 16, 30, LAYOUT_KEEPS_HEIGHT, 128, 6);
    ASSERT_EQ(kept.ToPlacement(&p, &h, &heading, &pitch, &roll), 1);
    EXPECT_EQ(p.x, -2048 * 65536);
    EXPECT_EQ(p.y, 65536);
    EXPECT_FLOAT_EQ(h, 1.5f);
    EXPECT_FLOAT_EQ(heading, 0.0f);
    // An adjustable record keeps its height; its pitch option tilts it.
    LayoutRecord ramp = Rec(0, 0, 172, 0x50, 64);
    ASSERT_EQ(ramp.ToPlacement(&p, &h, &heading, &pitch, &roll), 1);
    EXPECT_NEAR(pitch, 5 * kPi / 30, 1e-6);
    EXPECT_NEAR(heading, -kPi / 2, 1e-6);
    LayoutRecord defaults = Rec(0, 0, 173);
    defaults.SetDefaultOptions();
    EXPECT_EQ(defaults.flags, 0x01 | 0x04 | 0x30);

    // Heading pi converts back to 256, kept as 0.
    LayoutObject o(0, 0);
    o.heading = kPi;
    EXPECT_EQ(LayoutObjectToRecordWithHeading(&o).heading, 0);
    o.heading = -kPi / 2;
    EXPECT_EQ(LayoutObjectToRecordWithHeading(&o).heading, 64);
    o.FreeData();
}

TEST_F(LayoutTest, AddsFindsAndRemovesRunTimeObjects) {
    ASSERT_EQ(Add(Rec(160, 32, 30, LAYOUT_KEEPS_HEIGHT, 100, 2)), 1);
    ASSERT_EQ(world->runTimeObjectCount, 1);
    LayoutObject* cone = RunTime(0);
    EXPECT_EQ(cone->modelIndex, 30);
    EXPECT_EQ(cone->x, 10 * 65536);
    EXPECT_EQ(cone->objectFlags & LOF_LAYOUT, LOF_LAYOUT);
    EXPECT_EQ(cone->modelFlags, 2);  // the height byte
    // The match ignores flags and heading; a second one is refused.
    EXPECT_EQ(FindRunTimeLayoutObject(Rec(160, 32, 30, 0, 7, 2)), world->objectCount - 1);
    EXPECT_TRUE(Rec(160, 32, 30, 0, 0, 2).Exists());
    EXPECT_EQ(Add(Rec(160, 32, 30, 0, 0, 2)), 0);
    // Absent models, unused indices and models beyond the table: refused.
    EXPECT_EQ(Add(Rec(0, 0, 31, LAYOUT_KEEPS_HEIGHT)), 0);
    EXPECT_EQ(Add(Rec(0, 0, 200, LAYOUT_KEEPS_HEIGHT)), 0);
    EXPECT_EQ(world->runTimeObjectCount, 1);
    // A start position object takes its number from the flags.
    ASSERT_EQ(Add(Rec(0, 0, LAYOUT_START_POSITION_OBJECT, LAYOUT_KEEPS_HEIGHT | 4)), 1);
    EXPECT_EQ(RunTime(1)->number, 5);
    EXPECT_EQ(RunTime(1)->objectFlags & LOF_POSITION, LOF_POSITION);

    bool route = false;
    RemoveLayoutObject(Rec(160, 32, 30, 0, 0, 2), &route);
    EXPECT_FALSE(route);
    EXPECT_EQ(world->runTimeObjectCount, 1);
    EXPECT_EQ(FindRunTimeLayoutObject(Rec(160, 32, 30, 0, 0, 2)), -1);
}

TEST_F(LayoutTest, OneControlObjectOfEachKind) {
    bool start = false, route = false;
    // Width 0 with number 2 is a start position: the number does not count.
    ASSERT_EQ(AddLayoutObject(Control(0, 0, 2), nullptr, &start, &route), 1);
    EXPECT_TRUE(start);
    EXPECT_TRUE(route);
    LayoutObjectsPacket p{};
    EXPECT_EQ(AddLayoutObject(Control(64, 0, 0), &p, &start, &route), 0);
    EXPECT_EQ(world->runTimeObjectCount, 1);
    ASSERT_EQ(Add(Control(64, 8, 0)), 1);
    EXPECT_EQ(Add(Control(128, 5, 0)), 0) << "a second finish line";
    ASSERT_EQ(Add(Control(128, 5, 1)), 1);
    EXPECT_EQ(LayoutObjectControlKind(RunTime(2)), 3);
    EXPECT_EQ(RunTime(2)->width, 5);
}

TEST_F(LayoutTest, RouteAnalysis) {
    struct Case {
        const char* what;
        std::vector<LayoutRecord> records;
        int status, lineCount;
        const char* message;
    } cases[] = {
        {"finish and two timing points",
         {Control(0, 8, 0), Control(100, 6, 1), Control(200, 6, 2)},
         1,
         3,
         "Route with 2 checkpoints"},
        {"finish and one timing point",
         {Control(0, 8, 0), Control(100, 6, 1)},
         1,
         2,
         "Route with 1 checkpoint"},
        {"timing points 1 and 3",
         {Control(0, 8, 0), Control(100, 6, 1), Control(300, 6, 3)},
         2,
         0,
         "Checkpoint 2 not found"},
        {"no finish line", {Control(100, 6, 1)}, 2, 0, "No finish line - laps will not be timed"},
        {"only a finish line", {Control(0, 8, 0)}, 2, 0, "Finish line but no checkpoints"},
        {"nothing", {}, 1, 0, "No checkpoints - laps will not be timed"},
    };
    for (const Case& c : cases) {
        world->RemoveLayoutObjects();
        for (const LayoutRecord& r : c.records) ASSERT_EQ(Add(r), 1) << c.what;
        AnalyseLayoutRoute();
        EXPECT_EQ(LayoutRoute.status, c.status) << c.what;
        EXPECT_EQ(LayoutRoute.lineCount, c.lineCount) << c.what;
        EXPECT_STREQ(LayoutRoute.message, c.message) << c.what;
    }

    // A complete route: the lines' directions and widths, and the start.
    world->RemoveLayoutObjects();
    Add(Control(16, 8, 0, 192));  // heading pi/2
    Add(Control(32, 6, 1));
    Add(Control(48, 0, 0, 128));
    Add(Rec(0, 0, LAYOUT_ZONES_OFF, LAYOUT_KEEPS_HEIGHT));
    AnalyseLayoutRoute();
    ASSERT_EQ(LayoutRoute.lineCount, 2);
    EXPECT_EQ(LayoutCheckpointCount(), 2) << "the line and one timing point";
    const LayoutTimingLine& finish = LayoutRoute.lines[0];
    EXPECT_EQ(finish.x, 65536);
    EXPECT_EQ(finish.forward[0], -65536);
    EXPECT_EQ(finish.forward[1], 0);
    EXPECT_EQ(finish.line[1], 65536);
    EXPECT_EQ(finish.halfWidth, 8 * 65536);
    EXPECT_TRUE(LayoutHasStartPosition());
    FixVec start;
    float heading;
    LayoutStartPosition(&start, &heading);
    EXPECT_EQ(start.x, 3 * 65536);
    EXPECT_TRUE(LayoutZonesOff());
    EXPECT_TRUE(IsNearZonesOffObject(2 * 65536, 0));
    EXPECT_FALSE(IsNearZonesOffObject(3 * 65536, 0));
}

TEST_F(LayoutTest, SpecialRecordsOrdinalsOverlapAndFullTable) {
    // Route checkers of radius 1 m far apart, ordinals 0, 1, 2; a new one
    // with ordinal 1 moves 1 and 2 up.
    for (int i = 0; i < 3; i++)
        ASSERT_EQ(Add(Rec(int16_t(i * 100), 0, 255, 4 | LAYOUT_KEEPS_HEIGHT, uint8_t(i))), 1);
    ASSERT_EQ(Add(Rec(400, 0, 255, 4 | LAYOUT_KEEPS_HEIGHT, 1)), 1);
    std::vector<int> ordinals;
    for (int i = 0; i < SpecialLayout.count; i++) ordinals.push_back(SpecialLayout.records[i].heading);
    EXPECT_EQ(ordinals, (std::vector<int>{0, 2, 3, 1}));
    // Removing ordinal 2 turns 3 into 2.
    bool route = false;
    RemoveLayoutObject(Rec(100, 0, 255, 0, 2), &route);
    ordinals.clear();
    for (int i = 0; i < SpecialLayout.count; i++) ordinals.push_back(SpecialLayout.records[i].heading);
    EXPECT_EQ(ordinals, (std::vector<int>{0, 2, 1}));
    // Circles that overlap another special record's are refused, except
    // remote-control lines.
    EXPECT_EQ(Add(Rec(20, 0, 254, 4)), 0);
    EXPECT_EQ(Add(Rec(20, 0, 252, 4 | LAYOUT_KEEPS_HEIGHT)), 1);
    // A restricted area with marshals (flags bits 0-1) stands them at its
    // placement.
    ASSERT_EQ(Add(Rec(3000, 0, 254, 4 | 2 | LAYOUT_KEEPS_HEIGHT, 128)), 1);
    FixTransform marshal;
    int pose = 0;
    ASSERT_TRUE(LayoutStartMarshal(0, &marshal, &pose));
    EXPECT_EQ(pose, 2);
    EXPECT_EQ(marshal.t.x, 3000 * 4096);
    EXPECT_FALSE(LayoutStartMarshal(1, &marshal, &pose));
    // A full table refuses silently.
    while (SpecialLayout.count < LAYOUT_MAX_SPECIAL)
        SpecialLayout.records[SpecialLayout.count++] = Rec(-30000, 0, 252);
    EXPECT_EQ(Add(Rec(5000, 5000, 253, 4)), 0);
    EXPECT_EQ(SpecialLayout.count, LAYOUT_MAX_SPECIAL);
}

TEST_F(LayoutTest, SavedLayoutLoadsBackWithTheSameObjectsAndRoute) {
    testutil::TempDir dir;
    const std::string path = dir.file("AS1_test.lyt");
    ASSERT_EQ(Add(Rec(16, 32, 30, LAYOUT_KEEPS_HEIGHT, 10, 3)), 1);
    ASSERT_EQ(Add(Control(160, 8, 0, 200)), 1);
    ASSERT_EQ(Add(Rec(-16, 48, 50, LAYOUT_KEEPS_HEIGHT, 250)), 1);
    ASSERT_EQ(Add(Control(320, 6, 1, 3)), 1);
    ASSERT_EQ(Add(Rec(48, 48, 30, LAYOUT_KEEPS_HEIGHT, 77)), 1);
    ASSERT_EQ(Add(Rec(900, 900, 255, 8 | LAYOUT_KEEPS_HEIGHT, 0)), 1);
    ASSERT_EQ(Add(Control(640, 0, 0)), 1);  // the layout's start position
    AnalyseLayoutRoute();
    const LayoutRouteData route = LayoutRoute;
    const std::vector<LayoutRecord> before = Records();
    ASSERT_EQ(before.size(), 7u);
    // Grouped by model, control objects after them, special records last.
    EXPECT_EQ(before[0].index, 30);
    EXPECT_EQ(before[1].index, 30);
    EXPECT_EQ(before[2].index, 50);
    EXPECT_EQ(before[3].index, 0);
    EXPECT_EQ(before[6].index, 255);
    ASSERT_TRUE(SaveLayoutFile(path.c_str(), 5));

    // A clear from another program empties the layout; loading the file
    // sends it back through the packets this program plays.
    const uint8_t clear[4] = {LAYOUT_PACKET_TYPE, 0, 0, LAYOUT_CLEAR};
    ASSERT_TRUE(OnLayoutPacket(clear, 4, false));
    EXPECT_EQ(CountLayoutRecords(), 0);
    EXPECT_EQ(LayoutRoute.lineCount, 0);
    const char* error = nullptr;
    ASSERT_TRUE(LoadLayout(path.c_str(), &error)) << error;
    const auto played = PlayOwnPackets();
    ASSERT_EQ(played.size(), 3u);  // the clear, one packet of 7, the race length with the start
    EXPECT_EQ(played[0][3], LAYOUT_CLEAR);
    EXPECT_EQ(played[1][1], 7);
    EXPECT_EQ(played[2], (std::vector<uint8_t>{28, 0, 5, 0}));
    const std::vector<LayoutRecord> after = Records();
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); i++) EXPECT_TRUE(SameRecord(after[i], before[i])) << i;
    EXPECT_EQ(LayoutRoute.lineCount, route.lineCount);
    EXPECT_EQ(std::memcmp(LayoutRoute.lines, route.lines, sizeof route.lines), 0);
    EXPECT_EQ(LayoutFile.raceLength, 5);
    EXPECT_STREQ(LayoutFile.name, "AS1_test");
    EXPECT_EQ(LayoutFile.named, 1);
}

TEST_F(LayoutTest, AFileOf31ObjectsGoesOutAsPacketsOf30And1) {
    testutil::TempDir dir;
    const std::string path = dir.file("AS1_31.lyt");
    for (int i = 0; i < 31; i++) ASSERT_EQ(Add(Rec(int16_t(i * 20), 0, 30, LAYOUT_KEEPS_HEIGHT)), 1);
    ASSERT_TRUE(SaveLayoutFile(path.c_str(), 1));
    const uint8_t clear[4] = {LAYOUT_PACKET_TYPE, 0, 0, LAYOUT_CLEAR};
    ASSERT_TRUE(OnLayoutPacket(clear, 4, false));
    ASSERT_TRUE(LoadLayoutOnHost(path.c_str(), nullptr));
    // (The clear and the first packet do not fit one bundle: the clear has
    // been sent on its own already.)
    std::vector<std::vector<uint8_t>> adds;
    const auto played = PlayOwnPackets();
    ASSERT_FALSE(played.empty());
    EXPECT_EQ(played.back(), (std::vector<uint8_t>{23, 0, 0, 0}))
        << "the transfer ends after the last packet";
    for (const auto& p : played)
        if (p[0] == LAYOUT_PACKET_TYPE && p[3] == LAYOUT_ADD_FROM_FILE) adds.push_back(p);
    ASSERT_EQ(adds.size(), 2u);
    EXPECT_EQ(adds[0][1], 30);
    EXPECT_EQ(adds[0][2] & LAYOUT_PACKET_LAST, 0);
    EXPECT_EQ(adds[1][1], 1);
    EXPECT_EQ(adds[1][2] & LAYOUT_PACKET_LAST, LAYOUT_PACKET_LAST);
    EXPECT_EQ(world->runTimeObjectCount, 31);

    // An empty file on the host sends the clear and the end of the
    // transfer (packet 23), nothing else.
    ASSERT_TRUE(CreateEmptyLayout(path.c_str()));
    ASSERT_TRUE(LoadLayoutOnHost(path.c_str(), nullptr));
    auto queued = TakeQueued();
    ASSERT_EQ(queued.size(), 2u);
    EXPECT_EQ(queued[0], (std::vector<uint8_t>{LAYOUT_PACKET_TYPE, 0, 0, LAYOUT_CLEAR}));
    EXPECT_EQ(queued[1], (std::vector<uint8_t>{23, 0, 0, 0}));
}

TEST_F(LayoutTest, BadFilesAreRefusedWholeAndTheLayoutStays) {
    testutil::TempDir dir;
    ASSERT_EQ(Add(Rec(16, 16, 30, LAYOUT_KEEPS_HEIGHT)), 1);
    auto file = [](int version, int count, int revision, std::vector<LayoutRecord> records) {
        testutil::ByteWriter w(version, LAYOUT_FILE_MAGIC);
        w.I16(count).U8(1).U8(uint32_t(revision));
        for (const LayoutRecord& r : records)
            w.I16(r.x).I16(r.y).U8(r.height).U8(r.flags).U8(r.index).U8(r.heading);
        return w.bytes;
    };
    const LayoutRecord cone = Rec(0, 0, 30, LAYOUT_KEEPS_HEIGHT);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"newer version", file(252, 1, 8, {cone})},
        {"older than 246", file(245, 1, 8, {cone})},
        {"unknown revision", file(251, 1, 9, {cone})},
        {"count beyond the records", file(251, 3, 8, {cone, cone})},
        {"negative count", file(251, -1, 8, {})},
        {"absent model", file(251, 2, 8, {cone, Rec(0, 0, 31)})},
        {"unused index", file(251, 1, 8, {Rec(0, 0, 200)})},
    };
    for (const Case& c : cases) {
        const std::string path = dir.file("bad.lyt");
        ASSERT_TRUE(testutil::WriteBytes(path, c.bytes));
        const char* error = nullptr;
        EXPECT_FALSE(LoadLayout(path.c_str(), &error)) << c.what;
        EXPECT_NE(error, nullptr) << c.what;
        EXPECT_EQ(BundleMessageCount(), 0) << c.what << ": nothing queued, not even a clear";
        EXPECT_EQ(world->runTimeObjectCount, 1) << c.what;
    }

    // Revision 6: a route checker with bit 7 comes back as a restricted
    // area without it; heights above 127 become 0.
    const std::string path = dir.file("old.lyt");
    ASSERT_TRUE(
        testutil::WriteBytes(path, file(251, 2, 6, {Rec(0, 0, 255, 0x84, 0, 5), Rec(64, 0, 30, 0, 0, 200)})));
    LayoutRecord records[LAYOUT_MAX_OBJECTS + LAYOUT_MAX_SPECIAL];
    int32_t n = 0;
    ASSERT_TRUE(ReadLayoutFileRecords(path.c_str(), records, &n, nullptr, nullptr));
    ASSERT_EQ(n, 2);
    EXPECT_EQ(records[0].index, 254);
    EXPECT_EQ(records[0].flags, 0x04);
    EXPECT_EQ(records[1].height, 0);

    // Packets whose count does not match their length, or is above 30.
    LayoutObjectsPacket p{LAYOUT_PACKET_TYPE, 2, 0, LAYOUT_ADD_FROM_FILE, {cone}};
    EXPECT_FALSE(OnLayoutPacket(reinterpret_cast<uint8_t*>(&p), 4 + 8, true));
    p.count = 31;
    EXPECT_FALSE(OnLayoutPacket(reinterpret_cast<uint8_t*>(&p), 4 + 8 * 30, true));
    p.count = 1;
    p.records[0] = Rec(0, 0, 31);
    EXPECT_FALSE(OnLayoutPacket(reinterpret_cast<uint8_t*>(&p), 12, true));
    EXPECT_EQ(world->runTimeObjectCount, 1);
}

TEST_F(LayoutTest, OldRevisionsOfASitesLayoutConvertTheirRecordsThroughTheSitesTable) {
    testutil::TempDir dir;
    auto file = [](int revision, std::vector<LayoutRecord> records) {
        testutil::ByteWriter w(251, LAYOUT_FILE_MAGIC);
        w.I16(int32_t(records.size())).U8(1).U8(uint32_t(revision));
        for (const LayoutRecord& r : records)
            w.I16(r.x).I16(r.y).U8(r.height).U8(r.flags).U8(r.index).U8(r.heading);
        return w.bytes;
    };
    // Site 3 ("SW") converts its old index 7 to the cone (30), turned 90 degrees.
    const LayoutConversionRow rows[] = {{7, 30, 0, 64}};
    ConversionContent content{};
    content.sites[2] = "SW";
    content.tables[2] = rows;
    content.tableRows[2] = 1;
    UseConversionContent(&content);
    struct Case {
        const char* what;
        const char* track;
        int revision;
        LayoutRecord record;
        uint8_t index, heading;
    } cases[] = {
        {"revision 2 on the site", "SW", 2, Rec(0, 0, 7, 0, 100), 30, 164},
        {"a record with flags is not converted", "SW", 2, Rec(0, 0, 30, 0x20, 100), 30, 100},
        {"revision 3 names today's models", "SW", 3, Rec(0, 0, 30, 0, 100), 30, 100},
        {"another track has no table", "XX", 2, Rec(0, 0, 30, 0, 100), 30, 100},
    };
    for (const Case& c : cases) {
        std::snprintf(world->shortName, sizeof world->shortName, "%s", c.track);
        const std::string path = dir.file("old.lyt");
        ASSERT_TRUE(testutil::WriteBytes(path, file(c.revision, {c.record})));
        LayoutRecord records[LAYOUT_MAX_OBJECTS + LAYOUT_MAX_SPECIAL];
        int32_t n = 0;
        const char* error = nullptr;
        ASSERT_TRUE(ReadLayoutFileRecords(path.c_str(), records, &n, nullptr, &error)) << c.what << error;
        ASSERT_EQ(n, 1) << c.what;
        EXPECT_EQ(records[0].index, c.index) << c.what;
        EXPECT_EQ(records[0].heading, c.heading) << c.what;
    }
    // An index the table does not know becomes the control object.
    std::snprintf(world->shortName, sizeof world->shortName, "SW");
    const std::string path = dir.file("old.lyt");
    ASSERT_TRUE(testutil::WriteBytes(path, file(1, {Rec(0, 0, 9, 0, 0)})));
    LayoutRecord records[LAYOUT_MAX_OBJECTS + LAYOUT_MAX_SPECIAL];
    int32_t n = 0;
    ASSERT_TRUE(ReadLayoutFileRecords(path.c_str(), records, &n, nullptr, nullptr));
    EXPECT_EQ(records[0].index, 0);
    EXPECT_STREQ(LastShownMessage(), "COULD NOT CONVERT OBJECT (9)");
    UseConversionContent(nullptr);
    world->shortName[0] = 0;
}

TEST_F(LayoutTest, CheckedAdditionsReturnTheRefusedRecordsInOneRemovalPacket) {
    // No ground anywhere: every record that looks for the ground is refused
    // ("invalid position"); every peer added them and removes them again.
    LayoutObjectsPacket p{LAYOUT_PACKET_TYPE, LAYOUT_PACKET_RECORDS, 0, LAYOUT_ADD_CHECKED, {}};
    for (int i = 0; i < LAYOUT_PACKET_RECORDS; i++) p.records[i] = Rec(int16_t(i * 32), 0, 30, 0, 128, 1);
    ASSERT_TRUE(OnLayoutPacket(reinterpret_cast<uint8_t*>(&p), LAYOUT_PACKET_BYTES, true));
    EXPECT_EQ(world->runTimeObjectCount, 30);
    auto queued = TakeQueued();
    ASSERT_EQ(queued.size(), 1u);
    ASSERT_EQ(queued[0].size(), size_t(LAYOUT_PACKET_BYTES));
    EXPECT_EQ(queued[0][1], 30);
    EXPECT_EQ(queued[0][3], LAYOUT_REMOVE);
    ASSERT_TRUE(OnLayoutPacket(queued[0].data(), int(queued[0].size()), false));
    EXPECT_EQ(world->runTimeObjectCount, 0);

    // From another program nothing is checked and nothing comes back.
    ASSERT_TRUE(OnLayoutPacket(reinterpret_cast<uint8_t*>(&p), LAYOUT_PACKET_BYTES, false));
    EXPECT_EQ(world->runTimeObjectCount, 30);
    EXPECT_EQ(BundleMessageCount(), 0);
}

TEST_F(LayoutTest, ConesGetMovableBodiesAndABoxPushesOne) {
    ASSERT_EQ(Add(Rec(0, 0, 30, LAYOUT_KEEPS_HEIGHT)), 1);
    ASSERT_EQ(Add(Rec(160, 0, 100, LAYOUT_KEEPS_HEIGHT)), 1);
    LayoutObject* cone = RunTime(0);
    LayoutObject* block = RunTime(1);
    ASSERT_TRUE(cone->CreateBody());
    ASSERT_TRUE(block->CreateBody());
    EXPECT_EQ(cone->body->dynamic, 1);
    EXPECT_FLOAT_EQ(cone->body->stiffness, 6000.0f);
    EXPECT_FLOAT_EQ(cone->body->friction, 0.6f);
    EXPECT_FLOAT_EQ(cone->body->damping, 200.0f);
    EXPECT_EQ(cone->body->owner, cone);
    EXPECT_EQ(block->body->dynamic, 0);
    // The bounds are the box of the body's points: the hexagon of the hull
    // reaches 0.15 m along y.
    EXPECT_NEAR(cone->boundYMax / 65536.0, 0.15, 0.001);
    EXPECT_NEAR(cone->heightMax / 65536.0, 0.5, 0.01);

    // A heavy box sliding along +x at 5 m/s into the cone.
    EmptyWorld.loaded = true;
    PhysicsObject box;
    box.ClearArrays();
    box.Init(1, 1, nullptr);
    box.stiffness = 60000.0f;
    box.friction = 0.8f;
    box.damping = 300.0f;
    Vec3f corners[8];
    for (int i = 0; i < 8; ++i)
        corners[i] = Vec3f{(i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.4f : -0.4f};
    static const int32_t faces[12][3] = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                                         {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
    ASSERT_TRUE(box.CreatePoints(corners, 8));
    ASSERT_TRUE(box.CreateFaces(faces, 12));
    box.UpdateBounds();
    ASSERT_TRUE(box.ComputeMassProperties(50.0f));
    Mat3f identity{};
    identity.m[0][0] = identity.m[1][1] = identity.m[2][2] = 1.0f;
    box.orientation = box.predictedOrientation = identity;
    box.referencePosition = box.predictedPosition = FixVec{-65536, 0, int32_t(0.41f * 65536)};
    box.ResetMotion();
    box.velocity = Vec3f{5.0f, 0.0f, 0.0f};
    cone->body->awake = 1;

    PhysicsObjectList list{};
    list.entries[list.count++] = &box;
    list.entries[list.count++] = cone->body;
    ActivePhysicsList = &list;
    const FixVec start = cone->body->referencePosition;
    for (int step = 0; step < 60; step++) {
        for (int i = 0; i < list.count; ++i) list.entries[i]->PreStep(0.01f);
        for (int i = 0; i < list.count; ++i)
            if (list.entries[i]->dynamic) list.entries[i]->Collide(0.01f, 0);
        for (int i = 0; i < list.count; ++i) list.entries[i]->Step(0.01f, -9.81f);
    }
    ActivePhysicsList = nullptr;
    EXPECT_GT(cone->body->referencePosition.x - start.x, 65536 / 5) << "the cone was pushed ahead of the box";
    EXPECT_GT(cone->body->velocity.x, 0.5f);
    box.FreeArrays();

    // Removing the object releases its body.
    bool route = false;
    RemoveLayoutObject(Rec(0, 0, 30), &route);
    EXPECT_EQ(CountLayoutObjectsOfModel(30), 0);
}

}  // namespace

namespace {

TEST(LayoutOnTheDefaultTrack, CatalogueModelsLoadAndACheckedConeStandsOnTheRoad) {
    trackfix::LoadedTrack t("velkorring", "VE", 1);
    ASSERT_TRUE(t.opened);
    World* w = t.world;
    ASSERT_GE(w->modelCount, OBJECT_MODEL_CATALOGUE);
    const ObjectModelEntry* cone = w->models[20];
    ASSERT_TRUE(cone && cone->present);
    EXPECT_STREQ(ModelObjectName(cone->GetObject3D()), "cone red");
    EXPECT_EQ(cone->physicsKind, MODEL_PHYSICS_MOVABLE);
    EXPECT_FLOAT_EQ(cone->stiffness, 6000.0f);
    EXPECT_EQ(w->models[96]->physicsKind, MODEL_PHYSICS_FIXED);
    EXPECT_EQ(w->models[1]->modelFlags & MODEL_FLAT, MODEL_FLAT);
    EXPECT_FALSE(w->models[0]->present) << "index 0 is the control object";

    // The track's own cones at the pit exit get movable bodies with the
    // session's grid.
    w->BuildDynamicGrid();
    int trackCones = 0;
    for (int32_t i = 0; i < w->objectCount; i++) {
        LayoutObject* o = AsLayoutObject(w->objects[i]);
        if (!o || o->modelIndex != 20) continue;
        trackCones++;
        ASSERT_NE(o->body, nullptr);
        EXPECT_EQ(o->body->dynamic, 1);
    }
    EXPECT_EQ(trackCones, 6);
    w->ResetRunTimeState();

    // A cone on start position 1 at about the road's height, checked as
    // this program's own addition: it finds the road and gets a body that
    // can be knocked over.
    const StartPosition& s = w->startPositions[0];
    ASSERT_TRUE(s.valid);
    RayHit road{};
    ASSERT_TRUE(GroundHitBelow(s.x, s.y, &road));
    LayoutObjectsPacket p{LAYOUT_PACKET_TYPE, 1, 0, LAYOUT_ADD_CHECKED, {}};
    p.records[0] =
        LayoutRecord{int16_t(s.x >> 12), int16_t(s.y >> 12), uint8_t(road.hitPoint.z >> 14), 0, 20, 128};
    ClearOutgoingBundle();
    ASSERT_TRUE(OnLayoutPacket(reinterpret_cast<uint8_t*>(&p), 12, true));
    EXPECT_EQ(BundleMessageCount(), 0) << "nothing refused";
    ASSERT_EQ(w->runTimeObjectCount, 1);
    auto* o = AsLayoutObject(w->objects[w->objectCount - 1]);
    ASSERT_NE(o, nullptr);
    EXPECT_NEAR(o->height, road.hitPoint.z / 65536.0f, 0.01f);
    ASSERT_TRUE(o->CreateBody());
    EXPECT_EQ(o->body->dynamic, 1);
    EXPECT_GT(o->body->mass, 0.0f);
    EXPECT_NEAR(o->heightMax - o->heightMin, 0.5 * 65536, 0.05 * 65536);
    // A second cone right on top of it intersects the first.
    ClearOutgoingBundle();
    p.records[0].x = int16_t(p.records[0].x + 1);
    ASSERT_TRUE(OnLayoutPacket(reinterpret_cast<uint8_t*>(&p), 12, true));
    EXPECT_EQ(BundleMessageCount(), 1) << "the intersecting cone comes back for removal";
    ClearOutgoingBundle();
    const uint8_t clear[4] = {LAYOUT_PACKET_TYPE, 0, 0, LAYOUT_CLEAR};
    ASSERT_TRUE(OnLayoutPacket(clear, 4, false));
    EXPECT_EQ(w->runTimeObjectCount, 0);
}

}  // namespace

namespace {

TEST(LayoutOptions, AdjustableShapesWidenRaiseAndBendAndUndo) {
    auto make = [](Object3D* o) {
        Object3D::Init(o);
        o->levelCount = 1;
        o->levels = new ObjectLevel[1]();
        o->levels[0].vertexCount = 4;
        o->levels[0].vertices = new ObjectVertex[4]();
        const Vec3f p[4] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0.5f}, {0, -1, 0.2f}};
        for (int i = 0; i < 4; i++) o->levels[0].vertices[i].position = p[i];
    };
    auto at = [](Object3D* o, int i) { return o->levels[0].vertices[i].position; };
    Object3D o;

    // 172, width value 2: +2 m on both sides; undone exactly.
    make(&o);
    EXPECT_TRUE(ApplyLayoutOptions(&o, 172, 0x02 | 0x04, false));
    EXPECT_FLOAT_EQ(at(&o, 0).x, 3.0f);
    EXPECT_FLOAT_EQ(at(&o, 1).x, -3.0f);
    EXPECT_FLOAT_EQ(at(&o, 2).y, 1.0f) << "the length stays at its default";
    ApplyLayoutOptions(&o, 172, 0x02 | 0x04, true);
    EXPECT_FLOAT_EQ(at(&o, 0).x, 1.0f);
    EXPECT_FLOAT_EQ(at(&o, 1).x, -1.0f);
    Object3D::Free(&o);

    // 173, height value 7: vertices with y above 0 rise 1 m.
    make(&o);
    EXPECT_TRUE(ApplyLayoutOptions(&o, 173, 0x01 | 0x04 | 0x70, false));
    EXPECT_FLOAT_EQ(at(&o, 2).z, 1.5f);
    EXPECT_FLOAT_EQ(at(&o, 3).z, 0.2f);
    // All defaults: no vertex effect.
    EXPECT_FALSE(ApplyLayoutOptions(&o, 173, 0x01 | 0x04 | 0x30, false));
    Object3D::Free(&o);

    // 179, angle value 7 of a 4 m piece: the far end turns to pi/4; undoing
    // straightens it to (0, L).
    make(&o);
    EXPECT_TRUE(ApplyLayoutOptions(&o, 179, 0x04 | 0x70, false));
    EXPECT_NEAR(at(&o, 2).x, 4.0f * std::cos(kPi / 4), 1e-5);
    EXPECT_NEAR(at(&o, 2).y, 4.0f * std::sin(kPi / 4), 1e-5);
    ApplyLayoutOptions(&o, 179, 0x04 | 0x70, true);
    EXPECT_NEAR(at(&o, 2).x, 0.0f, 1e-5);
    EXPECT_NEAR(at(&o, 2).y, 4.0f, 1e-5);
    Object3D::Free(&o);
    EXPECT_FALSE(ApplyLayoutOptions(&o, 30, 0xFF, false)) << "not an adjustable model";
}

}  // namespace

namespace {

class StoredModelTest : public ::testing::Test {
protected:
    StoredModelTest() {
        world = new World();
        CurrentWorld = world;
        layoutfix::EnsureModelTable(world);
    }
    ~StoredModelTest() override {
        delete world;
        CurrentWorld = nullptr;
    }
    World* world;
};

TEST_F(StoredModelTest, WorldFileModelsFollowTheirNameRulesAndRefuseBadScales) {
    testutil::TempDir dir;
    const std::string path = dir.file("model.bin");
    auto write = [&](const char* name, float scale, uint8_t physicsKind) {
        Object3D o;
        Object3D::Init(&o);
        std::snprintf(o.name, sizeof o.name, "%s", name);
        o.levelCount = 1;
        o.levels = new ObjectLevel[1]();
        o.levels[0].vertexCount = 3;
        o.levels[0].vertices = new ObjectVertex[3]();
        o.levels[0].vertices[1].position = Vec3f{1, 0, 0.3f};
        o.levels[0].vertices[2].position = Vec3f{0, 1, 0.6f};
        o.levels[0].triangleCount = 1;
        o.levels[0].triangles = new ObjectTriangle[1]{{{0, 1, 2}, OBJECT3D_NO_PART}};
        DataFile f;
        ASSERT_TRUE(f.CreateWrite(nullptr, path.c_str(), "VKRTST", 251));
        f.WriteByte(MODEL_SOURCE_OBJECT3D);
        f.WriteByte(7);
        f.WriteByte(MODEL_EXTRA_FLOATS);
        f.WriteByte(9);
        for (float v : {scale, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f}) f.WriteFloat(v);
        for (int v : {2, int(physicsKind), 1, 1}) f.WriteByte(v);
        ASSERT_TRUE(Object3D::Write(&o, &f));
        ASSERT_TRUE(f.Close());
        Object3D::Free(&o);
    };
    auto read = [&](ObjectModelEntry* e) {
        DataFile f;
        int32_t version = 0;
        EXPECT_TRUE(f.OpenRead(nullptr, path.c_str(), "VKRTST", &version, 251, false));
        const bool ok = ObjectModelEntry::Read(e, &f, version);
        f.Close();
        return ok;
    };
    ObjectModelEntry* e = layoutfix::ModelEntry(world, 191, false);

    write("Chalk line", 2.0f, MODEL_PHYSICS_FIXED);
    ASSERT_TRUE(read(e));
    EXPECT_EQ(e->modelFlags & MODEL_FLAT, MODEL_FLAT);
    EXPECT_FLOAT_EQ(e->scale, 2.0f);
    EXPECT_FLOAT_EQ(e->stiffness, 20000.0f) << "not movable: the fixed values";
    EXPECT_FLOAT_EQ(e->density, 20.0f);
    EXPECT_EQ(e->byte3, 9);
    EXPECT_EQ(e->keep, 1);
    const Object3D* o = e->GetObject3D();
    ASSERT_NE(o, nullptr);
    for (int i = 0; i < 3; i++) EXPECT_FLOAT_EQ(o->levels[0].vertices[i].position.z, 640.0f / 65536.0f);

    write("cone pointer", 1.0f, MODEL_PHYSICS_MOVABLE);
    ASSERT_TRUE(read(e));
    EXPECT_STREQ(e->GetObject3D()->name, "cone red ptr");
    EXPECT_FLOAT_EQ(e->stiffness, 1.0f) << "movable: its own values";
    EXPECT_FLOAT_EQ(e->density, 4.0f);
    EXPECT_EQ(e->byte3, 0);
    EXPECT_EQ(e->modelFlags & MODEL_FLAT, 0);

    for (float bad : {0.0f, -1.0f, std::nanf("")}) {
        write("cone", bad, MODEL_PHYSICS_MOVABLE);
        EXPECT_FALSE(read(e)) << bad;
        EXPECT_STREQ(e->GetObject3D()->name, "cone red ptr") << "the entry as it was";
    }
}

TEST_F(StoredModelTest, StoredLayoutObjectsReadTheirPlacementAndRefuseUnknownModels) {
    auto stored = [](int model) {
        testutil::ByteWriter w(251, "VKRTST");
        w.U8(WOT_LAYOUT).U8(0).U8(0).U8(0).I32(5 * 65536).I32(-3 * 65536);
        w.F32(1.25f).F32(0.1f).F32(-0.2f).F32(2.5f).I16(0x10).U8(0x83).U8(0).I16(model).U8(7).U8(4);
        return w.bytes;
    };
    const auto good = stored(150);
    DataFile s;
    int32_t version = 0;
    ASSERT_TRUE(s.OpenMemory(good.data(), uint32_t(good.size()), &version));
    const char* error = nullptr;
    WorldObject* object = CreateWorldObject(&s, 251, &error);
    ASSERT_NE(object, nullptr) << error;
    LayoutObject* o = AsLayoutObject(object);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->x, 5 * 65536);
    EXPECT_FLOAT_EQ(o->heading, 1.25f);
    EXPECT_FLOAT_EQ(o->height, 2.5f);
    EXPECT_EQ(o->modelIndex, 150);
    EXPECT_EQ(o->modelVariant, 0x83);
    EXPECT_EQ(o->number, 7);
    EXPECT_EQ(o->width, 4);
    DestroyWorldObject(object);

    for (int bad : {192, -2}) {
        const auto bytes = stored(bad);
        ASSERT_TRUE(s.OpenMemory(bytes.data(), uint32_t(bytes.size()), &version));
        EXPECT_EQ(CreateWorldObject(&s, 251, &error), nullptr) << bad;
    }
}

}  // namespace

namespace {

TEST_F(LayoutTest, EditorPacketsAreNumberedSortedAndStreamsReadByMode) {
    ASSERT_EQ(Add(Rec(0, 0, 255, 4 | LAYOUT_KEEPS_HEIGHT, 0)), 1);
    ASSERT_EQ(Add(Rec(0, 0, LAYOUT_START_POSITION_OBJECT, LAYOUT_KEEPS_HEIGHT | 0)), 1);
    LayoutObjectsPacket p{LAYOUT_PACKET_TYPE, 4, 0, LAYOUT_ADD_CHECKED, {}};
    p.records[0] = Rec(500, 0, 255, 4, 9);
    p.records[1] = Rec(100, 0, LAYOUT_START_POSITION_OBJECT, 0xC0 | 33);
    p.records[2] = Rec(900, 0, 255, 4, 9);
    p.records[3] = Rec(200, 0, 30);
    NumberLayoutOrdinals(&p);
    EXPECT_EQ(p.records[0].heading, 1);
    EXPECT_EQ(p.records[2].heading, 2);
    ASSERT_TRUE(NumberStartObjects(&p));
    EXPECT_EQ(p.records[1].flags, 0xC0 | 1) << "the next number, bits 6-7 kept";
    SortLayoutPacket(&p);
    EXPECT_EQ(p.records[0].index, 30);
    EXPECT_EQ(p.records[1].index, LAYOUT_START_POSITION_OBJECT);
    EXPECT_EQ(p.records[2].x, 500);
    EXPECT_EQ(p.records[3].x, 900);

    // A stream read with mode 2 adds only the model objects.
    testutil::TempDir dir;
    const std::string path = dir.file("AS1_mixed.lyt");
    ASSERT_EQ(Add(Control(64, 8, 0)), 1);
    ASSERT_EQ(Add(Rec(32, 0, 30, LAYOUT_KEEPS_HEIGHT)), 1);
    ASSERT_TRUE(SaveLayoutFile(path.c_str(), 3));
    world->RemoveLayoutObjects();
    ClearSpecialLayout();
    DataFile s;
    int32_t version = 0;
    ASSERT_TRUE(s.OpenRead(nullptr, path.c_str(), LAYOUT_FILE_MAGIC, &version, LAYOUT_FILE_VERSION, false));
    uint8_t length = 0;
    ASSERT_TRUE(ReadLayoutRecords(&s, version, &length, 2, nullptr));
    s.Close();
    EXPECT_EQ(length, 3);
    EXPECT_EQ(world->runTimeObjectCount, 2);  // the cone and the start object
    EXPECT_EQ(SpecialLayout.count, 0);
    EXPECT_EQ(LayoutRoute.lineCount, 0);
}

}  // namespace

namespace {

TEST_F(LayoutTest, NewEmptyLayoutAndLessonLayouts) {
    ASSERT_EQ(Add(Rec(16, 16, 30, LAYOUT_KEEPS_HEIGHT)), 1);
    ASSERT_TRUE(NewEmptyLayout("VE1"));
    char path[160];
    LayoutFilePath(path, sizeof path, "VE1", "");
    EXPECT_STREQ(path, "data/layout/VE1_.lyt");
    LayoutRecord records[4];
    int32_t n = -1;
    uint8_t length = 0;
    ASSERT_TRUE(ReadLayoutFileRecords(path, records, &n, &length, nullptr));
    EXPECT_EQ(n, 0);
    EXPECT_EQ(length, 1);
    PlayOwnPackets();
    EXPECT_EQ(world->runTimeObjectCount, 0);

    std::strcpy(LayoutFile.name, "old");
    EXPECT_FALSE(LoadTrainingLayout("no such lesson"));
    EXPECT_STREQ(LayoutFile.name, "");
}

}  // namespace

namespace {

TEST_F(StoredModelTest, WindTurnedModelsGetATreeWithTheirSpinningPart) {
    // A mast with one sub-object, the rotor, 5 m up.
    ObjectModelEntry* e = layoutfix::ModelEntry(world, 150, false);
    auto* o = static_cast<Object3D*>(std::calloc(1, sizeof(Object3D)));
    Object3D::Init(o);
    o->levelCount = 1;
    o->levels = new ObjectLevel[1]();
    o->levels[0].vertexCount = 3;
    o->levels[0].vertices = new ObjectVertex[3]();
    o->levels[0].vertices[1].position = Vec3f{2, 0, 0};
    o->levels[0].vertices[2].position = Vec3f{0, 0, 6};
    o->levels[0].triangleCount = 1;
    o->levels[0].triangles = new ObjectTriangle[1]{{{0, 1, 2}, OBJECT3D_NO_PART}};
    o->childCount = 1;
    o->children = new Object3D[1]();
    Object3D::Init(&o->children[0]);
    o->children[0].position = FixVec{0, 0, 5 * 65536};
    e->sourceKind = MODEL_SOURCE_OBJECT3D;
    e->object = o;

    ObjectNode* tree = SceneCreateModelTree(150);
    ASSERT_NE(tree, nullptr);
    ASSERT_NE(tree->firstChild, nullptr);
    EXPECT_EQ(tree->firstChild->transform.t.z, 5 * 65536);
    EXPECT_TRUE(SceneSetRotor(tree, 16384));  // a quarter turn
    EXPECT_EQ(tree->firstChild->transform.m.m[0][0], 0);
    FixVec centre;
    int32_t radius = 0;
    ASSERT_TRUE(SceneModelBounds(150, &centre, &radius));
    EXPECT_EQ(centre.z, 3 * 65536);
    SceneFreeModelTree(tree);
    EXPECT_EQ(SceneCreateModelTree(151), nullptr) << "no model there";
}

}  // namespace
