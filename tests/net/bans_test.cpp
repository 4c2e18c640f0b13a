// The host's ban list and the guest's stored host passwords: their files,
// the expiry of bans, kicks and bans of running connections.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/checksum.h"
#include "net/bans.h"
#include "net/connections.h"
#include "net/session.h"
#include "net_fixture.h"
#include "platform/wallclock.h"
#include "shell/messagelist.h"
#include "support/session_helpers.h"
#include "support/testutil.h"

namespace {

using Bytes = std::vector<uint8_t>;
constexpr uint64_t kMinute = 600000000ull;

uint64_t At(int hour, int minute, int second = 0) { return plat::UtcToFileTime(2024, 5, 17, hour, minute, second, 0); }

mode_t FileMode(const char* path) {
    struct stat st {};
    stat(path, &st);
    return st.st_mode & 0777;
}

class Bans : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories("data/misc");
        std::filesystem::remove(BAN_FILE_PATH);
        std::filesystem::remove(PASSWORD_FILE_PATH);
        BanList.count = 0;
        ClearStoredPasswords();
        ResetMessageLists();
        plat::SetTestWallClock(true, At(10, 0));
    }
    void TearDown() override {
        plat::SetTestWallClock(false);
        BanList.count = 0;
        ClearStoredPasswords();
    }
    static constexpr const char* BAN_FILE_PATH = "data/misc/bans.ban";
    static constexpr const char* PASSWORD_FILE_PATH = "data/misc/ssp.bin";
};

bool Shown(const char* text) { return netfix::OnScreen(text); }

TEST_F(Bans, ATwelveHourBanLastsTwelveHoursAndNotAMomentLonger) {
    AddBan("bob", 0);
    ASSERT_EQ(BanList.count, 1);
    EXPECT_EQ(BanList.bans[0].hours, 12u);
    plat::SetTestWallClock(true, At(21, 59));
    EXPECT_TRUE(IsUserBanned("BOB")) << "names compare without case";
    plat::SetTestWallClock(true, At(22, 0));
    EXPECT_TRUE(IsUserBanned("bob")) << "exactly twelve hours old";
    plat::SetTestWallClock(true, At(22, 0) + 1);
    EXPECT_FALSE(IsUserBanned("bob"));
    EXPECT_EQ(BanList.count, 0);
}

TEST_F(Bans, BanningAgainReplacesTheBanAndTheLongestBanIs255Days) {
    AddBan("alice", 2);
    AddBan("bob", 3);
    plat::SetTestWallClock(true, At(12, 0));
    AddBan("BOB", 1);
    ASSERT_EQ(BanList.count, 2) << "no second record";
    EXPECT_STREQ(BanList.bans[1].userName, "bob") << "the record keeps its place and name";
    EXPECT_EQ(BanList.bans[1].hours, 24u);
    EXPECT_EQ(BanList.bans[1].time, At(12, 0));
    AddBan("carol", 999);
    EXPECT_EQ(BanList.bans[2].hours, 255u * 24u);
    // A full list gives up its oldest ban.
    for (int i = 0; i < BANS_MAX; ++i) {
        BanList.bans[i] = BanRecord{};
        std::snprintf(BanList.bans[i].userName, BAN_NAME_BYTES, "user%d", i);
        BanList.bans[i].time = At(10, 0);
        BanList.bans[i].hours = 120;
    }
    BanList.count = BANS_MAX;
    AddBan("newcomer", 5);
    EXPECT_EQ(BanList.count, BANS_MAX);
    EXPECT_STREQ(BanList.bans[0].userName, "user1");
    EXPECT_STREQ(BanList.bans[BANS_MAX - 1].userName, "newcomer");
}

TEST_F(Bans, TheFileIsPrivateAndReadsBackAndADamagedOneIsAnEmptyList) {
    AddBan("a_rather_long_user_name_here", 0);  // cut to 23 characters
    AddBan("dave", 4);
    EXPECT_EQ(FileMode(BAN_FILE_PATH), 0600u);
    const Bytes bytes = testutil::ReadBytes(BAN_FILE_PATH);
    ASSERT_EQ(bytes.size(), 16u + 2 * 40u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 6), "VKRBAN");
    EXPECT_EQ(bytes[6], 0x00);
    EXPECT_EQ(bytes[7], 0xF6);
    EXPECT_EQ((Bytes(bytes.begin() + 8, bytes.begin() + 16)), (Bytes{0, 0, 0, 0, 2, 0, 0, 0}));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[16])), "a_rather_long_user_name");
    EXPECT_EQ(bytes[16 + 40 + 32], 96) << "4 days in hours";
    BanList.count = 0;
    LoadBans();
    ASSERT_EQ(BanList.count, 2);
    EXPECT_EQ(BanList.bans[1].time, At(10, 0));

    // A reserved word of 1 after the header: the file is damaged.
    Bytes damaged = bytes;
    damaged[8] = 1;
    ASSERT_TRUE(testutil::WriteBytes(BAN_FILE_PATH, damaged));
    LoadBans();
    EXPECT_EQ(BanList.count, 0);
    EXPECT_TRUE(Shown("File is corrupted :"));
    // A count beyond the records held reads only the whole records; a
    // missing file leaves the list as it is.
    Bytes cut = bytes;
    cut[12] = 200;
    cut.resize(cut.size() - 10);
    ASSERT_TRUE(testutil::WriteBytes(BAN_FILE_PATH, cut));
    LoadBans();
    EXPECT_EQ(BanList.count, 1);
    std::filesystem::remove(BAN_FILE_PATH);
    LoadBans();
    EXPECT_EQ(BanList.count, 1);
}

TEST_F(Bans, AKickReachesTheFirstAdmittedConnectionOfTheNameFromTheGivenRecord) {
    netfix::ResetNet();
    ResetLocalSession();
    sessionfix::LiveHost(true);
    for (int c = 1; c <= 3; ++c) {
        sessionfix::Connection(c, uint8_t(c), ("Driver " + std::to_string(c)).c_str(), c == 2 ? "other" : "twin");
        ConnTable.records[c - 1].connectionNumber = uint8_t(c);
    }
    ConnTable.admitted = 3;
    BanUser("TWIN", false, 0, &ConnTable.records[0]);
    EXPECT_EQ(Session.connections[1].leaveReason, LEAVE_KICKED);
    EXPECT_EQ(Session.connections[3].leaveReason, LEAVE_NONE);
    EXPECT_EQ(BanList.count, 0) << "a kick is no ban";
    // From the second record on, the ban reaches the second "twin".
    BanUser("twin", true, 3, &ConnTable.records[1]);
    EXPECT_EQ(Session.connections[3].leaveReason, LEAVE_BANNED);
    EXPECT_EQ(Session.connections[2].leaveReason, LEAVE_NONE);
    EXPECT_TRUE(IsUserBanned("twin"));
    EXPECT_TRUE(Shown("User is banned for 3 days"));
    BanUser("ghost", true, 0, nullptr);
    EXPECT_TRUE(Shown("12 hour ban imposed on user name"));
    EXPECT_TRUE(IsUserBanned("ghost"));
    ConnTable.admitted = 0;
    netfix::ResetNet();
    ResetLocalSession();
}

TEST_F(Bans, StoredPasswordsAreKeyedByTheHostAndKeptInAPrivateFile) {
    const uint32_t byName = StoredPasswordKey(true, "Fast Laps", nullptr, nullptr);
    EXPECT_EQ(byName, StoredPasswordKey(true, "fast LAPS", nullptr, nullptr));
    EXPECT_EQ(byName, CrcAddString(0, "FAST LAPS"));
    const uint32_t byAddress = StoredPasswordKey(false, nullptr, "10.0.0.7", "63392");
    EXPECT_EQ(byAddress, CrcAddString(0, "10.0.0.7:63392"));

    StorePassword(byName, "secret");
    StorePassword(byAddress, "");  // an unknown host with an empty field: kept
    ASSERT_EQ(StoredPasswords.count, 2);
    EXPECT_EQ(FileMode(PASSWORD_FILE_PATH), 0600u);
    char field[STORED_PASSWORD_BYTES] = "left over";
    LookUpStoredPassword(byName, field);
    EXPECT_STREQ(field, "secret");
    StorePassword(byName, "a_password_longer_than_15");
    ClearStoredPasswords();
    LoadStoredPasswords();
    ASSERT_EQ(StoredPasswords.count, 2);
    LookUpStoredPassword(byName, field);
    EXPECT_STREQ(field, "a_password_long");
    LookUpStoredPassword(12345, field);
    EXPECT_STREQ(field, "") << "an unknown host clears the field";
    // An empty field forgets the host.
    StorePassword(byName, "");
    EXPECT_EQ(StoredPasswords.count, 1);
    EXPECT_EQ(FindStoredPassword(byName), nullptr);
    StorePassword(byAddress, "");
    EXPECT_EQ(StoredPasswords.count, 0);
    EXPECT_EQ(testutil::ReadBytes(PASSWORD_FILE_PATH), (Bytes{'V', 'K', 'R', 'S', 'S', 'P', 0, 0, 0, 0, 0, 0}));
    // A negative count is a damaged file.
    StorePassword(byName, "x");
    ASSERT_TRUE(testutil::WriteBytes(PASSWORD_FILE_PATH, {'V', 'K', 'R', 'S', 'S', 'P', 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
    LoadStoredPasswords();
    EXPECT_EQ(StoredPasswords.count, 0);
    EXPECT_TRUE(Shown("File is corrupted :"));
}

}  // namespace
