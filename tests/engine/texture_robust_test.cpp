// Corrupt and hostile picture headers: a texture file is read for its size
// only, and whatever its header says, a texture made from it has a size
// within the limits and a level chain that fits the size.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_fixture.h"
#include "support/corrupt.h"
#include "support/testutil.h"

using testutil::CorruptPlan;
using testutil::ForEachCorruption;

TEST_F(EngineTest, PictureHeadersOfCorruptBytesGiveSaneTextures) {
    testutil::TempDir dir;
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13,
                                'I',  'H', 'D', 'R', 0,    0,    1,    0x2C, 0, 0, 0, 200};
    png.resize(33, 0);
    std::vector<uint8_t> dds(128, 0);
    auto put = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) dds[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    dds[0] = 'D', dds[1] = 'D', dds[2] = 'S', dds[3] = ' ';
    put(4, 124);
    put(12, 128);
    put(16, 256);
    put(28, 9);
    put(88, 32);

    struct Kind {
        const char* file;
        const std::vector<uint8_t>& bytes;
        CorruptPlan plan;
    } kinds[] = {{"p.png", png, testutil::Plan(61, 150, 20)}, {"d.dds", dds, testutil::Plan(62, 150, 20, 4)}};
    kinds[0].plan.shortFields = {16, 18, 20, 22};
    kinds[1].plan.fields = {4, 12, 16, 28, 88};
    int n = 0;
    for (Kind& k : kinds) {
        k.plan.keepPrefix = 4;
        ForEachCorruption(
            k.bytes,
            [&](const std::vector<uint8_t>& bytes) {
                // A new name for each case: a loaded texture is shared by name.
                const std::string path = dir.file(std::to_string(n++) + k.file);
                ASSERT_TRUE(testutil::WriteBytes(path, bytes));
                Texture* t = GetNamedTexture(path.c_str(), 0);
                if (!t) return;
                EXPECT_GT(t->width, 0);
                EXPECT_GT(t->height, 0);
                EXPECT_LE(t->width, 4096);
                EXPECT_LE(t->height, 4096);
                EXPECT_GE(t->levels, 1);
                EXPECT_LE(t->levels, 13);
                ReleaseTexture(t);
            },
            k.plan);
    }
}
