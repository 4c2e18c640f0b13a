// The program's hot-lap check asked for pictures (VKR_HOTLAP_SHOTS), as
// setup.sh runs it after the verdict on a machine without a display: the
// lap verifies as headless, and the grid before the lights and a corner of
// the lap are kept in data/shots, drawn offscreen.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/gl_graphics.h"
#include "platform/pictures.h"
#include "program_fixture.h"
#include "race/hotlap.h"

namespace {

namespace fs = std::filesystem;

// A folder that sees the generated content, with the hot-lap replay and
// the pictures its own.
std::string RunFolder() {
    const fs::path folder = fs::absolute("hotlap_run");
    std::error_code ec;
    fs::remove_all(folder, ec);
    fs::create_directories(folder / "data/spr");
    for (const fs::directory_entry& e : fs::directory_iterator(fs::path(testutil::DataRoot()) / "data", ec)) {
        const std::string name = e.path().filename().string();
        if (name != "spr" && name != "raf" && name != "shots") fs::create_symlink(e.path(), folder / "data" / name, ec);
    }
    fs::copy_file(fs::path(testutil::DataRoot()) / "data/spr" / (std::string(HOT_LAP_REPLAY_NAME) + ".spr"),
                  folder / "data/spr" / (std::string(HOT_LAP_REPLAY_NAME) + ".spr"), ec);
    testutil::WriteBytes((folder / "cfg.txt").string(), {'S', 'h', 'o', 't', ' ', 'T', 'y', 'p', 'e', ' ', '2', '\n'});
    return folder.string();
}

struct Shot {
    plat::Picture p;
    uint32_t At(int x, int y) const { return p.pixels[size_t(y) * size_t(p.width) + size_t(x)] & 0xFFFFFFu; }
};

bool Reddish(uint32_t c) {
    const int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
    return r > g + 40 && r > b + 40;
}

}  // namespace

TEST(HotLapPictures, TheCheckAskedForPicturesVerifiesAndKeepsTheGridAndACorner) {
    char why[160];
    if (!plat::OffscreenGlAvailable(why, sizeof why)) GTEST_SKIP() << "no offscreen OpenGL: " << why;
    const std::string folder = RunFolder();
    setenv("VKR_HOTLAP_SHOTS", "1", 1);
    // A whole lap with two frames drawn by the software renderer: under the
    // sanitizers on a loaded machine that takes longer than a plain check.
    const int code =
        programtest::RunVkr(VKR_PROGRAM, "VKR", {"/hlvc=" + std::string(HOT_LAP_REPLAY_NAME)}, folder, 50000);
    unsetenv("VKR_HOTLAP_SHOTS");
    EXPECT_EQ(code, HLVC_VERIFIED) << "the drawn run verifies as the headless one";
    Shot grid, corner;
    char error[plat::PICTURE_ERROR_BYTES] = "";
    ASSERT_TRUE(plat::ReadPictureFile((folder + "/data/shots/hotlap_grid.png").c_str(), &grid.p, error)) << error;
    ASSERT_TRUE(plat::ReadPictureFile((folder + "/data/shots/hotlap_corner.png").c_str(), &corner.p, error)) << error;
    for (const Shot* s : {&grid, &corner}) {
        EXPECT_EQ(s->p.width, 1280);
        EXPECT_EQ(s->p.height, 720);
        // The sky over the top and the track below it.
        EXPECT_EQ(s->At(640, 5), s->At(100, 5));
        EXPECT_NE(s->At(640, 5), s->At(640, 700));
    }
    // On the grid the car stands square in the middle; in the corner it is
    // turned, and the picture is another.
    int red = 0;
    for (int y = 340; y < 380; ++y)
        for (int x = 620; x < 660; ++x) red += Reddish(grid.At(x, y));
    EXPECT_GT(red, 1200) << "the car's paint in the middle";
    int differ = 0;
    for (size_t i = 0; i < grid.p.pixels.size(); i += 7) differ += grid.p.pixels[i] != corner.p.pixels[i];
    EXPECT_GT(differ, int(grid.p.pixels.size() / 7 / 10));
    std::error_code ec;
    fs::remove_all(folder, ec);
}
