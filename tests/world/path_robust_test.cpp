// Corrupt and hostile input for the track path readers: the stored path with
// its nodes, lists and light maps, the visible-objects lists and the side
// data file. A refused path is left cleared, refused lists leave the old
// ones, and an accepted path holds only counts that its arrays have.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "base/datafile.h"
#include "path_fixture.h"
#include "platform/files.h"
#include "shell/messages.h"
#include "support/bytewriter.h"
#include "support/corrupt.h"
#include "support/testutil.h"
#include "world/path.h"

namespace fs = std::filesystem;
using testutil::ByteWriter;
using testutil::CorruptPlan;
using testutil::ForEachCorruption;
using testutil::MemoryStream;

namespace {

constexpr int32_t M = 65536;

int32_t Item(int32_t object, uint8_t mask) { return object | (int32_t(mask) << 16); }

void List(ByteWriter& w, const std::vector<int32_t>& items, std::vector<size_t>* fields) {
    if (fields) fields->push_back(w.size());
    w.I32(int32_t(items.size()));
    for (int32_t v : items) w.I32(v);
}

void Node(ByteWriter& w, int i, bool slotData, std::vector<size_t>* fields) {
    w.U8(0x5A).Zeros(3).I32(0).I32(i * 10 * M).I32(0);
    w.F32(0).F32(1).F32(0).F32(-5).F32(5).F32(-6).F32(6);
    if (slotData)
        for (int k = 0; k < 128; ++k) w.U8(uint32_t(k));
    List(w, {Item(i, 0x0F)}, fields);
    List(w, {}, fields);
}

// Three main nodes with slot data, one node in each side chain, base lists
// and two light maps (a 2 x 1 picture and an empty one).
ByteWriter StoredPath(std::vector<size_t>* fields) {
    ByteWriter w;
    w.I32(int32_t(PATH_CLOSED_LAP | PATH_SLOT_DATA)).U8(2).Zeros(3);
    fields->push_back(w.size());
    w.I16(3).I16(1).I16(1).I16(0);
    for (int i = 0; i < 3; i++) Node(w, i, true, fields);
    Node(w, 0, false, fields);
    Node(w, 1, false, fields);
    List(w, {Item(7, 0x81)}, fields);
    List(w, {Item(8, 0x01), Item(9, 0x02)}, fields);
    fields->push_back(w.size());
    w.U8(2).U8(1).Zeros(2);
    fields->push_back(w.size());
    w.I32(2).I32(1).I32(0x11).I32(0x22).I32(0x01020304).I32(0x05060708);
    w.I32(0).I32(5);
    return w;
}

void ExpectWhole(const TrackPath& path, size_t bytes) {
    ASSERT_GE(path.mainCount, 0);
    ASSERT_GE(path.side1Count, 0);
    ASSERT_GE(path.side2Count, 0);
    EXPECT_LE(size_t(path.mainCount + path.side1Count + path.side2Count) * 40, bytes);
    for (const PathNode* nodes : {path.mainNodes, path.side1Nodes, path.side2Nodes}) {
        const int32_t n = nodes == path.mainNodes    ? path.mainCount
                          : nodes == path.side1Nodes ? path.side1Count
                                                     : path.side2Count;
        for (int32_t i = 0; i < n; i++) {
            ASSERT_GE(nodes[i].listA.count, 0);
            ASSERT_GE(nodes[i].listB.count, 0);
            for (int k = 0; k < nodes[i].listA.count; k++) (void)nodes[i].listA.items[k];
            for (int k = 0; k < nodes[i].listB.count; k++) (void)nodes[i].listB.items[k];
        }
    }
    ASSERT_GE(path.lightMapCount, 0);
    for (int m = 0; m < path.lightMapCount; m++) {
        const PathLightMap& map = path.lightMaps[m];
        ASSERT_GE(map.width, 0);
        ASSERT_GE(map.height, 0);
        EXPECT_LE(int64_t(map.width) * map.height * 4, int64_t(bytes));
        if (int64_t(map.width) * map.height > 0) {
            (void)map.pixels[map.width * map.height - 1];
            (void)map.colours[map.width * map.height - 1];
        }
    }
}

}  // namespace

TEST(ReaderRobustness, StoredPathsOfCorruptBytes) {
    std::vector<size_t> fields;
    const ByteWriter valid = StoredPath(&fields);
    {
        MemoryStream m(valid.bytes);
        TrackPath path;
        ASSERT_TRUE(path.Read(&m.file, 251));
        EXPECT_EQ(path.mainCount, 3);
        EXPECT_EQ(path.lightMapCount, 2);
        EXPECT_EQ(m.file.BytesLeft(), 0);
    }
    CorruptPlan plan;
    plan.mutations = 400;
    plan.fields = fields;
    plan.shortFields = {fields[0], fields[0] + 2, fields[0] + 4};
    // The older revisions (byte 4 of the record) over the same bytes, then
    // the current one with every mutation.
    for (int revision = 0; revision <= 3; revision++) {
        std::vector<uint8_t> older = valid.bytes;
        older[8 + 4] = static_cast<uint8_t>(revision);
        ForEachCorruption(
            older,
            [](const std::vector<uint8_t>& bytes) {
                MemoryStream m(bytes);
                TrackPath path;
                if (path.Read(&m.file, 251)) {
                    ExpectWhole(path, bytes.size());
                } else {
                    EXPECT_EQ(path.mainCount, 0);
                    EXPECT_EQ(path.mainNodes, nullptr);
                }
            },
            testutil::Plan(50 + revision, 60, 10, 5));
    }
    ForEachCorruption(
        valid.bytes,
        [](const std::vector<uint8_t>& bytes) {
            for (int32_t version : {251, 246}) {
                MemoryStream m(bytes);
                TrackPath path;
                if (path.Read(&m.file, version)) {
                    ExpectWhole(path, bytes.size());
                } else {
                    EXPECT_EQ(path.mainCount, 0);
                    EXPECT_EQ(path.mainNodes, nullptr);
                    EXPECT_EQ(path.lightMapCount, 0);
                }
            }
        },
        plan);
}

TEST(ReaderRobustness, VisibilityListsOfCorruptBytes) {
    std::vector<size_t> unused;
    const ByteWriter stored = StoredPath(&unused);
    MemoryStream m(stored.bytes);
    TrackPath path;
    ASSERT_TRUE(path.Read(&m.file, 251));

    ByteWriter w;
    std::vector<size_t> fields = {w.size()};
    w.I32(3);
    for (int i = 0; i < 3; i++) {
        List(w, {Item(i + 2, 2)}, &fields);
        List(w, {Item(3, 3), Item(4, 1)}, &fields);
    }
    List(w, {Item(4, 4)}, &fields);
    List(w, {}, &fields);
    CorruptPlan plan;
    plan.fields = fields;
    ForEachCorruption(
        w.bytes,
        [&](const std::vector<uint8_t>& bytes) {
            const int32_t beforeA = path.mainNodes[2].listA.items[0];
            const int32_t beforeBase = path.baseA.items[0];
            MemoryStream lists(bytes);
            if (path.ReadVisibilityLists(&lists.file, 1)) {
                ExpectWhole(path, stored.bytes.size() + bytes.size());
                ASSERT_EQ(path.baseA.count >= 0 && path.baseB.count >= 0, true);
                // Back to lists that the next case can compare.
                MemoryStream again(w.bytes);
                ASSERT_TRUE(path.ReadVisibilityLists(&again.file, 1));
            } else {
                ASSERT_GE(path.mainNodes[2].listA.count, 1);
                EXPECT_EQ(path.mainNodes[2].listA.items[0], beforeA);
                ASSERT_GE(path.baseA.count, 1);
                EXPECT_EQ(path.baseA.items[0], beforeBase);
            }
        },
        plan);
}

TEST(ReaderRobustness, PathSideDataFilesOfCorruptBytes) {
    pathfix::TestWorld tw(1);
    plat::MakeDirectory("data");
    plat::MakeDirectory("data/knw");
    const char* file = "data/knw/TW1.trs";
    pathfix::LayCircle(tw.Path(1), 4, 30.0f, 0);
    tw.Select(1, false);
    TrackPath* path = tw.Path(1);
    ASSERT_TRUE(tw.world->SavePathSideData());
    const std::vector<uint8_t> valid = testutil::ReadBytes(file);
    CorruptPlan plan = testutil::Plan(31, 100, 20, 3);
    plan.fields = {8};
    ForEachCorruption(
        valid,
        [&](const std::vector<uint8_t>& bytes) {
            ASSERT_TRUE(testutil::WriteBytes(file, bytes));
            tw.world->LoadPathSideData();
            ASSERT_EQ(path->mainCount, 4);
        },
        plan);
    plat::RemoveFile(file);
}
