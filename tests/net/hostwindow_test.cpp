// The dedicated host's status display: its rows, the typed line, the
// repaint schedule and the status file it keeps.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "base/options.h"
#include "base/services.h"
#include "net/hostwindow.h"
#include "net/session.h"
#include "net/sessionstatus.h"
#include "platform/clock.h"
#include "shell/messagelist.h"
#include "shell/textentry.h"
#include "support/session_helpers.h"
#include "support/testutil.h"

namespace {

class HostWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetLocalSession();
        ResetMessageLists();
        Options = OptionValues();
        std::strcpy(Options.gameName, "Night Races");
        SetSessionTrack("velkorring", 2, 1, 0);
        DedicatedMode = 2;
        plat::SetTestClock(true, 1000);
        HostWindowInit();
    }
    void TearDown() override {
        HostWindowFree();
        plat::SetTestClock(false);
        DedicatedMode = 0;
        ResetLocalSession();
    }
    static void Type(const std::string& text) {
        for (char c : text) HostWindowOnKey(static_cast<unsigned char>(c));
    }
    static const HostWindowText* RowText(int row, int x = 0) {
        static HostWindowText rows[HOST_WINDOW_TEXTS];
        const int n = HostWindowLayout(rows, HOST_WINDOW_TEXTS);
        for (int i = 0; i < n; ++i)
            if (rows[i].row == row && rows[i].x == x) return &rows[i];
        return nullptr;
    }
};

TEST_F(HostWindowTest, TheRowsShowTheHostItsConnectionsAndTheLastMessages) {
    ASSERT_NE(RowText(0), nullptr);
    EXPECT_STREQ(RowText(0)->text, "VKR dedicated host 0.7A");
    EXPECT_STREQ(RowText(3)->text, "Status : OFF LINE   Track : VE2R");
    EXPECT_STREQ(RowText(5)->text, "Night Races");
    sessionfix::LiveHost(true);
    for (int c = 0; c < 30; ++c) sessionfix::Connection(c, uint8_t(c), "", ("user" + std::to_string(c)).c_str());
    Session.connections[12].userName[0] = 0;
    EXPECT_STREQ(RowText(3)->text, "Status : ON LINE   Track : VE2R");
    EXPECT_STREQ(RowText(7)->text, "user0");
    EXPECT_STREQ(RowText(18)->text, "user11");
    ASSERT_NE(RowText(7, HOST_WINDOW_SECOND_COLUMN_X), nullptr) << "the 13th at x 100 in row 7";
    EXPECT_STREQ(RowText(7, HOST_WINDOW_SECOND_COLUMN_X)->text, "?");
    EXPECT_STREQ(RowText(18, HOST_WINDOW_SECOND_COLUMN_X)->text, "user23");
    HostWindowText rows[HOST_WINDOW_TEXTS];
    const int n = HostWindowLayout(rows, HOST_WINDOW_TEXTS);
    int connections = 0;
    for (int i = 0; i < n; ++i) connections += rows[i].row >= 7 && rows[i].row <= 18;
    EXPECT_EQ(connections, 24) << "never more than 24";
    // Driver names instead of user names.
    std::strcpy(Session.connections[0].playerName, "Lead Foot");
    ToggleHostWindowNames();
    EXPECT_STREQ(RowText(7)->text, "Lead Foot");
    // The twelve "?" lines keep real messages at the shown end of the list.
    EXPECT_EQ(RowText(22), nullptr);
    Msg("first", Colour{1, 2, 3, 0});
    ASSERT_NE(RowText(22), nullptr);
    EXPECT_STREQ(RowText(22)->text, "first");
    EXPECT_EQ(RowText(22)->colour.b, 3);
}

TEST_F(HostWindowTest, EnterRunsTheTypedLineAndEscapeEmptiesIt) {
    Type("/echo from the console");
    ASSERT_NE(RowText(20), nullptr);
    EXPECT_STREQ(RowText(20)->text, "/echo from the console");
    HostWindowOnKey(13);
    EXPECT_EQ(RowText(20), nullptr) << "an empty line again";
    bool shown = false;
    for (const MessageLine& m : MessageLines) shown |= std::strcmp(m.text, "from the console") == 0;
    EXPECT_TRUE(shown);
    Type("half a li");
    HostWindowOnKey(27);
    EXPECT_STREQ(TextEntry::text, "");
    EXPECT_EQ(RowText(20), nullptr);
}

TEST_F(HostWindowTest, ABurstIsPaintedAQuietMomentAfterItsLastChangeAndNeverMuchLater) {
    HostWindowUpdate();
    const int before = HostWindow.paints;
    // Changes every 100 ms: the quiet moment never comes, the latest does.
    for (int step = 0; step < 2; ++step) {
        Type("x");
        HostWindowUpdate();
        plat::AdvanceTestClock(100);
        HostWindowUpdate();
        EXPECT_EQ(HostWindow.paints, before);
    }
    Type("x");
    HostWindowUpdate();
    plat::AdvanceTestClock(41);
    HostWindowUpdate();
    EXPECT_EQ(HostWindow.paints, before + 1) << "241 ms after the first change";
    // A single change waits 120 ms.
    Type("y");
    HostWindowUpdate();
    plat::AdvanceTestClock(120);
    HostWindowUpdate();
    EXPECT_EQ(HostWindow.paints, before + 1);
    plat::AdvanceTestClock(1);
    HostWindowUpdate();
    EXPECT_EQ(HostWindow.paints, before + 2);
    // Nothing changed: nothing painted.
    plat::AdvanceTestClock(1000);
    HostWindowUpdate();
    EXPECT_EQ(HostWindow.paints, before + 2);
}

TEST_F(HostWindowTest, TheStatusFileHoldsTheDisplayBehindItsKeys) {
    std::strcpy(Options.gamePort, "63999");
    HostWindowPaint();
    std::string file = testutil::ReadText("host63999.txt");
    EXPECT_NE(file.find("status=offline\n"), std::string::npos) << file;
    EXPECT_NE(file.find("screen=Status : OFF LINE   Track : VE2R\n"), std::string::npos) << file;
    sessionfix::LiveHost(true);
    Session.online = true;
    sessionfix::Connection(1, 1, "", "visitor");
    HostWindowPaint();
    file = testutil::ReadText("host63999.txt");
    EXPECT_NE(file.find("guests=1\n"), std::string::npos) << file;
    EXPECT_NE(file.find("screen=visitor\n"), std::string::npos) << file;
    EXPECT_EQ(std::filesystem::status("host63999.txt").permissions() & std::filesystem::perms::others_read,
              std::filesystem::perms::none);
    std::filesystem::remove("host63999.txt");
}

}  // namespace
