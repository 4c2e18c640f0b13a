// The player profile, the local user list, the AI driver names and the
// function-key texts with their stored forms.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "base/options.h"
#include "shell/namefiles.h"
#include "shell/profile.h"
#include "shell/userlist.h"
#include "support/bytewriter.h"
#include "support/testutil.h"

namespace fs = std::filesystem;
using testutil::ByteWriter;

namespace {

class UserFiles : public ::testing::Test {
protected:
    void SetUp() override {
        fs::remove_all("data");
        fs::create_directories("data/misc");
        Options = OptionValues{};
        Player = PlayerProfile{};
        FreeUserList();
    }
    void TearDown() override {
        FreeUserList();
        chmod("data/misc", 0755);
    }
};

// The bytes of a player file of version before the car records.
ByteWriter PlayerHead(int version, int32_t flags) {
    ByteWriter w(version, "VKRPLY");
    w.I32(77).I32(12);                            // reserved, driver model
    w.U8(3).U8(1).U8(2).U8(0).U8(0).U8(0).U8(1);  // horn .. auto clutch H shifter
    w.Zeros(5);
    w.U8(0).U8(1).U8(1).U8(0);  // brake helps, speed and pressure units
    for (int i = 0; i < 256; ++i) w.U8(static_cast<uint32_t>(i));
    if (version >= 6) w.I32(flags);
    const char helmet[16] = "HEL_RED";
    for (char c : helmet) w.U8(static_cast<uint8_t>(c));
    const char plate[8] = {'V', 'K', '-', '1', '2', '3', '4', '5'};
    for (char c : plate) w.U8(static_cast<uint8_t>(c));
    return w;
}

void CarRecord(ByteWriter& w, int32_t colour, const char* skin, const char* engine) {
    w.I32(colour);
    char s[16] = {};
    std::strncpy(s, skin, 15);
    for (char c : s) w.U8(static_cast<uint8_t>(c));
    if (!engine) return;
    char e[32] = {};
    std::strncpy(e, engine, 31);
    for (char c : e) w.U8(static_cast<uint8_t>(c));
}

}  // namespace

TEST_F(UserFiles, PlayerProfileRoundTripsEveryField) {
    std::strcpy(Options.plyName, "Rhea");
    SetPlayerDefaults();
    Player.reserved = -5;
    Player.driverModel = 41;
    Player.horn = 4;
    Player.driverPosition = 1;
    Player.gearShiftMode = 2;
    Player.autoGearShift = 0;
    Player.autoClutchSequential = 0;
    Player.autoClutchHSequential = 0;
    Player.autoClutchHShifter = 1;
    Player.brakeHelpKeyboard = 0;
    Player.brakeHelpWheel = 1;
    Player.speedUnit = 1;
    Player.pressureUnit = 0;
    for (int i = 0; i < 256; ++i) Player.lessonRecord[i] = static_cast<uint8_t>(255 - i);
    std::strcpy(Player.helmetSkin, "HEL_STRIPE");
    std::memcpy(Player.plateText, "ABCDEFGH", 8);
    Player.cars[0] = {7, "RED", "sport"};
    Player.cars[19] = {-1, "MINE", ""};
    ASSERT_TRUE(SavePlayer());
    EXPECT_EQ(fs::file_size("data/misc/Rhea.ply"), 320u + 20 * 52);
    EXPECT_FALSE(fs::exists("data/misc/Rhea.ply.tmp"));
    std::vector<uint8_t> bytes = testutil::ReadBytes("data/misc/Rhea.ply");
    EXPECT_EQ(bytes[288], 3);   // content flags
    EXPECT_EQ(bytes[316], 20);  // car record count

    const PlayerProfile saved = Player;
    Player = PlayerProfile{};
    ASSERT_EQ(LoadPlayer(false), 1);
    EXPECT_EQ(std::memcmp(&Player, &saved, sizeof Player), 0);
}

TEST_F(UserFiles, OlderPlayerFilesConvert) {
    std::strcpy(Options.plyName, "Old");
    {
        // Version 5: 20-byte car records, no flags: no engine names, no lessons.
        ByteWriter w = PlayerHead(5, 0);
        w.U8(2).Zeros(3);
        CarRecord(w, 4, "BLUE", nullptr);
        CarRecord(w, -1, "OWN", nullptr);
        ASSERT_TRUE(testutil::WriteBytes("data/misc/Old.ply", w.bytes));
        Player.cars[5].colourIndex = 9;  // a record the file does not hold stays
        ASSERT_EQ(LoadPlayer(false), 1);
        EXPECT_EQ(Player.driverModel, 12);
        EXPECT_EQ(Player.autoClutchSequential, 1);
        EXPECT_EQ(Player.autoClutchHSequential, 1);
        EXPECT_EQ(Player.autoClutchHShifter, 0);
        EXPECT_EQ(Player.lessonRecord[100], 0);
        EXPECT_EQ(Player.cars[0].colourIndex, 4);
        EXPECT_STREQ(Player.cars[1].skinName, "OWN");
        EXPECT_STREQ(Player.cars[1].engineName, "");
        EXPECT_EQ(Player.cars[5].colourIndex, 9);
        EXPECT_STREQ(Player.helmetSkin, "HEL_RED");
    }
    {
        // Version 6 with both flags: 52-byte records; records past 20 are dropped.
        ByteWriter w = PlayerHead(6, 3);
        w.U8(22).Zeros(3);
        for (int i = 0; i < 22; ++i) CarRecord(w, i, "S", "engine");
        ASSERT_TRUE(testutil::WriteBytes("data/misc/Old.ply", w.bytes));
        ASSERT_EQ(LoadPlayer(false), 1);
        EXPECT_EQ(Player.autoClutchHShifter, 0);  // forced whatever the file said
        EXPECT_EQ(Player.lessonRecord[100], 100);
        EXPECT_EQ(Player.cars[19].colourIndex, 19);
        EXPECT_STREQ(Player.cars[19].engineName, "engine");
    }
    {
        // Too old, foreign, cut short, or a name that is not a plain file name:
        // not read, defaults when asked.
        ASSERT_TRUE(testutil::WriteBytes("data/misc/Old.ply", PlayerHead(4, 0).bytes));
        Player.driverModel = 55;
        EXPECT_EQ(LoadPlayer(false), 0);
        EXPECT_EQ(Player.driverModel, 55);
        ByteWriter cut = PlayerHead(7, 3);
        cut.U8(20).Zeros(3);
        CarRecord(cut, 1, "X", "Y");
        ASSERT_TRUE(testutil::WriteBytes("data/misc/Old.ply", cut.bytes));
        EXPECT_EQ(LoadPlayer(true), 0);
        EXPECT_EQ(Player.driverModel, 30);
        std::strcpy(Options.plyName, "..\\..\\Old");
        EXPECT_FALSE(SavePlayer());
        EXPECT_EQ(LoadPlayer(false), 0);
        Options.plyName[0] = 0;
        EXPECT_FALSE(SavePlayer());
    }
}

TEST_F(UserFiles, PlayerFlagsByControlModeAndGearbox) {
    // Keyboard and mouse (the control mode without controllers).
    Player.autoGearShift = 1;
    Player.brakeHelpKeyboard = 1;
    EXPECT_EQ(ViewFlagsForMode(1), PF_AUTO_GEARS | PF_AUTO_CLUTCH | PF_BRAKE_HELP);
    Player.autoGearShift = 0;
    Player.brakeHelpKeyboard = 0;
    Player.autoClutchHSequential = 0;
    EXPECT_EQ(ViewFlagsForMode(1), 0u);
    Player.autoClutchSequential = 1;
    EXPECT_EQ(ViewFlagsForMode(3), PF_AUTO_CLUTCH);
    EXPECT_EQ(ViewFlagsForMode(0), PF_AUTO_CLUTCH);  // paddle shift: always an automatic clutch
    Options.driverPosView = 1;
    Player.driverPosition = 1;
    Options.steerKb = 2;
    EXPECT_EQ(PlayerViewFlags(0), PF_DRIVER_POS_VIEW | PF_AUTO_CLUTCH | PF_DRIVER_LEFT | PF_KB_STABILISED);
}

TEST_F(UserFiles, UserListKeepsItsOrderAndGrowsThroughItsFile) {
    LoadUserList();
    EXPECT_EQ(LocalUsers.capacity, USER_LIST_GROWTH);
    EXPECT_EQ(FindUserById(5), nullptr);
    ASSERT_TRUE(AddUser(500, "middle"));
    ASSERT_TRUE(AddUser(100, "first"));
    ASSERT_TRUE(AddUser(900, "a name far longer than twenty-three"));
    EXPECT_EQ(LocalUsers.entries[0].number, 100);
    EXPECT_EQ(LocalUsers.entries[2].number, 900);
    EXPECT_STREQ(FindUserById(900)->name, "a name far longer than ");
    EXPECT_EQ(FindUserById(901), nullptr);
    EXPECT_EQ(FindUserById(99), nullptr);
    ASSERT_TRUE(SaveUserList());
    EXPECT_EQ(fs::file_size("data/misc/usr.bin"), 16u + 3 * 32);

    LoadUserList();
    EXPECT_EQ(LocalUsers.count, 3);
    EXPECT_EQ(LocalUsers.capacity, 67);
    EXPECT_STREQ(FindUserById(500)->name, "middle");
    // Unchanged since read: not written again.
    fs::remove("data/misc/usr.bin");
    SaveUserList();
    EXPECT_FALSE(fs::exists("data/misc/usr.bin"));

    // The 64th addition fills the list: it is written and read back with room.
    for (int i = 0; i < 64; ++i) ASSERT_TRUE(AddUser(1000 + i, "u"));
    EXPECT_EQ(LocalUsers.count, 67);
    EXPECT_EQ(LocalUsers.capacity, 67 + 64);
    EXPECT_EQ(fs::file_size("data/misc/usr.bin"), 16u + 67 * 32);
    EXPECT_EQ(FindUserById(1063)->number, 1063);
}

TEST_F(UserFiles, FullUserListThatCannotBeSavedGrowsInMemory) {
    if (geteuid() == 0) {
        // Root writes anywhere: a folder in the way of the file stops it instead.
        fs::create_directories("data/misc/usr.bin.tmp");
        fs::create_directories("data/misc/usr.bin");
    } else {
        ASSERT_EQ(chmod("data/misc", 0555), 0);
    }
    LoadUserList();
    for (int i = 0; i < 70; ++i) ASSERT_TRUE(AddUser(70 - i, "n"));
    EXPECT_EQ(LocalUsers.count, 70);
    EXPECT_GE(LocalUsers.capacity, 71);
    for (int i = 1; i <= 70; ++i) ASSERT_NE(FindUserById(i), nullptr) << i;
    EXPECT_EQ(LocalUsers.entries[0].number, 1);
}

TEST_F(UserFiles, UserListFilesThatLieAreRefused) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    ByteWriter lying(0, "VKRUSR");
    lying.I32(1000).I32(0).I32(1).Zeros(28);
    ByteWriter unsorted(0, "VKRUSR");
    unsorted.I32(2).I32(0).I32(9).Zeros(28).I32(3).Zeros(28);
    ByteWriter negative(0, "VKRUSR");
    negative.I32(-4).I32(0);
    for (const Case& c : {Case{"count past the end", lying.bytes}, Case{"not ascending", unsorted.bytes},
                          Case{"negative count", negative.bytes}}) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(testutil::WriteBytes("data/misc/usr.bin", c.bytes));
        LoadUserList();
        EXPECT_EQ(LocalUsers.count, 0);
        EXPECT_EQ(LocalUsers.capacity, USER_LIST_GROWTH);
    }
}

TEST_F(UserFiles, DriverNamesLoadWithTheirDefaults) {
    SetDefaultDriverNames();
    EXPECT_STREQ(AIDriverNames[0].name, "AI 1");
    EXPECT_STREQ(AIDriverNames[31].plate, "AI 32");
    std::strcpy(AIDriverNames[3].name, "Vera Lind");
    std::memcpy(AIDriverNames[3].plate, "VERA0001", 8);
    AIDriverNames[3].flag = 1;
    AIDriverNames[3].extra[1] = 0xAB;
    ASSERT_TRUE(WriteDriverNames());
    EXPECT_EQ(fs::file_size("data/misc/drv.nam"), 12u + 32 * 36);
    SetDefaultDriverNames();
    ReadDriverNames();
    EXPECT_STREQ(AIDriverNames[3].name, "Vera Lind");
    EXPECT_EQ(std::memcmp(AIDriverNames[3].plate, "VERA0001", 8), 0);
    EXPECT_EQ(AIDriverNames[3].extra[1], 0xAB);
    EXPECT_EQ(FindDriverName("VERA LIND"), 3);
    EXPECT_EQ(FindDriverName("Nobody"), 0);

    // A name of 24 characters takes its default; a flag of 5 reads as 1;
    // a short count leaves the rest at their defaults.
    ByteWriter w(246, "QXAINM");
    w.U8(2).Zeros(3);
    for (int i = 0; i < 24; ++i) w.U8('x');
    w.Zeros(8).U8(0).Zeros(3);
    const char name[24] = "Juno";
    for (char c : name) w.U8(static_cast<uint8_t>(c));
    w.Zeros(8).U8(5).Zeros(3);
    ASSERT_TRUE(testutil::WriteBytes("data/misc/drv.nam", w.bytes));
    ReadDriverNames();
    EXPECT_STREQ(AIDriverNames[0].name, "AI 1");
    EXPECT_STREQ(AIDriverNames[1].name, "Juno");
    EXPECT_EQ(AIDriverNames[1].flag, 1);
    EXPECT_STREQ(AIDriverNames[3].name, "AI 4");
}

TEST_F(UserFiles, FunctionKeyTextsByVersionAndTheirDefaults) {
    ByteWriter w(248, "QXAINM");
    for (int i = 0; i < 16; ++i) {
        char text[64] = {};
        if (i == 0) std::strcpy(text, "/spec");
        if (i == 9) std::strcpy(text, "see you");
        for (char c : text) w.U8(static_cast<uint8_t>(c));
    }
    ASSERT_TRUE(testutil::WriteBytes("data/misc/fkeys.msg", w.bytes));
    std::memset(FunctionKeyTexts, 0, sizeof FunctionKeyTexts);
    ReadFunctionKeyTexts();
    EXPECT_STREQ(FunctionKeyTexts[0], "/spec");
    EXPECT_STREQ(FunctionKeyTexts[1], ":-)");  // empty slots take their default
    EXPECT_STREQ(FunctionKeyTexts[9], "see you");
    EXPECT_STREQ(FunctionKeyTexts[23], "/exit");  // beyond the file's 16
    EXPECT_STREQ(FunctionKeyTexts[5], "");

    std::strcpy(FunctionKeyTexts[31], std::string(63, 'z').c_str());
    ASSERT_TRUE(WriteFunctionKeyTexts());
    EXPECT_EQ(fs::file_size("data/misc/fkeys.msg"), 8u + 32 * 64);
    std::memset(FunctionKeyTexts, 0, sizeof FunctionKeyTexts);
    ReadFunctionKeyTexts();
    EXPECT_STREQ(FunctionKeyTexts[31], std::string(63, 'z').c_str());
    EXPECT_STREQ(FunctionKeyTexts[0], "/spec");
}
