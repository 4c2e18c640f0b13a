// The restarter's run; see restarter/restarter.h.
#include "restarter/restarter.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/handover.h"

extern char** environ;

namespace {

constexpr char kCaption[] = "Velkor Restarter";
constexpr int kNameBytes = 40;  // the data file's name and its terminator
// The program is looked for once a second; after 30 sightings it has not
// closed.
constexpr int kSightingsMax = 30;
constexpr int kLookPauseMs = 1000;
constexpr int kPauseMs = 100;
// An update lists at most 255 files (its count is one byte), so a longer
// list is no list of the program's.
constexpr uint32_t kRecordsMax = 255;

void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

int Fail(const char* text) {
    RestarterShow(kCaption, text, RESTARTER_WARNING);
    return 1;
}

// The command line as one text; its first word is the data file's name.
std::string CommandLine(int argc, char** argv) {
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) line += ' ';
        line += argv[i];
    }
    return line;
}

bool ReadWhole(const std::string& path, std::vector<uint8_t>* out) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    out->clear();
    uint8_t block[4096];
    size_t n;
    while ((n = std::fread(block, 1, sizeof block, f)) > 0) out->insert(out->end(), block, block + n);
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

// The package's path inside the program folder once every link is
// followed.
bool InsideProgramFolder(const char* path) {
    char folder[PATH_MAX], real[PATH_MAX];
    if (!realpath(".", folder) || !realpath(path, real)) return false;
    const size_t n = std::strlen(folder);
    return std::strncmp(real, folder, n) == 0 && real[n] == '/';
}

// Why a package may not run, or null when it may: its name, its place
// and its signature are checked again here, since the files may have
// changed since the program downloaded them.
const char* PackageRefusal(const RestarterRecord& r, const uint8_t key[UPDATE_KEY_BYTES]) {
    if (!std::memchr(r.path, 0, sizeof r.path) || !std::memchr(r.argument, 0, sizeof r.argument) ||
        !IsSafeUpdateFileName(r.path) || !InsideProgramFolder(r.path))
        return "The package lies outside the program's folder : %s";
    for (const char* a = r.argument; *a; ++a)
        if (static_cast<unsigned char>(*a) <= ' ' || static_cast<unsigned char>(*a) > 126)
            return "The package has an invalid argument : %s";
    std::vector<uint8_t> data, signature;
    if (!ReadWhole(r.path, &data) || !ReadWhole(std::string(r.path) + UPDATE_SIGNATURE_SUFFIX, &signature) ||
        signature.size() != UPDATE_SIGNATURE_BYTES ||
        !VerifyUpdateSignatureWithKey(key, r.path, data.data(), data.size(), signature.data()))
        return "The package is not signed by Velkor : %s";
    return nullptr;
}

// Starts path directly (no shell) with args; waits for it to end when
// asked. False when it could not be started.
bool Start(const char* path, char* const* args, bool wait) {
    pid_t pid;
    if (posix_spawn(&pid, path, nullptr, nullptr, args, environ) != 0) return false;
    if (!wait) return true;
    int status;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) break;
    return true;
}

bool RunPackage(const RestarterRecord& r) {
    // A downloaded file arrives without leave to run.
    struct stat st;
    if (stat(r.path, &st) != 0 || chmod(r.path, (st.st_mode & 07777) | S_IXUSR) != 0) return false;
    char path[UPDATE_NAME_BYTES], argument[8];
    std::memcpy(path, r.path, sizeof path);
    std::memcpy(argument, r.argument, sizeof argument);
    char* args[] = {path, argument[0] ? argument : nullptr, nullptr};
    return Start(path, args, true);
}

}  // namespace

int RestarterMain(int argc, char** argv, const uint8_t key[UPDATE_KEY_BYTES]) {
    const std::string line = CommandLine(argc, argv);
    const std::string name = line.substr(0, line.find(' '));
    if (line.empty()) {
        RestarterShow(kCaption, "Part of the automatic update system", RESTARTER_INFORMATION);
        return 1;
    }
    // The program of this folder listens for hand-overs while it runs.
    for (int sightings = 0;;) {
        Pause(kLookPauseMs);
        if (!plat::HandOverInstanceRunning()) break;
        if (++sightings >= kSightingsMax) return Fail("VKR did not close");
    }
    Pause(kPauseMs);

    // A name that does not fit the program's buffer names no file of its.
    FILE* f = name.empty() || name.size() >= kNameBytes ? nullptr : std::fopen(name.c_str(), "rb");
    if (!f) return Fail("Could not open the info file");
    uint8_t head[4];
    if (std::fread(head, 1, 4, f) != 4) {
        std::fclose(f);
        return Fail("Invalid info file");
    }
    const uint32_t count = uint32_t(head[0]) | uint32_t(head[1]) << 8 | uint32_t(head[2]) << 16 |
                           uint32_t(head[3]) << 24;
    std::vector<RestarterRecord> records;
    RestarterRecord r;
    while (count <= kRecordsMax && records.size() < count && std::fread(&r, sizeof r, 1, f) == 1)
        records.push_back(r);
    std::fclose(f);
    // The data file goes before the list is judged.
    Pause(kPauseMs);
    std::remove(name.c_str());
    Pause(kPauseMs);
    if (records.size() < count) return Fail("Error reading info file");

    size_t started = 0;
    for (const RestarterRecord& record : records) {
        char path[UPDATE_NAME_BYTES + 1] = {}, text[256] = {};
        std::memcpy(path, record.path, UPDATE_NAME_BYTES);
        if (const char* refusal = PackageRefusal(record, key))
            std::snprintf(text, sizeof text, refusal, path);
        else if (!RunPackage(record))
            std::snprintf(text, sizeof text,
                          "Could not extract : %s\n\nThis may be solved by running VKR as administrator", path);
        Pause(kPauseMs);
        if (!text[0]) {
            ++started;
            continue;
        }
        RestarterShow(kCaption, text, RESTARTER_WARNING);
        // Nothing has changed yet: nothing to restart.
        if (started == 0) return 1;
        break;
    }

    const bool restart = RestarterAsk("Update completed", "Restart Velkor?");
    for (size_t i = 0; i < started; ++i) {
        std::remove(records[i].path);
        std::remove((std::string(records[i].path) + UPDATE_SIGNATURE_SUFFIX).c_str());
        Pause(kPauseMs);
    }
    if (!restart) return 0;
    char program[] = "VKR";
    char* args[] = {program, nullptr};
    return Start("./VKR", args, false) ? 0 : Fail("Could not restart VKR");
}
