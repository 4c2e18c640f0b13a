// Corrupt and hostile input for the car readers: setups, engine records and
// the records of the car data. A refused stream leaves the destination as
// it was; an accepted one gives values in range and nothing outside the
// stream is read.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/datafile.h"
#include "car/carrecords.h"
#include "car/carsetup.h"
#include "car/engine.h"
#include "shell/messages.h"
#include "support/bytewriter.h"
#include "support/corrupt.h"
#include "support/testutil.h"

using testutil::ByteWriter;
using testutil::CorruptPlan;
using testutil::ForEachCorruption;
using testutil::MemoryStream;

namespace {

CarSetup SampleSetup() {
    CarSetup s;
    std::memset(&s, 0, sizeof s);
    for (size_t i = 0; i < sizeof s; i++) reinterpret_cast<uint8_t*>(&s)[i] = static_cast<uint8_t>(i * 3 + 1);
    ClampSetup(s);
    return s;
}

void FillWave(WaveBlock* w, int n, float base) {
    WaveBlock::Free(w, true);
    w->kept = 7;
    w->count = n;
    w->samples = static_cast<float*>(std::malloc(static_cast<size_t>(n) * 4 + 4));
    for (int i = 0; i < n; i++) w->samples[i] = base + static_cast<float>(i);
}

}  // namespace

TEST(ReaderRobustness, SetupBodiesAndFilesOfCorruptBytes) {
    testutil::TempDir dir;
    const std::string path = dir.file("s.set");
    ASSERT_EQ(SaveSetupFile(SampleSetup(), path.c_str()), 1);
    const std::vector<uint8_t> valid = testutil::ReadBytes(path);
    ASSERT_GT(valid.size(), 8u + 100u);
    CorruptPlan plan;
    plan.mutations = 250;
    ForEachCorruption(
        valid,
        [&](const std::vector<uint8_t>& bytes) {
            CarSetup setup;
            std::memset(&setup, 0x5A, sizeof setup);
            const CarSetup before = setup;
            // Every known layout over the same bytes, the older ones included.
            for (int32_t version = SETUP_FILE_OLDEST_VERSION; version <= SETUP_FILE_VERSION; version++) {
                MemoryStream m(bytes);
                if (ReadSetupBody(setup, m.file, version)) {
                    CarSetup clamped = setup;
                    ClampSetup(clamped);
                    EXPECT_EQ(ValidateSetup(clamped), 0);
                    std::memset(&setup, 0x5A, sizeof setup);
                } else {
                    EXPECT_EQ(std::memcmp(&setup, &before, sizeof setup), 0);
                }
            }
            NamedCarSetup named;
            std::memset(&named, 0x11, sizeof named);
            const NamedCarSetup namedBefore = named;
            MemoryStream m2(bytes);
            if (!ReadSetup(named, m2.file, m2.version)) {
                EXPECT_EQ(std::memcmp(&named, &namedBefore, sizeof named), 0);
            }
        },
        plan);

    // The whole-file path, on fewer cases (each one is a file).
    CorruptPlan filePlan;
    filePlan.mutations = 40;
    filePlan.tails = 10;
    filePlan.truncStep = 9;
    ForEachCorruption(
        valid,
        [&](const std::vector<uint8_t>& bytes) {
            ASSERT_TRUE(testutil::WriteBytes(path, bytes));
            CarSetup setup;
            std::memset(&setup, 0x5A, sizeof setup);
            const CarSetup before = setup;
            if (!LoadSetupFile(setup, path.c_str())) {
                EXPECT_EQ(std::memcmp(&setup, &before, sizeof setup), 0);
            }
        },
        filePlan);
}

TEST(ReaderRobustness, EngineRecordsOfCorruptBytesChangeNothing) {
    testutil::TempDir dir;
    const std::string path = dir.file("e.eng");
    CarEngine good;
    CarEngine::Init(&good);
    good.flags = ENGINE_TURBO;
    for (int w = 0; w < ENGINE_WAVE_COUNT; w++) FillWave(&good.sound.waves[w], 3, 10.0f * w);
    ASSERT_EQ(WriteEngineFile(&good, path.c_str(), nullptr), 1);
    CarEngine::Release(&good);
    const std::vector<uint8_t> valid = testutil::ReadBytes(path);

    // The wave counts follow the parameters and sound values; hit each one.
    CorruptPlan plan;
    plan.mutations = 300;
    for (size_t at = 8; at + 4 <= valid.size(); at++) {
        if (valid[at] == 0 && valid[at + 1] == 0 && valid[at + 2] == 3 && valid[at + 3] == 7) {
            plan.fields.push_back(at + 4);
            plan.fields.push_back(at);
        }
    }
    EXPECT_EQ(plan.fields.size(), 2u * ENGINE_WAVE_COUNT);

    CarEngine e, sound;
    CarEngine::Init(&e);
    CarEngine::Init(&sound);
    for (int w = 0; w < ENGINE_WAVE_COUNT; w++) FillWave(&sound.sound.waves[w], 2, 100.0f);
    ForEachCorruption(
        valid,
        [&](const std::vector<uint8_t>& bytes) {
            unsigned char eBefore[sizeof(CarEngine)], soundBefore[sizeof(CarEngine)];
            std::memcpy(eBefore, &e, sizeof e);
            std::memcpy(soundBefore, &sound, sizeof sound);
            MemoryStream m(bytes);
            if (CarEngine::Read(&e, &m.file, m.version, &sound, false)) {
                EXPECT_TRUE(std::isfinite(e.displacement));
                EXPECT_TRUE(std::isfinite(e.maxSpeed));
                for (int w = 0; w < ENGINE_WAVE_COUNT; w++) {
                    const WaveBlock& b = sound.sound.waves[w];
                    EXPECT_GE(b.count, 0);
                    EXPECT_LE(static_cast<size_t>(b.count) * 4, bytes.size());
                    for (int i = 0; i < b.count; i++) (void)b.samples[i];
                }
                // Put the sound back to its own buffers for the next case.
                CarEngine::Release(&sound);
                CarEngine::Init(&sound);
                for (int w = 0; w < ENGINE_WAVE_COUNT; w++) FillWave(&sound.sound.waves[w], 2, 100.0f);
            } else {
                EXPECT_EQ(std::memcmp(eBefore, &e, sizeof e), 0);
                EXPECT_EQ(std::memcmp(soundBefore, &sound, sizeof sound), 0);
                EXPECT_EQ(sound.sound.waves[1].samples[1], 101.0f);
            }
        },
        plan);

    // Every older inner version over the same record (byte 12 of the file).
    for (int inner = 0; inner <= 15; inner++) {
        std::vector<uint8_t> older = valid;
        older[12] = static_cast<uint8_t>(inner);
        ForEachCorruption(
            older,
            [&](const std::vector<uint8_t>& bytes) {
                unsigned char eBefore[sizeof(CarEngine)], soundBefore[sizeof(CarEngine)];
                std::memcpy(eBefore, &e, sizeof e);
                std::memcpy(soundBefore, &sound, sizeof sound);
                MemoryStream m(bytes);
                if (CarEngine::Read(&e, &m.file, m.version, &sound, false)) {
                    for (int w = 0; w < ENGINE_WAVE_COUNT; w++) {
                        const WaveBlock& b = sound.sound.waves[w];
                        ASSERT_GE(b.count, 0);
                        if (b.count > 0) (void)b.samples[b.count - 1];
                    }
                    CarEngine::Release(&sound);
                    CarEngine::Init(&sound);
                    for (int w = 0; w < ENGINE_WAVE_COUNT; w++) FillWave(&sound.sound.waves[w], 2, 100.0f);
                } else {
                    EXPECT_EQ(std::memcmp(eBefore, &e, sizeof e), 0);
                    EXPECT_EQ(std::memcmp(soundBefore, &sound, sizeof sound), 0);
                }
            },
            testutil::Plan(40 + inner, 40, 10, 3));
    }

    // The car data form ends before the sound part.
    ForEachCorruption(
        valid,
        [&](const std::vector<uint8_t>& bytes) {
            MemoryStream m(bytes);
            unsigned char before[sizeof(CarEngine)];
            std::memcpy(before, &e, sizeof e);
            if (!CarEngine::Read(&e, &m.file, m.version, &e, true)) {
                EXPECT_EQ(std::memcmp(before, &e, sizeof e), 0);
            }
        },
        testutil::Plan(99, 100, 20));

    // The file path, on fewer cases.
    ForEachCorruption(
        valid,
        [&](const std::vector<uint8_t>& bytes) {
            ASSERT_TRUE(testutil::WriteBytes(path, bytes));
            unsigned char before[sizeof(CarEngine)];
            std::memcpy(before, &sound, sizeof sound);
            CarEngine scratch;
            CarEngine::Init(&scratch);
            if (ReadEngineFile(&scratch, path.c_str(), nullptr, &sound)) {
                CarEngine::Release(&sound);
                CarEngine::Init(&sound);
                for (int w = 0; w < ENGINE_WAVE_COUNT; w++) FillWave(&sound.sound.waves[w], 2, 100.0f);
            } else {
                EXPECT_EQ(std::memcmp(before, &sound, sizeof sound), 0);
            }
            CarEngine::Release(&scratch);
        },
        testutil::Plan(7, 40, 10, 7));
    CarEngine::Release(&e);
    CarEngine::Release(&sound);
}

TEST(ReaderRobustness, CarDataRecordsOfCorruptBytes) {
    // A point record list (four points, two member records, two records),
    // then a node and a beam.
    ByteWriter w(251);
    w.I32(4);
    const float pts[8] = {0.5f, 0.0f, 1.5f, 0.25f, -1.0f, 2.0f, 3.0f, 4.0f};
    for (float p : pts) w.F32(p);
    w.U8(0).U8(0).I16(2);
    for (int i = 0; i < 96; i++) w.U8(static_cast<uint32_t>(i));
    w.U8(2).U8(0).U8(0).U8(0);
    w.I16(0).I16(1).I16(2).I16(3).I16(3).I16(2).I16(1).I16(0);
    w.I32(0x10000).I32(0x20000).I32(-0x10000).F32(0.05f).I16(1).U8(2).U8(0);
    w.I16(0).I16(-3).F32(12.0f).I32(2);
    CorruptPlan plan;
    plan.fields = {8};
    plan.shortFields = {8 + 4 + 32 + 2};
    ForEachCorruption(
        w.bytes,
        [](const std::vector<uint8_t>& bytes) {
            MemoryStream m(bytes);
            PointRecordList list;
            if (list.Load(&m.file, m.version)) {
                EXPECT_GE(list.count, 0);
                EXPECT_GE(list.members.count, 0);
                EXPECT_LE(static_cast<size_t>(list.count) * 8 + static_cast<size_t>(list.members.count) * 48 +
                              list.recordCount * 8u,
                          bytes.size());
                for (int i = 0; i < list.count; i++) (void)list.points[i].x;
                for (int i = 0; i < list.members.count; i++) (void)list.members.records[i].bytes[47];
                for (int i = 0; i < list.recordCount; i++) (void)list.records[i].value[3];
            } else {
                EXPECT_EQ(list.count, 0);
                EXPECT_EQ(list.points, nullptr);
                EXPECT_EQ(list.members.count, 0);
                EXPECT_EQ(list.records, nullptr);
            }
            CarPointRecord node;
            std::memset(&node, 0x22, sizeof node);
            const CarPointRecord nodeBefore = node;
            int64_t left = m.file.BytesLeft();
            if (!node.Read(&m.file)) {
                EXPECT_LT(left, CarPointRecord::STORED_SIZE);
                EXPECT_EQ(std::memcmp(&node, &nodeBefore, sizeof node), 0);
            }
            CarLinkRecord link;
            std::memset(&link, 0x22, sizeof link);
            const CarLinkRecord linkBefore = link;
            if (link.Read(&m.file)) {
                if (!(link.flags & CarLinkRecord::FLAG_THICKNESS_GIVEN)) {
                    EXPECT_GE(link.massPerMetre, CarLinkRecord::MIN_MASS_PER_METRE);
                    EXPECT_LE(link.massPerMetre, CarLinkRecord::MAX_MASS_PER_METRE);
                }
            } else {
                EXPECT_EQ(std::memcmp(&link, &linkBefore, sizeof link), 0);
            }
        },
        plan);
}
