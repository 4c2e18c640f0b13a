#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/datafile.h"
#include "support/bytewriter.h"
#include "world/path.h"

using testutil::ByteWriter;

namespace {

constexpr int32_t M = 65536;

struct Stream {
    explicit Stream(const ByteWriter& w) { EXPECT_TRUE(file.OpenMemory(w.bytes.data(), w.size(), &version)); }
    ~Stream() { file.Close(); }
    DataFile file;
    int32_t version = 0;
};

struct StoredNode {
    int32_t x = 0, y = 0, z = 0;
    float dir[3] = {0.0f, 1.0f, 0.0f};
    float left = -5.0f, right = 5.0f, leftEdge = -6.0f, rightEdge = 6.0f;
    std::vector<int32_t> a, b;
};

void List(ByteWriter& w, const std::vector<int32_t>& items) {
    w.I32(int32_t(items.size()));
    for (int32_t v : items) w.I32(v);
}

void Node(ByteWriter& w, const StoredNode& n, bool slotData, int revision) {
    w.U8(0x5A).Zeros(3).I32(n.x).I32(n.y).I32(n.z);
    w.F32(n.dir[0]).F32(n.dir[1]).F32(n.dir[2]);
    w.F32(n.left).F32(n.right).F32(n.leftEdge).F32(n.rightEdge);
    if (slotData)
        for (int i = 0; i < 128; ++i) w.U8(uint32_t(i));
    if (revision == 0) w.I32(77);
    List(w, n.a);
    List(w, n.b);
    if (revision == 0) List(w, {1, 2, 3});
}

// A visibility item: object index and slot mask.
int32_t Item(int32_t object, uint8_t mask) { return object | (int32_t(mask) << 16); }

// A straight path of n nodes along +y, 10 m apart.
std::vector<StoredNode> Straight(int n) {
    std::vector<StoredNode> nodes(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) nodes[size_t(i)].y = i * 10 * M;
    return nodes;
}

// A whole stored path with revision 2, two side chain nodes, base lists and
// the given light-map bytes appended by the caller.
void Path(ByteWriter& w, uint32_t flags, const std::vector<StoredNode>& main, int revision) {
    w.I32(int32_t(flags)).U8(uint32_t(revision)).Zeros(3);
    w.I16(int32_t(main.size())).I16(revision > 1 ? 1 : 0);
    if (revision > 1) w.I16(1).I16(0);
    for (const StoredNode& n : main) Node(w, n, (flags & PATH_SLOT_DATA) != 0, revision);
    if (revision > 1) {
        Node(w, StoredNode{}, false, revision);  // side chain 1
        Node(w, StoredNode{}, false, revision);  // side chain 2
    }
    List(w, {Item(7, 0x81)});
    List(w, {});
    if (revision == 0) List(w, {9, 9});
}

}  // namespace

TEST(TrackPathRead, RevisionZeroReadsTheExtraWordsAndListsAndStopsAtTheLightMaps) {
    ByteWriter w;
    std::vector<StoredNode> one(1);
    one[0].x = 3 * M;
    one[0].a = {Item(5, 0x0F)};
    Path(w, PATH_CLOSED_LAP, one, 0);
    w.U8(0).U8(1).Zeros(2);  // no light maps
    w.I32(0x12345678);       // what follows the path
    Stream s(w);
    TrackPath path;
    ASSERT_TRUE(path.Read(&s.file, 251));
    ASSERT_EQ(path.mainCount, 1);
    EXPECT_EQ(path.side1Count, 0);
    EXPECT_EQ(path.side2Count, 0);
    EXPECT_EQ(path.mainNodes[0].x, 3 * M);
    EXPECT_EQ(path.mainNodes[0].flags, 0x5A);
    ASSERT_EQ(path.mainNodes[0].listA.count, 1);
    EXPECT_EQ(path.mainNodes[0].listA.items[0], Item(5, 0x0F));
    EXPECT_EQ(path.baseA.count, 1);
    EXPECT_EQ(path.lightMapCount, 0);
    EXPECT_EQ(s.file.ReadInt(), 0x12345678);
    // The rubber points start at -1, 0, +1 m with weight 0.
    EXPECT_EQ(path.mainNodes[0].rubber[0].lateral, -1.0f);
    EXPECT_EQ(path.mainNodes[0].rubber[2].lateral, 1.0f);
    EXPECT_EQ(path.finishNode, -1);
}

TEST(TrackPathRead, SlotDataSideChainsAndBothLightMapForms) {
    for (int pixelFormat : {0, 1}) {
        ByteWriter w;
        Path(w, PATH_CLOSED_LAP | PATH_ROUTE | PATH_SLOT_DATA, Straight(2), 2);
        w.U8(2).U8(uint32_t(pixelFormat)).Zeros(2);
        w.I32(2).I32(1).I32(0x11).I32(0x22);  // 2 x 1 pixels
        if (pixelFormat)
            w.I32(0x01020304).I32(0x05060708);
        else
            w.I32(-1).I32(0x01020304).I32(-1).I32(0x05060708);
        w.I32(0).I32(5);  // an empty picture
        Stream s(w);
        TrackPath path;
        ASSERT_TRUE(path.Read(&s.file, 251)) << pixelFormat;
        EXPECT_EQ(path.side1Count, 1);
        EXPECT_EQ(path.side2Count, 1);
        EXPECT_EQ(path.mainNodes[1].slotData[0][0], 0);
        EXPECT_EQ(path.mainNodes[1].slotData[7][15], 127);
        ASSERT_EQ(path.lightMapCount, 2);
        EXPECT_EQ(path.lightMaps[0].pixels[1], 0x22u);
        EXPECT_EQ(path.lightMaps[0].colours[1].r, 0x08);
        EXPECT_EQ(path.lightMaps[0].colours[1].flags, 0x05);
        EXPECT_EQ(path.lightMaps[1].width, 0);
        EXPECT_EQ(path.lightMaps[1].pixels, nullptr);
        EXPECT_EQ(s.file.BytesLeft(), 0);
    }
}

TEST(TrackPathRead, CorruptCountsAndIndicesAreRefused) {
    struct Case {
        const char* what;
        void (*write)(ByteWriter& w);
    };
    const Case cases[] = {
        {"negative main count", [](ByteWriter& w) { w.I32(0).U8(2).Zeros(3).I16(-1).I16(0).I16(0).I16(0); }},
        {"main count beyond the file",
         [](ByteWriter& w) { w.I32(0).U8(2).Zeros(3).I16(30000).I16(0).I16(0).I16(0).Zeros(200); }},
        {"side chain count beyond the file",
         [](ByteWriter& w) {
             w.I32(0).U8(2).Zeros(3).I16(1).I16(500).I16(0).I16(0);
             Node(w, StoredNode{}, false, 2);
         }},
        {"visibility item naming no object slot",
         [](ByteWriter& w) {
             std::vector<StoredNode> n(1);
             n[0].a = {Item(58100, 1)};
             Path(w, 0, n, 2);
             w.U8(0).U8(1).Zeros(2);
         }},
        {"list count beyond the file",
         [](ByteWriter& w) {
             w.I32(0).U8(2).Zeros(3).I16(1).I16(0).I16(0).I16(0);
             w.U8(0).Zeros(3).Zeros(12).Zeros(12).Zeros(16).I32(1000000).I32(0);
         }},
        {"light map larger than the file",
         [](ByteWriter& w) {
             Path(w, 0, Straight(1), 2);
             w.U8(1).U8(1).Zeros(2).I32(4096).I32(4096).Zeros(64);
         }},
        {"negative light map width",
         [](ByteWriter& w) {
             Path(w, 0, Straight(1), 2);
             w.U8(1).U8(1).Zeros(2).I32(-2).I32(-2).Zeros(64);
         }},
        {"light map count without records",
         [](ByteWriter& w) {
             Path(w, 0, Straight(1), 2);
             w.U8(3).U8(1).Zeros(2);
         }},
    };
    for (const Case& c : cases) {
        ByteWriter w;
        c.write(w);
        Stream s(w);
        TrackPath path;
        EXPECT_FALSE(path.Read(&s.file, 251)) << c.what;
        EXPECT_EQ(path.mainCount, 0) << c.what;
        EXPECT_EQ(path.mainNodes, nullptr) << c.what;
        EXPECT_EQ(path.side1Count, 0) << c.what;
        EXPECT_EQ(path.lightMapCount, 0) << c.what;
    }
}

TEST(TrackPathRead, OldWorldFilesNarrowRoadEdgeJumpsAcrossTheLapEnd) {
    std::vector<StoredNode> nodes = Straight(4);
    nodes[0].leftEdge = -3.0f;  // the first node's narrow road pulls in the last
    nodes[3].leftEdge = -9.0f;
    nodes[2].rightEdge = 9.0f;  // a jump in the middle
    for (int32_t version : {250, 251}) {
        ByteWriter w;
        Path(w, PATH_CLOSED_LAP, nodes, 2);
        w.U8(0).U8(1).Zeros(2);
        Stream s(w);
        TrackPath path;
        ASSERT_TRUE(path.Read(&s.file, version));
        const PathNode* n = path.mainNodes;
        if (version == 251) {
            EXPECT_EQ(n[3].leftEdge, -9.0f);
            EXPECT_EQ(n[2].rightEdge, 9.0f);
            continue;
        }
        // Every neighbour pair is now within 1 m (plus the rounding margin).
        for (int i = 0; i < 4; ++i) {
            const PathNode& a = n[i];
            const PathNode& b = n[(i + 1) % 4];
            EXPECT_LE(std::abs(a.leftEdge - b.leftEdge), 1.0f) << i;
            EXPECT_LE(std::abs(a.rightEdge - b.rightEdge), 1.0f) << i;
        }
        EXPECT_NEAR(n[3].leftEdge, -3.0f - 1.0f + 0.001f, 1e-5f);
        EXPECT_NEAR(n[2].rightEdge, 6.0f + 1.0f - 0.001f, 1e-5f);
        EXPECT_EQ(n[0].leftEdge, -3.0f);
    }
}

TEST(TrackPathRead, VisibilityListsAreReplacedOnlyForTheSameNodeCount) {
    ByteWriter w;
    std::vector<StoredNode> nodes = Straight(2);
    nodes[0].a = {Item(1, 1)};
    Path(w, 0, nodes, 2);
    w.U8(0).U8(1).Zeros(2);
    Stream s(w);
    TrackPath path;
    ASSERT_TRUE(path.Read(&s.file, 251));

    ByteWriter other;
    other.I32(3);
    Stream s3(other);
    EXPECT_FALSE(path.ReadVisibilityLists(&s3.file, 1));
    EXPECT_EQ(path.mainNodes[0].listA.items[0], Item(1, 1));

    // Right count, but the last list names no object: nothing changes.
    ByteWriter bad;
    bad.I32(2);
    List(bad, {Item(2, 2)});
    List(bad, {});
    List(bad, {});
    List(bad, {});
    List(bad, {});
    List(bad, {Item(60000, 1)});
    Stream sb(bad);
    EXPECT_FALSE(path.ReadVisibilityLists(&sb.file, 1));
    EXPECT_EQ(path.mainNodes[0].listA.items[0], Item(1, 1));
    EXPECT_EQ(path.baseA.items[0], Item(7, 0x81));

    ByteWriter good;
    good.I32(2);
    List(good, {Item(2, 2)});
    List(good, {Item(3, 3)});
    List(good, {});
    List(good, {});
    List(good, {Item(4, 4), Item(5, 5)});
    List(good, {});
    Stream sg(good);
    EXPECT_TRUE(path.ReadVisibilityLists(&sg.file, 1));
    EXPECT_EQ(path.mainNodes[0].listA.items[0], Item(2, 2));
    EXPECT_EQ(path.mainNodes[0].listB.items[0], Item(3, 3));
    EXPECT_EQ(path.mainNodes[1].listA.count, 0);
    EXPECT_EQ(path.baseA.count, 2);
    EXPECT_EQ(path.baseB.count, 0);
}

namespace {

void FillNode(PathNode& n, int i) {
    n.x = i * 10 * M;
    n.y = i * 3 * M;
    n.z = i * M;
    n.direction = {0.6f, 0.8f, 0.0f};
    n.leftLimit = -4.0f - float(i);
    n.rightLimit = 5.0f;
    n.leftEdge = -7.0f;
    n.rightEdge = 6.5f + float(i);
    for (int r = 0; r < 8; ++r)
        for (int j = 0; j < 16; ++j) n.slotData[r][j] = uint8_t(r * 16 + j + i);
    n.rubber[1].weight = float(i);
}

}  // namespace

TEST(TrackPathReverse, OneReversalMirrorsAndTwoRestoreEveryField) {
    constexpr int kCount = 3;
    PathNode nodes[kCount];
    for (int i = 0; i < kCount; ++i) FillNode(nodes[i], i);
    nodes[0].listA.count = 1;
    nodes[0].listA.items = static_cast<int32_t*>(std::malloc(4));
    nodes[0].listA.items[0] = Item(12, 0x03);  // slots 0 and 1

    TrackPath::ReverseNodes(nodes, kCount);
    const PathNode& first = nodes[0];  // was node 2
    EXPECT_EQ(first.x, 20 * M);
    EXPECT_EQ(first.direction.x, -0.6f);
    EXPECT_EQ(first.leftLimit, -5.0f);
    EXPECT_EQ(first.rightLimit, 6.0f);
    EXPECT_EQ(first.leftEdge, -8.5f);
    EXPECT_EQ(first.rightEdge, 7.0f);
    // Row 7 of node 2 with its halves exchanged is now row 0.
    EXPECT_EQ(first.slotData[0][0], uint8_t(7 * 16 + 8 + 2));
    EXPECT_EQ(first.slotData[0][8], uint8_t(7 * 16 + 0 + 2));
    EXPECT_EQ(first.rubber[1].weight, 2.0f);  // rubber points travel with their node
    ASSERT_EQ(nodes[2].listA.count, 1);
    EXPECT_EQ(nodes[2].listA.items[0], Item(12, 0xC0));  // slots 7 and 6

    TrackPath::ReverseNodes(nodes, kCount);
    for (int i = 0; i < kCount; ++i) {
        PathNode expected;
        FillNode(expected, i);
        EXPECT_EQ(nodes[i].x, expected.x);
        EXPECT_EQ(nodes[i].direction.y, expected.direction.y);
        EXPECT_EQ(nodes[i].leftLimit, expected.leftLimit);
        EXPECT_EQ(nodes[i].rightEdge, expected.rightEdge);
        EXPECT_EQ(std::memcmp(nodes[i].slotData, expected.slotData, sizeof expected.slotData), 0);
    }
    EXPECT_EQ(nodes[0].listA.items[0], Item(12, 0x03));
}

TEST(PathNodeOps, InterpolationRoundsPositionsAndSlotBytes) {
    PathNode a, b;
    a.x = 0;
    b.x = 10 * M + 1;  // the half is 5 m + 0.5 unit: ties go to even
    a.y = 0;
    b.y = 0;
    a.z = 2 * M;
    b.z = 4 * M;
    a.direction = {1.0f, 0.0f, 0.0f};
    b.direction = {1.0f, 0.0f, 0.0f};
    a.leftLimit = -2.0f;
    b.leftLimit = -4.0f;
    a.slotData[3][5] = 10;
    b.slotData[3][5] = 13;  // 11.5 rounds to 12
    a.slotData[0][0] = 10;
    b.slotData[0][0] = 11;  // 10.5 rounds to 10
    a.listA.Free();
    PathNode n(a, b, 0.5f, true);
    EXPECT_EQ(n.x, 5 * M);
    EXPECT_EQ(n.z, 3 * M);
    EXPECT_EQ(n.leftLimit, -3.0f);
    EXPECT_EQ(n.slotData[3][5], 12);
    EXPECT_EQ(n.slotData[0][0], 10);
    EXPECT_EQ(n.rubber[0].lateral, -1.0f);
    // Five times the distance from a to b along the new direction.
    EXPECT_NEAR(n.Interpolate(a, b, 0.5f, false), 50.0f, 1e-3f);
    EXPECT_EQ(n.slotData[3][5], 0);  // no side data this time
}

TEST(PathNodeOps, LimitsAndEdgesInterpolateAtAQuarter) {
    PathNode a, b;
    a.direction = b.direction = {0.0f, 1.0f, 0.0f};
    b.y = 8 * M;
    a.leftLimit = -2.0f, b.leftLimit = -6.0f;
    a.rightLimit = 3.0f, b.rightLimit = 7.0f;
    a.leftEdge = -4.0f, b.leftEdge = -12.0f;
    a.rightEdge = 5.0f, b.rightEdge = 9.0f;
    PathNode n(a, b, 0.25f, false);
    EXPECT_EQ(n.y, 2 * M);
    EXPECT_FLOAT_EQ(n.leftLimit, -3.0f);
    EXPECT_FLOAT_EQ(n.rightLimit, 4.0f);
    EXPECT_FLOAT_EQ(n.leftEdge, -6.0f);
    EXPECT_FLOAT_EQ(n.rightEdge, 6.0f);
}

TEST(PathNodeOps, LateralSlotsAndClampedLateralPoints) {
    PathNode n;
    n.x = 100 * M;
    n.y = 50 * M;
    n.z = 7 * M;
    n.direction = {0.0f, 1.0f, 0.0f};  // driving along +y: right is +x
    n.leftLimit = -4.0f;
    n.rightLimit = 4.0f;
    n.leftEdge = -6.0f;
    n.rightEdge = 6.0f;
    struct Case {
        float metresRight;
        int32_t slot;
    } cases[] = {{-4.0f, 0}, {-3.01f, 0}, {-2.99f, 1}, {0.01f, 4}, {3.9f, 7}, {-9.0f, 0}, {9.0f, 7}};
    for (const Case& c : cases) {
        float lateral = 0.0f;
        int32_t slot = -1;
        n.LateralSlot(FixVec{n.x + int32_t(c.metresRight * 65536.0f), n.y + 3 * M, 0}, &lateral, &slot);
        EXPECT_NEAR(lateral, c.metresRight, 1e-4f);
        EXPECT_EQ(slot, c.slot) << c.metresRight;
    }
    FixVec p;
    n.PointAtLateral(&p, 0.5f, 2.0f);
    EXPECT_EQ(p.x, 102 * M);
    EXPECT_EQ(p.y, 50 * M);
    EXPECT_EQ(p.z, 7 * M);
    n.PointAtLateral(&p, 0.5f, 10.0f);  // kept 1.5 m inside the right edge
    EXPECT_EQ(p.x, 100 * M + int32_t(4.5f * 65536.0f));
    n.PointAtLateral(&p, 0.0f, -10.0f);
    EXPECT_EQ(p.x, 95 * M);
}
