// The hot-lap verification run on the generated hot lap of the default
// track, and on copies of it that must not verify.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "base/checksum.h"
#include "base/fixmath.h"
#include "base/services.h"
#include "car/car_fixture.h"
#include "engine/device.h"
#include "net/flow.h"
#include "net/session.h"
#include "platform/gl_graphics.h"
#include "race/camera.h"
#include "race/hotlap.h"
#include "race/lapdata.h"
#include "race/raceinfo.h"
#include "race/replayfile.h"
#include "race/session.h"
#include "race/spreplay.h"
#include "shell/services.h"
#include "support/datalinks.h"
#include "support/realbackends.h"
#include "support/session_helpers.h"
#include "support/testutil.h"
#include "world/world.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

Bytes ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}
void WriteAll(const fs::path& p, const Bytes& b) {
    std::ofstream out(p, std::ios::binary);
    out.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

// The test's own data folder: the default content linked in, the replays
// of data/spr written here.
class HotLapCheck : public ::testing::Test {
protected:
    // The tables start-up builds.
    static void SetUpTestSuite() {
        carfx::Prepare();
        InitCrcTable();
        BuildSinCosTables();
        InitIdentityTransform();
    }
    void SetUp() override {
        ASSERT_TRUE(testutil::LinkGeneratedData(testutil::DataRoot()));
        original = ReadAll(fs::path(testutil::DataRoot()) / "data/spr" /
                           (std::string(HOT_LAP_REPLAY_NAME) + ".spr"));
        ASSERT_GT(original.size(), size_t(SPR_RECORDS_OFFSET));
    }
    int Verify(const char* name, const Bytes& file, HotLapReport* report, HotLapPictures* pictures = nullptr) {
        WriteAll(fs::path("data/spr") / (std::string(name) + ".spr"), file);
        ResetLocalSession();
        PacketFlow::Reset();
        ClearOutgoingBundle();
        NetTime = 0;
        return VerifyHotLapReplay(name, HLVC_LAP_DATA_NAME, report, pictures);
    }
    // The offset of the first check value packet at or after step.
    size_t FindSync(const Bytes& b, uint32_t step) const {
        size_t at = SPR_RECORDS_OFFSET + PLAYER_RECORD_BYTES + 4;
        while (at + 4 <= b.size()) {
            const uint32_t s = b[at] | (b[at + 1] << 8);
            const uint8_t type = b[at + 2], arg = b[at + 3];
            if (type == SPR_END) break;
            if (type == SPR_SYNC && s >= step) return at;
            at += 4 + (type == SPR_CONTROLS ? 4 * b[at + 4] : type == SPR_SYNC ? 4 : arg);
        }
        return 0;
    }
    Bytes original;
};

TEST_F(HotLapCheck, GeneratedLapVerifiesInItsStoredTime) {
    SprSummary summary;
    std::memcpy(&summary, original.data() + SPR_SUMMARY_OFFSET, sizeof summary);
    uint32_t times[4] = {};
    ASSERT_EQ(SummaryHotLap(summary, times), 1) << "the first timed lap is the best";
    HotLapReport report{};
    EXPECT_EQ(Verify("lap", original, &report), HLVC_VERIFIED);
    EXPECT_STREQ(report.track, HOT_LAP_TRACK);
    EXPECT_STRNE(report.car, "");
    EXPECT_GT(report.storedLap, 100u * 60) << "a lap of the ring takes minutes";
    EXPECT_EQ(report.drivenLap, report.storedLap);
    EXPECT_EQ(ReadAll("data/spr/lap.spr"), original) << "the run leaves the replay as it was";
    // The verified lap's data: one record each 100 ms of the lap (the
    // records fall on every tenth step, so a lap holds the whole tenths of
    // its time or one more).
    ASSERT_STREQ(report.lapDataFile, "data/raf/hlvc.raf");
    LapDataHeader h{};
    ASSERT_EQ(ReadLapDataHeader("data/raf/hlvc.raf", &h), nullptr);
    EXPECT_EQ(h.msPerRecord, 100);
    EXPECT_GE(h.recordCount, report.storedLap / 10);
    EXPECT_LE(h.recordCount, report.storedLap / 10 + 1);
    EXPECT_EQ(h.hotLapState, HOT_LAP_VALID);
    EXPECT_EQ(h.timingMs[0], times[0] * 10);
    EXPECT_STREQ(h.carName, report.car);
}

TEST_F(HotLapCheck, AnotherStoredTimeIsDrivenAsBeforeAndDiffers) {
    Bytes slower = original;
    SprSummary summary;
    std::memcpy(&summary, slower.data() + SPR_SUMMARY_OFFSET, sizeof summary);
    uint32_t times[4] = {};
    const int lap = SummaryHotLap(summary, times);
    int count = 0;
    while (count < 4 && times[count]) ++count;
    ASSERT_GT(count, 0);
    times[count - 1] -= 25;
    SetSummaryHotLap(&summary, uint8_t(lap), uint8_t(count), times);
    std::memcpy(slower.data() + SPR_SUMMARY_OFFSET, &summary, sizeof summary);
    HotLapReport report{};
    EXPECT_EQ(Verify("slower", slower, &report), HLVC_TIME_DIFFERS);
    EXPECT_EQ(report.drivenLap, report.storedLap + 25);
}

TEST_F(HotLapCheck, CopiesThatMustNotVerifyEndWithTheirCodes) {
    SprSummary summary;
    Bytes noBest = original;
    std::memcpy(&summary, noBest.data() + SPR_SUMMARY_OFFSET, sizeof summary);
    const uint32_t none[4] = {};
    SetSummaryHotLap(&summary, 0, 0, none);
    std::memcpy(noBest.data() + SPR_SUMMARY_OFFSET, &summary, sizeof summary);

    Bytes notHotLap = original;
    notHotLap[8 + offsetof(SprHeader, hotLap)] = 0;

    Bytes outOfSync = original;
    const size_t sync = FindSync(outOfSync, 3000);
    ASSERT_NE(sync, 0u);
    outOfSync[sync + 4] ^= 0x5A;

    const struct {
        const char* name;
        Bytes file;
        int code;
    } cases[] = {
        {"nobest", noBest, HLVC_NO_BEST_LAP},
        {"plain", notHotLap, HLVC_NOT_HOT_LAP},
        {"oos", outOfSync, HLVC_OUT_OF_SYNC},
        {"cut", Bytes(original.begin(), original.begin() + 40), HLVC_OBSOLETE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HotLapReport report{};
        EXPECT_EQ(Verify(c.name, c.file, &report), c.code);
        EXPECT_EQ(CurrentRace, nullptr);
        EXPECT_EQ(CurrentWorld, nullptr);
    }
    // A name that reaches outside the replay folder is no replay's.
    WriteAll("outside.spr", original);
    for (const char* name : {"../../outside", "..\\..\\outside", "/tmp/x"})
        EXPECT_EQ(VerifyHotLapReplay(name, HLVC_LAP_DATA_NAME, nullptr), HLVC_NO_FILE) << name;
}

// What is wrong with a file that cannot be checked is said, not taken for
// an obsolete replay.
TEST_F(HotLapCheck, AFileThatIsNoReplayNamesWhatIsWrong) {
    Bytes garbage(600);
    for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = uint8_t(i * 37 + 11);
    const size_t half = SPR_RECORDS_OFFSET + (original.size() - SPR_RECORDS_OFFSET) / 5;
    const struct {
        const char* name;
        Bytes file;
        int code;
        const char* problem;
    } cases[] = {
        {"garbage", garbage, HLVC_OBSOLETE, "data/spr/garbage.spr: File failed header check"},
        {"empty", Bytes(), HLVC_OBSOLETE, "data/spr/empty.spr: the file is empty"},
        {"header", Bytes(original.begin(), original.begin() + 40), HLVC_OBSOLETE,
         "data/spr/header.spr: Unexpected end of file"},
        {"stream", Bytes(original.begin(), original.begin() + long(half)), HLVC_OBSOLETE,
         "data/spr/stream.spr: Unexpected end of file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HotLapReport report{};
        EXPECT_EQ(Verify(c.name, c.file, &report), c.code);
        EXPECT_STREQ(report.problem, c.problem);
    }
    HotLapReport report{};
    EXPECT_EQ(VerifyHotLapReplay("missing", HLVC_LAP_DATA_NAME, &report), HLVC_NO_FILE);
    EXPECT_STREQ(report.problem, "data/spr/missing.spr: no such file");
    fs::create_directories("data/spr/folder.spr");
    EXPECT_EQ(VerifyHotLapReplay("folder", HLVC_LAP_DATA_NAME, &report), HLVC_NO_FILE);
    EXPECT_STREQ(report.problem, "data/spr/folder.spr: a folder, not a file");
}

// The same run on the program's real back-ends (the SDL window, OpenGL,
// SDL's controllers and sound), with frames of the lap drawn: nothing of
// the simulation depends on them.
class DisplayHotLapCheck : public HotLapCheck {
protected:
    // Every fifth frame of the run drawn into the window, its middle read.
    struct EveryFifth final : HotLapPictures {
        int drawn = 0, withCar = 0;
        bool DrawFrame(int frame, const Car*) override { return frame % 5 == 0; }
        void FrameDrawn(int) override {
            ++drawn;
            EndScene();
            int w = 0, h = 0;
            const uint32_t* p = nullptr;
            if (ReadPresentedFrame(&w, &h, &p) && p) {
                const uint32_t c = p[size_t(h / 2) * size_t(w) + size_t(w / 2)];
                withCar += ((c >> 16) & 0xFF) > (c & 0xFF) + 40;  // the car's red paint
            }
            PresentFrame();
        }
    };
    testutil::RealBackEnds real;
};

TEST_F(DisplayHotLapCheck, DrawnOnTheRealBackEndsTheLapVerifiesWithTheSameLapData) {
    HotLapReport headless{};
    ASSERT_EQ(Verify("lap", original, &headless), HLVC_VERIFIED);
    const Bytes lapData = ReadAll("data/raf/hlvc.raf");
    ASSERT_FALSE(lapData.empty());
    fs::remove("data/raf/hlvc.raf");

    if (!real.up()) GTEST_SKIP() << real.why();
    ASSERT_TRUE(real.StartDrawing(640, 360));
    ASSERT_NE(plat::AsGlGraphics(plat::GetGraphicsBackend()), nullptr);
    InitProgramCamera();
    EveryFifth pictures;
    HotLapReport drawn{};
    EXPECT_EQ(Verify("lap", original, &drawn, &pictures), HLVC_VERIFIED);
    EXPECT_GT(pictures.drawn, 20);
    EXPECT_GT(pictures.withCar, pictures.drawn / 2) << "the frames show the car";
    EXPECT_EQ(drawn.drivenLap, headless.drivenLap);
    EXPECT_EQ(ReadAll("data/raf/hlvc.raf"), lapData) << "the same car states, step for step";
    EXPECT_EQ(GraphicsEnabled, 1) << "the run gives the graphics flag back";
}

}  // namespace
