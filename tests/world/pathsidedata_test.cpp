#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "path_fixture.h"
#include "platform/files.h"
#include "shell/messages.h"
#include "support/bytewriter.h"
#include "support/testutil.h"

using pathfix::TestWorld;
using testutil::ByteWriter;

namespace {

// A closed lap of four nodes as configuration 1, with the side data folder.
// Each test names its own track, so that tests run side by side in the one
// working folder never share a file.
struct SideDataFixture {
    explicit SideDataFixture(const char* code) : tw(1) {
        std::memcpy(tw.world->shortName, code, 3);
        file = std::string("data/knw/") + code + "1.trs";
        plat::MakeDirectory("data");
        plat::MakeDirectory("data/knw");
        plat::RemoveFile(file.c_str());
        pathfix::LayCircle(tw.Path(1), 4, 30.0f, 0);
        tw.Select(1, false);
        path = tw.Path(1);
    }
    ~SideDataFixture() { plat::RemoveFile(file.c_str()); }
    void SetPoints() {
        for (int i = 0; i < 4; ++i)
            for (int k = 0; k < 3; ++k) {
                path->mainNodes[i].rubber[k].lateral = float(i) + 0.25f * float(k);
                path->mainNodes[i].rubber[k].weight = 0.5f + float(i * 3 + k);
            }
    }
    void ExpectDefaults() {
        for (int i = 0; i < 4; ++i)
            for (int k = 0; k < 3; ++k) {
                EXPECT_EQ(path->mainNodes[i].rubber[k].lateral, float(k - 1));
                EXPECT_EQ(path->mainNodes[i].rubber[k].weight, 0.0f);
            }
    }
    TestWorld tw;
    TrackPath* path;
    std::string file;
};

}  // namespace

TEST(PathSideData, SavedPointsLoadBackAndTheFileHoldsTwentyFourBytesPerNode) {
    SideDataFixture f("SA");
    f.SetPoints();
    ASSERT_TRUE(f.tw.world->SavePathSideData());
    EXPECT_FALSE(plat::PathExists((f.file + ".tmp").c_str()));
    const std::vector<uint8_t> bytes = testutil::ReadBytes(f.file.c_str());
    ASSERT_EQ(bytes.size(), size_t(8 + 4 + 4 * 24));
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 6), "QXTRST");
    EXPECT_EQ(bytes[6] * 256 + bytes[7], 246);
    EXPECT_EQ(bytes[8], 4);

    for (int i = 0; i < 4; ++i) f.path->mainNodes[i].SetDefaultRubber();
    f.tw.world->LoadPathSideData();
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(f.path->mainNodes[i].rubber[k].lateral, float(i) + 0.25f * float(k));
            EXPECT_EQ(f.path->mainNodes[i].rubber[k].weight, 0.5f + float(i * 3 + k));
        }
}

TEST(PathSideData, FilesThatDoNotFitThePathGiveTheDefaults) {
    struct Case {
        const char* what;
        ByteWriter file;
        const char* message;  // null: nothing shown
    };
    ByteWriter otherCount(246, "QXTRST");
    otherCount.I32(5).Zeros(5 * 24);
    ByteWriter cut(246, "QXTRST");
    cut.I32(4).Zeros(3 * 24);
    ByteWriter newer(247, "QXTRST");
    newer.I32(4).Zeros(4 * 24);
    ByteWriter otherMagic(246, "QXTRSX");
    otherMagic.I32(4).Zeros(4 * 24);
    const std::string corrupt = std::string("File is corrupted : data/knw/SB1.trs");
    Case cases[] = {
        {"another node count", otherCount, "Path info changed"},
        {"cut short", cut, corrupt.c_str()},
        {"a later version", newer, nullptr},
        {"another magic", otherMagic, nullptr},
    };
    for (Case& c : cases) {
        SideDataFixture f("SB");
        f.SetPoints();
        ASSERT_TRUE(testutil::WriteBytes(f.file.c_str(), c.file.bytes));
        ClearShownMessages();
        f.tw.world->LoadPathSideData();
        f.ExpectDefaults();
        if (c.message)
            EXPECT_STREQ(LastShownMessage(), c.message) << c.what;
        else
            EXPECT_EQ(ShownMessageCount(), 0) << c.what;
    }
    // A missing file gives the defaults too.
    SideDataFixture f("SB");
    f.SetPoints();
    f.tw.world->LoadPathSideData();
    f.ExpectDefaults();
}

TEST(PathSideData, OnlyAClosedLapOfASelectedConfigurationHasSideData) {
    SideDataFixture f("SC");
    f.SetPoints();
    f.tw.world->lapPath = nullptr;
    EXPECT_FALSE(f.tw.world->SavePathSideData());
    f.tw.world->lapPath = f.path;
    f.tw.world->configuration = 0;
    EXPECT_FALSE(f.tw.world->SavePathSideData());
    EXPECT_FALSE(plat::PathExists(f.file.c_str()));
}

TEST(PathSideData, AFileThatCannotBeWrittenIsNamedAsAWarning) {
    SideDataFixture f("SD");
    std::memcpy(f.tw.world->shortName, "ZZ", 3);  // data\knw\ZZ1.trs: the name is a folder
    plat::MakeDirectory("data/knw/ZZ1.trs");
    ClearShownMessages();
    EXPECT_FALSE(f.tw.world->SavePathSideData());
    EXPECT_STREQ(LastShownMessage(), "data\\knw\\ZZ1.trs");
    std::filesystem::remove("data/knw/ZZ1.trs");
}
