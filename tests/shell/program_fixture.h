#pragma once
// Runs the built program as a child process in a folder of its own that
// holds the content start-up requires.
#include <signal.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/process.h"
#include "support/datalinks.h"
#include "support/testutil.h"

namespace programtest {

namespace fs = std::filesystem;

// Copies the default content start-up checks into folder/data.
inline void AddRequiredContent(const std::string& folder) {
    std::vector<std::string> files = {"data/language/English.txt", "data/abc/vkr.abc"};
    // The default skins (the helmet's too) and engine files of the car models.
    std::vector<std::string> generated;
    testutil::GeneratedFiles(testutil::DataRoot(), &generated);
    for (const std::string& file : generated)
        if (file.rfind("data/skins_dds/", 0) == 0 || file.rfind("data/engine/", 0) == 0) files.push_back(file);
    for (const std::string& file : files) {
        fs::path to = fs::path(folder) / file;
        fs::create_directories(to.parent_path());
        fs::copy_file(fs::path(testutil::DataRoot()) / file, to, fs::copy_options::overwrite_existing);
    }
}

// A folder root/name of its own whose data folder sees the generated data
// (links to each of its folders), with an empty replay folder of its own.
inline std::string MakeLinkedDataFolder(const std::string& root, const std::string& name) {
    const std::string dir = root + "/" + name;
    std::error_code ec;
    fs::create_directories(dir + "/data/spr", ec);
    for (const fs::directory_entry& e : fs::directory_iterator(fs::path(testutil::DataRoot()) / "data", ec))
        if (e.path().filename() != "spr") fs::create_symlink(e.path(), fs::path(dir) / "data" / e.path().filename(), ec);
    return dir;
}

// The command line of a guest program that joins the host on 127.0.0.1 at
// hostPort as the named player, remote-controlled on its Dexlink port.
inline std::vector<std::string> GuestArguments(uint16_t hostPort, const std::string& name, uint16_t dexlink,
                                               const std::vector<std::string>& more) {
    std::vector<std::string> args = {"/mp=127.0.0.1", std::to_string(hostPort)};
    args.insert(args.end(), more.begin(), more.end());
    args.push_back("/player=" + name);
    args.push_back("/dexlink=" + std::to_string(dexlink));
    return args;
}

inline bool Start(plat::Process* p, const std::string& program, const char* name,
                  const std::vector<std::string>& arguments, const std::string& folder) {
    std::vector<const char*> args = {name};
    for (const std::string& a : arguments) args.push_back(a.c_str());
    args.push_back(nullptr);
    return plat::StartProcess(p, program.c_str(), args.data(), folder.c_str());
}

// Kills a child that is still running when the test ends early.
struct KillOnExit {
    plat::Process* process;
    ~KillOnExit() {
        if (process->pid > 0 && kill(process->pid, 0) == 0) plat::WaitProcess(process, 0);
    }
};

// Runs program with the arguments in folder; result its exit code.
inline int RunVkr(const std::string& program, const char* name, const std::vector<std::string>& arguments,
                  const std::string& folder, uint32_t timeoutMs = 20000) {
    plat::Process p;
    if (!Start(&p, program, name, arguments, folder)) return -100;
    return plat::WaitProcess(&p, timeoutMs);
}

// Runs program with the arguments in folder, its standard output and error
// into outputFile; result its exit code (-1 when it had to be killed after
// timeoutMs).
inline int RunVkrCapturing(const std::string& program, const std::vector<std::string>& arguments,
                           const std::string& folder, const std::string& outputFile,
                           uint32_t timeoutMs = 20000) {
    std::vector<std::string> shell = {"-c", "out=$1; shift; exec \"$@\" > \"$out\" 2>&1", "sh", outputFile,
                                      program};
    shell.insert(shell.end(), arguments.begin(), arguments.end());
    plat::Process p;
    if (!Start(&p, "/bin/sh", "sh", shell, folder)) return -100;
    return plat::WaitProcess(&p, timeoutMs);
}

// Waits until the file holds text (at most timeoutMs).
inline bool WaitForText(const std::string& file, const std::string& text, uint32_t timeoutMs = 10000) {
    const uint32_t start = plat::TimeMs();
    while (static_cast<uint32_t>(plat::TimeMs() - start) < timeoutMs) {
        if (testutil::ReadText(file).find(text) != std::string::npos) return true;
        plat::SleepMs(10);
    }
    return false;
}

// The debug log's lines without their time stamps ("Mmm dd hh:mm:ss ").
inline std::vector<std::string> LogLines(const std::string& file) {
    std::vector<std::string> lines;
    std::string text = testutil::ReadText(file);
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        lines.push_back(line.size() > 16 ? line.substr(16) : "");
        at = end + 1;
    }
    return lines;
}

}  // namespace programtest
