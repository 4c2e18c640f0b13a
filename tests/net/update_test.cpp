// The automatic update against a small HTTP server of the test's own on
// 127.0.0.1: files signed with a key pair the test makes, the restarter data
// file of the packages, and files that are refused.
#include <gtest/gtest.h>
#include <sodium.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include "base/checksum.h"
#include "base/options.h"
#include "http_fixture.h"
#include "net/httpdownload.h"
#include "net/update.h"
#include "net_fixture.h"
#include "platform/clock.h"
#include "shell/messagelist.h"
#include "shell/messages.h"
#include "shell/process.h"
#include "support/testutil.h"
#include "support/update_keys.h"

namespace {

namespace fs = std::filesystem;

using KeyPair = UpdateKeyPair;

std::string EntryFrame(int count, const std::string& name, const std::string& data, int run, const char* arg = "",
                       int mirrorUse = 0) {
    UpdateEntry e{};
    std::memcpy(e.tag, "AUI", 4);
    e.count = uint8_t(count);
    e.mirrorUse = uint8_t(mirrorUse);
    e.run = uint8_t(run);
    std::snprintf(e.description, sizeof e.description, "the %s", name.c_str());
    std::snprintf(e.fileName, sizeof e.fileName, "%s", name.c_str());
    std::snprintf(e.argument, sizeof e.argument, "%s", arg);
    e.size = uint32_t(data.size());
    e.crc = CrcBlock(data.data(), int(data.size()));
    return std::string(reinterpret_cast<char*>(&e), sizeof e);
}

const uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

class AutoUpdate : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_GE(sodium_init(), 0);
        ClearUpdate();
        ResetMessageLists();
        ClearShownMessages();
        SetUpdatePublicKey(keys.pk);
        savedTimeout = DownloadTimeoutMs;
        DownloadTimeoutMs = 1000;
        testutil::WriteBytes("vkr_restart", std::vector<uint8_t>{'#', '!'});
    }
    void TearDown() override {
        ClearUpdate();
        const uint8_t none[UPDATE_KEY_BYTES] = {};
        SetUpdatePublicKey(none);
        DownloadTimeoutMs = savedTimeout;
        Options.updateServer[0] = 0;
        for (const char* f : {"vkr_restart", "vkr_restart.bin", "upd_pack.exe", "upd_notes.txt", "upd_pack.exe.part",
                              "upd_pack.exe.sig", "restarter_args.txt"})
            fs::remove(f);
    }
    // Serves the files by their paths below "/upd/".
    std::unique_ptr<httpfix::Server> Serve() {
        auto server = std::make_unique<httpfix::Server>([this](const std::string& request) {
            const size_t a = request.find(' ') + 1, b = request.find(' ', a);
            const std::string path = request.substr(a, b - a);
            auto it = files.find(path);
            if (it == files.end()) return httpfix::Reply{httpfix::Response("404 Not Found", "")};
            return httpfix::Reply{httpfix::Response("200 OK", it->second)};
        });
        std::snprintf(Options.updateServer, sizeof Options.updateServer, "%s/upd", server->Address().c_str());
        return server;
    }
    void Publish(const std::string& name, const std::string& data, const KeyPair& signer) {
        files["/upd/" + name] = data;
        files["/upd/" + name + ".sig"] = signer.Sign(name, data);
    }
    static UpdateState Run() {
        for (int i = 0; i < 5000 && UpdateStatus() == UPDATE_RUNNING; ++i) {
            UpdateFrame();
            plat::SleepMs(1);
        }
        return UpdateStatus();
    }
    KeyPair keys;
    std::map<std::string, std::string> files;
    int savedTimeout = 0;
};

TEST_F(AutoUpdate, SignedFilesAreInstalledAndThePackagesListedForTheRestarter) {
    const std::string pack(3000, 'p'), notes = "what is new";
    Publish("upd_pack.exe", pack, keys);
    Publish("upd_notes.txt", notes, keys);
    auto server = Serve();
    const std::string first = EntryFrame(2, "upd_pack.exe", pack, 1, "/S"), second = EntryFrame(2, "upd_notes.txt", notes, 0);
    ASSERT_EQ(BeginUpdate(Bytes(first), UPDATE_ENTRY_BYTES), 1);
    ASSERT_TRUE(AddUpdateEntry(Bytes(second), UPDATE_ENTRY_BYTES));
    EXPECT_FALSE(AddUpdateEntry(Bytes(second), UPDATE_ENTRY_BYTES)) << "no more announced";
    ASSERT_EQ(StartUpdate(0), nullptr);
    ASSERT_EQ(Run(), UPDATE_READY);
    EXPECT_EQ(testutil::ReadBytes("upd_pack.exe").size(), pack.size());
    EXPECT_EQ(testutil::ReadText("upd_notes.txt"), notes);
    // The restarter checks the package's signature again before it runs it.
    EXPECT_EQ(testutil::ReadText("upd_pack.exe.sig"), keys.Sign("upd_pack.exe", pack));
    EXPECT_FALSE(fs::exists("upd_notes.txt.sig"));
    EXPECT_EQ(netfix::CountMessages("Downloaded : upd_pack.exe"), 1);
    // The count, then one 48-byte record: the package and its argument.
    const std::vector<uint8_t> data = testutil::ReadBytes("vkr_restart.bin");
    ASSERT_EQ(data.size(), 4u + 48u);
    EXPECT_EQ(data[0], 1);
    EXPECT_STREQ(reinterpret_cast<const char*>(data.data() + 4), "upd_pack.exe");
    EXPECT_STREQ(reinterpret_cast<const char*>(data.data() + 4 + 40), "/S");
    EXPECT_EQ(server->Requests().size(), 4u);
    // Again with both in place: only the signatures are fetched.
    ClearUpdate();
    ASSERT_EQ(BeginUpdate(Bytes(first), UPDATE_ENTRY_BYTES), 1);
    ASSERT_TRUE(AddUpdateEntry(Bytes(second), UPDATE_ENTRY_BYTES));
    ASSERT_EQ(StartUpdate(0), nullptr);
    ASSERT_EQ(Run(), UPDATE_READY);
    EXPECT_EQ(server->Requests().size(), 6u);
}

// Once every file is in, the restarter is started with the data file's
// name and the program closes; before that nothing is started.
TEST_F(AutoUpdate, AReadyUpdateStartsTheRestarterWithItsDataFileAndTheProgramCloses) {
    const std::string notes = "what is new";
    Publish("upd_notes.txt", notes, keys);
    auto server = Serve();
    testutil::WriteText("vkr_restart", "#!/bin/sh\necho \"$0 $*\" > restarter_args.txt\n");
    fs::permissions("vkr_restart", fs::perms::owner_all);
    EXPECT_STREQ(StartRestarter(nullptr), "Did not receive automatic update information");
    ASSERT_EQ(BeginUpdate(Bytes(EntryFrame(1, "upd_notes.txt", notes, 0)), UPDATE_ENTRY_BYTES), 1);
    ASSERT_EQ(StartUpdate(0), nullptr);
    ASSERT_EQ(Run(), UPDATE_READY);
    EXPECT_EQ(CloseAllScreens, 0);
    plat::Process restarter;
    ASSERT_EQ(StartRestarter(&restarter), nullptr);
    EXPECT_EQ(plat::WaitProcess(&restarter, 20000), 0);
    EXPECT_EQ(testutil::ReadText("restarter_args.txt"), "./vkr_restart vkr_restart.bin\n");
    EXPECT_NE(CloseAllScreens, 0);
    CloseAllScreens = 0;
    fs::remove("vkr_restart");
    EXPECT_STREQ(StartRestarter(nullptr), "Could not open the restarter program");
}

// A file whose signature does not hold under the built-in key is removed
// and never listed, however right its size and checksum.
TEST_F(AutoUpdate, AFileWithoutAValidSignatureIsRemovedAndTheUpdateStops) {
    const std::string pack(2000, 'q');
    const KeyPair stranger;
    struct Case {
        const char* name;
        std::function<void()> publish;
        const char* message;
    } cases[] = {
        {"another key", [&] { Publish("upd_pack.exe", pack, stranger); }, "DOWNLOAD : Corrupted file - upd_pack.exe"},
        {"another file's signature",
         [&] {
             Publish("upd_pack.exe", pack, keys);
             files["/upd/upd_pack.exe.sig"] = keys.Sign("upd_other.exe", pack);
         },
         "DOWNLOAD : Corrupted file - upd_pack.exe"},
        {"no signature",
         [&] {
             Publish("upd_pack.exe", pack, keys);
             files.erase("/upd/upd_pack.exe.sig");
         },
         "DOWNLOAD : Not found - upd_pack.exe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        files.clear();
        ResetMessageLists();
        ClearShownMessages();
        c.publish();
        auto server = Serve();
        const std::string entry = EntryFrame(1, "upd_pack.exe", pack, 1);
        ClearUpdate();
        ASSERT_EQ(BeginUpdate(Bytes(entry), UPDATE_ENTRY_BYTES), 1);
        ASSERT_EQ(StartUpdate(0), nullptr);
        EXPECT_EQ(Run(), UPDATE_FAILED);
        EXPECT_EQ(netfix::CountMessages(c.message), 1);
        EXPECT_FALSE(fs::exists("upd_pack.exe"));
        EXPECT_FALSE(fs::exists("upd_pack.exe.part"));
        EXPECT_FALSE(fs::exists("vkr_restart.bin"));
    }
    // Without a built-in key nothing verifies.
    const uint8_t none[UPDATE_KEY_BYTES] = {};
    SetUpdatePublicKey(none);
    const std::string sig = keys.Sign("upd_pack.exe", pack);
    EXPECT_FALSE(VerifyUpdateSignature("upd_pack.exe", Bytes(pack), pack.size(), Bytes(sig)));
}

TEST_F(AutoUpdate, FramesThatNameAPlaceOutsideTheProgramFolderAreRefused) {
    for (const char* name : {"../evil.exe", "/etc/evil", "C:evil.exe", "dir\\evil.exe", "a/../../b", "dir/"}) {
        const std::string frame = EntryFrame(1, name, "x", 1);
        EXPECT_EQ(BeginUpdate(Bytes(frame), UPDATE_ENTRY_BYTES), 0) << name;
    }
    std::string frame = EntryFrame(1, "data/new/track.wld", "x", 0);
    EXPECT_EQ(BeginUpdate(Bytes(frame), UPDATE_ENTRY_BYTES - 4), 0) << "short frame";
    std::memset(frame.data() + 80, 'x', 40);  // the name without its end
    EXPECT_EQ(BeginUpdate(Bytes(frame), UPDATE_ENTRY_BYTES), 0);
    EXPECT_EQ(BeginUpdate(Bytes(EntryFrame(1, "data/new/track.wld", "x", 0)), UPDATE_ENTRY_BYTES), 1);
    MirrorEntry m{};
    std::memcpy(m.tag, "MIR", 4);
    std::strcpy(m.prefix, "mirror.example/vkr");  // no "/" at its end
    std::strcpy(m.name, "North");
    EXPECT_FALSE(AddMirror(reinterpret_cast<uint8_t*>(&m), MIRROR_ENTRY_BYTES));
    std::strcpy(m.prefix, "mirror.example/vkr/");
    EXPECT_TRUE(AddMirror(reinterpret_cast<uint8_t*>(&m), MIRROR_ENTRY_BYTES));
    EXPECT_EQ(UpdateMirrorCount(), 2);
    fs::remove("vkr_restart");
    EXPECT_STREQ(StartUpdate(1), "Could not open the restarter program");
}

}  // namespace
