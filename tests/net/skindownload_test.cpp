// Skin downloads against a small HTTP server of the test's own on
// 127.0.0.1: the request the skin server gets, a skin installed, and each
// failure with its message and no file left behind.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "base/options.h"
#include "http_fixture.h"
#include "net_fixture.h"
#include "net/httpdownload.h"
#include "net/skindownload.h"
#include "platform/clock.h"
#include "race/gameview.h"
#include "scene/render.h"
#include "screens/services.h"
#include "shell/messagelist.h"
#include "shell/messages.h"
#include "support/testutil.h"

namespace {

namespace fs = std::filesystem;

class SkinDownloads : public ::testing::Test {
protected:
    void SetUp() override {
        ClearSkinDownloads();
        ResetMessageLists();
        ClearShownMessages();
        savedServer = Options.skinServer;
        savedTimeout = DownloadTimeoutMs;
        DownloadTimeoutMs = 1000;
        GameMode = 1;
    }
    void TearDown() override {
        ClearSkinDownloads();
        SafeSet(savedServer);
        DownloadTimeoutMs = savedTimeout;
        for (const char* skin : {"red+1 #b", "resumed", "missing", "truncated", "huge", "silent", "unsized", "garbage",
                                 "broken"}) {
            const std::string file = std::string("data/skins/XRG_") + skin + ".jpg";
            fs::remove(file);
            fs::remove(file + ".part");
        }
    }
    static void SafeSet(const std::string& server) {
        std::snprintf(Options.skinServer, sizeof Options.skinServer, "%s", server.c_str());
    }
    // Runs the queue until the pair is no longer pending (10 s at most);
    // the failure's message, or "" after a success.
    static std::string Finish(const char* car, const char* skin) {
        std::string result;
        for (int i = 0; i < 10000 && SkinDownloadPending(car, skin); ++i) {
            StartNextSkinDownload();
            if (const char* r = TakeSkinDownloadResult()) result = r;
            plat::SleepMs(1);
        }
        if (const char* r = TakeSkinDownloadResult()) result = r;
        EXPECT_FALSE(SkinDownloadPending(car, skin));
        return result;
    }
    static bool Shown(const char* text) { return netfix::CountMessages(text) > 0; }
    std::string savedServer;
    int savedTimeout = 0;
};

TEST_F(SkinDownloads, ASkinComesFromTheSkinServerAndIsInstalledWhole) {
    const std::string jpeg = httpfix::JpegBytes();
    ASSERT_FALSE(jpeg.empty());
    httpfix::Server server([&](const std::string&) { return httpfix::Reply{httpfix::Response("200 OK", jpeg)}; });
    SafeSet(server.Address());
    ASSERT_TRUE(RequestSkinDownload("XRG", "red+1 #b"));
    EXPECT_TRUE(RequestSkinDownload("XRG", "red+1 #b")) << "already queued";
    SkinDownloadInfo queued[4];
    EXPECT_EQ(ListSkinDownloads(queued, 4), 1);
    EXPECT_EQ(Finish("XRG", "red+1 #b"), "");
    ASSERT_EQ(server.Requests().size(), 1u);
    const std::string request = server.Requests()[0];
    EXPECT_EQ(request.rfind("GET /XRG/512/XRG_RED%2B1%20%23B.JPG HTTP/1.1\r\n", 0), 0u) << request;
    EXPECT_NE(request.find("User-Agent: VKR\r\n"), std::string::npos);
    EXPECT_EQ(request.find("Range:"), std::string::npos);
    EXPECT_TRUE(CarSkinFileExists("XRG", "red+1 #b"));
    EXPECT_EQ(testutil::ReadBytes("data/skins/XRG_red+1 #b.jpg").size(), jpeg.size());
    EXPECT_FALSE(fs::exists("data/skins/XRG_red+1 #b.jpg.part"));
    EXPECT_TRUE(Shown("Downloaded Skin : XRG_red+1 #b"));
    // Present now: asked again, nothing is queued.
    EXPECT_TRUE(RequestSkinDownload("XRG", "red+1 #b"));
    EXPECT_EQ(ListSkinDownloads(nullptr, 0), 0);
}

// Each way a download goes wrong: its message, and neither the skin nor its
// partial file on disk. A drop after some data is resumed once with a byte
// range: the first case succeeds on it, the truncated one drops again.
TEST_F(SkinDownloads, AFailedDownloadSaysWhyAndLeavesNoFile) {
    const std::string jpeg = httpfix::JpegBytes();
    const std::string head = jpeg.substr(0, 100);
    struct Case {
        const char* name;
        std::function<httpfix::Reply(const std::string&, int)> answer;
        const char* message;  // "" succeeds
        int requests;
    } cases[] = {
        {"resumed",
         [&](const std::string& r, int n) {
             if (n == 0) return httpfix::Reply{httpfix::Response("200 OK", head, long(jpeg.size()))};
             EXPECT_NE(r.find("Range: bytes=100-\r\n"), std::string::npos) << r;
             const std::string range =
                 "Content-Range: bytes 100-" + std::to_string(jpeg.size() - 1) + "/" + std::to_string(jpeg.size()) + "\r\n";
             return httpfix::Reply{httpfix::Response("206 Partial Content", jpeg.substr(100), -1, range)};
         },
         "", 2},
        {"missing", [&](const std::string&, int) { return httpfix::Reply{httpfix::Response("404 Not Found", "gone")}; },
         "SKIN : Not found - XRG_missing", 1},
        {"truncated",
         [&](const std::string&, int) {
             return httpfix::Reply{httpfix::Response("200 OK", head, long(jpeg.size()))};
         },
         "SKIN : Socket closed - XRG_truncated", 2},
        {"huge",
         [&](const std::string&, int) { return httpfix::Reply{httpfix::Response("200 OK", head, 1048577)}; },
         "SKIN : File is too big - XRG_huge", 1},
        {"silent", [&](const std::string&, int) { return httpfix::Reply{"", true}; }, "SKIN : Time out - XRG_silent",
         1},
        {"unsized", [&](const std::string&, int) { return httpfix::Reply{httpfix::Response("200 OK", jpeg, -2)}; },
         "SKIN : No file size info - XRG_unsized", 1},
        {"garbage",
         [&](const std::string&, int) { return httpfix::Reply{httpfix::Response("200 OK", std::string(900, 'x'))}; },
         "SKIN : Corrupted file - XRG_garbage", 1},
        {"broken",
         [&](const std::string&, int) { return httpfix::Reply{httpfix::Response("500 Server Broke", "")}; },
         "SKIN : Unknown file transfer error (500 Server Broke) - XRG_broken", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int served = 0;
        httpfix::Server server([&](const std::string& r) { return c.answer(r, served++); });
        SafeSet(server.Address());
        ASSERT_TRUE(RequestSkinDownload("XRG", c.name));
        EXPECT_EQ(Finish("XRG", c.name), c.message);
        EXPECT_EQ(int(server.Requests().size()), c.requests);
        const std::string file = std::string("data/skins/XRG_") + c.name + ".jpg";
        EXPECT_EQ(fs::exists(file), c.message[0] == 0);
        EXPECT_FALSE(fs::exists(file + ".part"));
        EXPECT_EQ(SkinDownloadConnectFailed(), false);
    }
}

TEST_F(SkinDownloads, RequestsAreRefusedWithoutAServerForBadNamesAndBeyondTheQueue) {
    EXPECT_FALSE(RequestSkinDownload("XRG", "red")) << "no skin server: nothing is asked";
    SafeSet("127.0.0.1:1");
    for (const char* bad : {"../cfg", "a/b", "a\\b", "C:x", ""}) EXPECT_FALSE(RequestSkinDownload("XRG", bad)) << bad;
    EXPECT_FALSE(RequestSkinDownload("X/G", "red"));
    for (int i = 0; i < 80; ++i) ASSERT_TRUE(RequestSkinDownload("XRG", ("s" + std::to_string(i)).c_str()));
    EXPECT_FALSE(RequestSkinDownload("XRG", "s80"));
    EXPECT_TRUE(Shown("Can't download skin - queue is full : s80"));
    EXPECT_EQ(ListSkinDownloads(nullptr, 0), 80);
    // Nothing listens there: the first download cannot connect.
    Finish("XRG", "s0");
    EXPECT_TRUE(SkinDownloadConnectFailed());
    // Without a server the waiting requests go (the one running ends by
    // itself).
    SafeSet("");
    StartNextSkinDownload();
    EXPECT_LE(ListSkinDownloads(nullptr, 0), 1);
    EXPECT_TRUE(netfix::WaitUntil([] {
        StartNextSkinDownload();
        return ListSkinDownloads(nullptr, 0) == 0;
    }));
}

}  // namespace
