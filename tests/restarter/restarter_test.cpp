// The restarter as a real process in a folder of the test's own: packages
// are small shell scripts signed with a key pair the test makes, listed in
// the data file by the program's own writer.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "net/update.h"
#include "support/testutil.h"
#include "support/update_keys.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Outcome {
    int code = -1;
    std::string said;  // standard error: the texts without a display
};

class Restarter : public ::testing::Test {
protected:
    // A package that adds its letter and argument to marker.txt.
    void Package(const std::string& path, const std::string& letter, const UpdateKeyPair& signer) {
        const std::string script = "#!/bin/sh\necho " + letter + "$1 >> marker.txt\n";
        const std::string where = path[0] == '/' ? path : dir.file(path);
        fs::create_directories(fs::path(where).parent_path());
        ASSERT_TRUE(testutil::WriteText(where, script));
        ASSERT_TRUE(testutil::WriteText(where + ".sig", signer.Sign(path, script)));
    }
    void List(const std::vector<std::pair<std::string, std::string>>& packages) {
        std::vector<RestarterRecord> records;
        for (const auto& [path, argument] : packages) {
            RestarterRecord r{};
            std::snprintf(r.path, sizeof r.path, "%s", path.c_str());
            std::snprintf(r.argument, sizeof r.argument, "%s", argument.c_str());
            records.push_back(r);
        }
        ASSERT_TRUE(WriteRestarterDataFile(DataFile().c_str(), records.data(), int(records.size())));
    }
    std::string DataFile() const { return dir.file("vkr_restart.bin"); }
    std::string Marker() const { return testutil::ReadText(dir.file("marker.txt")); }

    // Runs the restarter in the folder without a display, with the test's
    // key; ended by its id if it overruns.
    Outcome Run(std::vector<std::string> words) {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e)
            if (std::strncmp(*e, "DISPLAY=", 8) && std::strncmp(*e, "WAYLAND_DISPLAY=", 16)) env.push_back(*e);
        env.push_back("VKR_RESTART_TEST_KEY=" + keys.PublicHex());
        words.insert(words.begin(), VKR_RESTART_PROGRAM);
        std::vector<char*> argv, envp;
        for (auto& w : words) argv.push_back(w.data());
        for (auto& e : env) envp.push_back(e.data());
        argv.push_back(nullptr);
        envp.push_back(nullptr);
        const std::string said = dir.file("said.txt");
        const pid_t pid = fork();
        if (pid == 0) {
            FILE* err = std::fopen(said.c_str(), "w");
            if (!err || chdir(dir.path().c_str()) != 0) _exit(126);
            dup2(fileno(err), 2);
            execve(argv[0], argv.data(), envp.data());
            _exit(127);
        }
        Outcome out;
        if (pid < 0) return out;
        int status = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (waitpid(pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                ADD_FAILURE() << "the restarter did not end";
                return out;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        out.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        out.said = testutil::ReadText(said);
        return out;
    }
    testutil::TempDir dir;
    UpdateKeyPair keys;
};

TEST_F(Restarter, SignedPackagesRunInOrderThenTheyAndTheDataFileAreGone) {
    Package("pkg_a.sh", "a", keys);
    Package("tools/pkg_b.sh", "b", keys);
    List({{"pkg_a.sh", "x7"}, {"tools/pkg_b.sh", ""}});
    const Outcome out = Run({"vkr_restart.bin", "further", "words"});
    EXPECT_EQ(out.code, 0) << out.said;
    EXPECT_EQ(Marker(), "ax7\nb\n");
    EXPECT_NE(out.said.find("[Update completed] Restart Velkor?"), std::string::npos) << out.said;
    for (const char* gone : {"vkr_restart.bin", "pkg_a.sh", "pkg_a.sh.sig", "tools/pkg_b.sh", "tools/pkg_b.sh.sig"})
        EXPECT_FALSE(fs::exists(dir.file(gone))) << gone;
}

// A first package that may not run: nothing runs, nothing is deleted but
// the data file, and the question is not asked.
TEST_F(Restarter, APackageThatMayNotRunIsRefusedWithItsText) {
    const UpdateKeyPair stranger;
    const std::string outside = "/tmp/vkr_restart_test_" + std::to_string(getpid()) + ".sh";
    struct Case {
        const char* what;
        std::string path;
        std::function<void()> make;
        const char* text;
    } cases[] = {
        {"signed by another key", "pkg_a.sh", [&] { Package("pkg_a.sh", "a", stranger); },
         "The package is not signed by Velkor : pkg_a.sh"},
        {"changed after signing", "pkg_a.sh",
         [&] {
             Package("pkg_a.sh", "a", keys);
             testutil::WriteText(dir.file("pkg_a.sh"), "#!/bin/sh\necho evil >> marker.txt\n");
         },
         "The package is not signed by Velkor : pkg_a.sh"},
        {"no signature", "pkg_a.sh",
         [&] {
             Package("pkg_a.sh", "a", keys);
             fs::remove(dir.file("pkg_a.sh.sig"));
         },
         "The package is not signed by Velkor : pkg_a.sh"},
        {"absolute", outside, [&] { Package(outside, "a", keys); }, "outside the program's folder"},
        {"up a folder", "sub/../pkg_a.sh", [&] { Package("sub/../pkg_a.sh", "a", keys); },
         "outside the program's folder : sub/../pkg_a.sh"},
        {"a colon", "c:pkg.sh", [&] { Package("c:pkg.sh", "a", keys); }, "outside the program's folder : c:pkg.sh"},
        {"a backslash", "sub\\pkg.sh", [&] { Package("sub\\pkg.sh", "a", keys); }, "outside the program's folder"},
        {"a link out of the folder", "link.sh",
         [&] {
             Package(outside, "a", keys);
             fs::create_symlink(outside, dir.file("link.sh"));
             testutil::WriteText(dir.file("link.sh.sig"), keys.Sign("link.sh", testutil::ReadText(outside)));
         },
         "outside the program's folder : link.sh"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir.path());
        fs::create_directories(dir.path());
        c.make();
        List({{c.path, ""}, {"pkg_b.sh", ""}});
        Package("pkg_b.sh", "b", keys);
        const Outcome out = Run({"vkr_restart.bin"});
        EXPECT_EQ(out.code, 1);
        EXPECT_NE(out.said.find(c.text), std::string::npos) << out.said;
        EXPECT_EQ(out.said.find("Restart Velkor?"), std::string::npos);
        EXPECT_FALSE(fs::exists(dir.file("marker.txt"))) << Marker();
        EXPECT_FALSE(fs::exists(DataFile()));
        EXPECT_TRUE(fs::exists(dir.file("pkg_b.sh")));
        fs::remove(outside);
        fs::remove(outside + ".sig");
    }
}

// The first package ran: a refused second one ends the list, the question
// is asked and only the first is deleted.
TEST_F(Restarter, ARefusedSecondPackageLeavesTheFirstDoneAndDeleted) {
    const UpdateKeyPair stranger;
    Package("pkg_a.sh", "a", keys);
    Package("pkg_b.sh", "b", stranger);
    Package("pkg_c.sh", "c", keys);
    List({{"pkg_a.sh", ""}, {"pkg_b.sh", ""}, {"pkg_c.sh", ""}});
    const Outcome out = Run({"vkr_restart.bin"});
    EXPECT_EQ(out.code, 0) << out.said;
    EXPECT_EQ(Marker(), "a\n");
    EXPECT_NE(out.said.find("The package is not signed by Velkor : pkg_b.sh"), std::string::npos) << out.said;
    EXPECT_NE(out.said.find("Restart Velkor?"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir.file("pkg_a.sh")));
    EXPECT_TRUE(fs::exists(dir.file("pkg_b.sh")));
    EXPECT_TRUE(fs::exists(dir.file("pkg_c.sh")));
}

TEST_F(Restarter, AnEmptyCommandLineOnlySaysWhatTheProgramIs) {
    const Outcome out = Run({});
    EXPECT_EQ(out.code, 1);
    EXPECT_EQ(out.said, "[Velkor Restarter] Part of the automatic update system\n");
}

TEST_F(Restarter, ADataFileThatCannotBeReadEndsTheRunWithItsText) {
    const RestarterRecord one{};
    std::vector<uint8_t> oneOfTwo = {2, 0, 0, 0};
    oneOfTwo.insert(oneOfTwo.end(), reinterpret_cast<const uint8_t*>(&one),
                    reinterpret_cast<const uint8_t*>(&one) + sizeof one);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* text;
        bool stays;
    } cases[] = {
        {"no whole count", {1, 0}, "Invalid info file", true},
        {"fewer records than the count", oneOfTwo, "Error reading info file", false},
        {"a count no update has", {0xff, 0xff, 0xff, 0xff}, "Error reading info file", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(testutil::WriteBytes(DataFile(), c.bytes));
        const Outcome out = Run({"vkr_restart.bin"});
        EXPECT_EQ(out.code, 1);
        EXPECT_EQ(out.said, std::string("[Velkor Restarter] ") + c.text + "\n");
        EXPECT_EQ(fs::exists(DataFile()), c.stays);
        fs::remove(DataFile());
    }
    // A first word that is empty names no file.
    const Outcome out = Run({"", "vkr_restart.bin"});
    EXPECT_EQ(out.code, 1);
    EXPECT_EQ(out.said, "[Velkor Restarter] Could not open the info file\n");
}

}  // namespace
