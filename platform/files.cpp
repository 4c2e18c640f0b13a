#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/textcase.h"

namespace plat {

namespace {

// Seconds between 1 January 1601 and 1 January 1970.
constexpr uint64_t kEpochDelta = 11644473600ULL;

uint64_t ToFileTime(const struct timespec& ts) {
    return (static_cast<uint64_t>(ts.tv_sec) + kEpochDelta) * 10000000ULL +
           static_cast<uint64_t>(ts.tv_nsec) / 100;
}

// Finds name in folder dir without regard to case; the first match in byte
// order of the names wins so the answer does not depend on the folder's
// internal order.
bool FindNoCase(const std::string& dir, const std::string& name, std::string* found) {
    DIR* d = opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return false;
    bool any = false;
    std::string best;
    while (struct dirent* e = readdir(d)) {
        if (EqualAsciiNoCase(e->d_name, name.c_str())) {
            if (!any || best > e->d_name) best = e->d_name;
            any = true;
        }
    }
    closedir(d);
    if (any) *found = best;
    return any;
}

}  // namespace

bool NormalisePath(const char* path, char* out, size_t size) {
    if (!path || !out || size == 0) return false;
    size_t n = std::strlen(path);
    if (n + 1 > size) {
        out[0] = 0;
        return false;
    }
    for (size_t i = 0; i <= n; ++i) out[i] = path[i] == '\\' ? '/' : path[i];
    return true;
}

bool ResolvePath(const char* path, char* out, size_t size) {
    char norm[MAX_PATH_LEN];
    if (!NormalisePath(path, norm, sizeof norm)) {
        if (size) out[0] = 0;
        return false;
    }
    struct stat st;
    if (stat(norm, &st) == 0) {
        if (std::strlen(norm) + 1 > size) return false;
        std::strcpy(out, norm);
        return true;
    }
    // Walk the components, matching each without regard to case.
    std::string result;
    std::string rest = norm;
    bool absolute = !rest.empty() && rest[0] == '/';
    if (absolute) result = "/";
    size_t pos = absolute ? 1 : 0;
    bool exists = true;
    while (pos <= rest.size()) {
        size_t slash = rest.find('/', pos);
        std::string comp = rest.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
        pos = slash == std::string::npos ? rest.size() + 1 : slash + 1;
        if (comp.empty()) continue;
        std::string dir = result;
        std::string joined = (result.empty() || result == "/") ? result + comp : result + "/" + comp;
        if (exists && comp != "." && comp != "..") {
            struct stat cs;
            if (stat(joined.c_str(), &cs) != 0) {
                std::string found;
                std::string searchDir = dir.empty() ? "." : dir;
                if (FindNoCase(searchDir, comp, &found))
                    joined = (result.empty() || result == "/") ? result + found : result + "/" + found;
                else
                    exists = false;
            }
        }
        result = joined;
    }
    if (result.size() + 1 > size) {
        out[0] = 0;
        return false;
    }
    std::strcpy(out, result.c_str());
    return exists;
}

FILE* OpenFile(const char* path, const char* mode) {
    char resolved[MAX_PATH_LEN];
    ResolvePath(path, resolved, sizeof resolved);
    if (!resolved[0]) return nullptr;
    return std::fopen(resolved, mode);
}

bool PathExists(const char* path) {
    char resolved[MAX_PATH_LEN];
    return ResolvePath(path, resolved, sizeof resolved);
}

bool IsDirectory(const char* path) {
    char resolved[MAX_PATH_LEN];
    if (!ResolvePath(path, resolved, sizeof resolved)) return false;
    struct stat st;
    return stat(resolved, &st) == 0 && S_ISDIR(st.st_mode);
}

bool MakeDirectory(const char* path) {
    char resolved[MAX_PATH_LEN];
    if (ResolvePath(path, resolved, sizeof resolved)) return IsDirectory(resolved);
    if (!resolved[0]) return false;
    if (mkdir(resolved, 0755) == 0) return true;
    return errno == EEXIST && IsDirectory(resolved);
}

bool RemoveFile(const char* path) {
    char resolved[MAX_PATH_LEN];
    if (!ResolvePath(path, resolved, sizeof resolved)) return false;
    return unlink(resolved) == 0;
}

bool RenameReplace(const char* from, const char* to) {
    char a[MAX_PATH_LEN], b[MAX_PATH_LEN];
    if (!ResolvePath(from, a, sizeof a)) return false;
    ResolvePath(to, b, sizeof b);
    if (!b[0]) return false;
    return rename(a, b) == 0;
}

bool SyncFile(FILE* f) {
    if (!f) return false;
    if (std::fflush(f) != 0) return false;
    return fsync(fileno(f)) == 0;
}

bool MakeOwnerOnly(const char* path) {
    char resolved[MAX_PATH_LEN];
    if (!ResolvePath(path, resolved, sizeof resolved)) return false;
    return chmod(resolved, S_IRUSR | S_IWUSR) == 0;
}

FILE* OpenFileOwnerOnly(const char* path, const char* mode) {
    char resolved[MAX_PATH_LEN];
    ResolvePath(path, resolved, sizeof resolved);
    if (!resolved[0]) return nullptr;
    int fd = open(resolved, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0) return nullptr;
    // An existing file keeps its old mode through open(): narrow it too.
    if (fchmod(fd, S_IRUSR | S_IWUSR) != 0) {
        close(fd);
        return nullptr;
    }
    FILE* f = fdopen(fd, mode);
    if (!f) close(fd);
    return f;
}

FILE* OpenFileLocked(const char* path, const char* mode, bool* busy) {
    if (busy) *busy = false;
    char resolved[MAX_PATH_LEN];
    ResolvePath(path, resolved, sizeof resolved);
    if (!resolved[0]) return nullptr;
    // Not emptied on opening: only the holder of the lock may do that.
    int fd = open(resolved, O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    struct stat st;
    if (fstat(fd, &st) != 0) {
        close(fd);
        return nullptr;
    }
    // Only a file is locked: a device or a pipe (/dev/null, /dev/full) is
    // shared by every program of the machine and holds no bytes to mix, and
    // a lock on it would refuse every other writer of it.
    const bool regular = S_ISREG(st.st_mode);
    if (regular && flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (busy) *busy = errno == EWOULDBLOCK;
        close(fd);
        return nullptr;
    }
    // Devices and pipes have nothing to empty.
    bool emptied = !regular || ftruncate(fd, 0) == 0;
    FILE* f = emptied ? fdopen(fd, mode) : nullptr;
    if (!f) close(fd);
    return f;
}

bool SystemCopyFile(const char* from, const char* to) {
    FILE* in = OpenFile(from, "rb");
    if (!in) return false;
    FILE* out = OpenFile(to, "wb");
    if (!out) {
        std::fclose(in);
        return false;
    }
    char buf[65536];
    bool ok = true;
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, in)) > 0) {
        if (std::fwrite(buf, 1, n, out) != n) {
            ok = false;
            break;
        }
    }
    if (std::ferror(in)) ok = false;
    std::fclose(in);
    if (std::fclose(out) != 0) ok = false;
    return ok;
}

bool GetFileWriteTime(const char* path, uint64_t* fileTime) {
    char resolved[MAX_PATH_LEN];
    if (!ResolvePath(path, resolved, sizeof resolved)) return false;
    struct stat st;
    if (stat(resolved, &st) != 0) return false;
    *fileTime = ToFileTime(st.st_mtim);
    return true;
}

bool SetFileTimes(const char* path, uint64_t fileTime) {
    char resolved[MAX_PATH_LEN];
    if (!ResolvePath(path, resolved, sizeof resolved)) return false;
    if (fileTime < kEpochDelta * 10000000ULL) return false;
    uint64_t since1970 = fileTime - kEpochDelta * 10000000ULL;
    struct timespec times[2];
    times[0].tv_sec = static_cast<time_t>(since1970 / 10000000ULL);
    times[0].tv_nsec = static_cast<long>((since1970 % 10000000ULL) * 100);
    times[1] = times[0];
    // Linux keeps no settable creation time; the access and write times
    // both take the value.
    return utimensat(AT_FDCWD, resolved, times, 0) == 0;
}

uint64_t SystemFileTimeNow() {
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return ToFileTime(ts);
}

bool WildcardMatch(const char* pattern, const char* name) {
    const char* starP = nullptr;
    const char* starN = nullptr;
    while (*name) {
        if (*pattern == '*') {
            starP = pattern++;
            starN = name;
        } else if (*pattern == '?' || AsciiLower(static_cast<unsigned char>(*pattern)) ==
                                          AsciiLower(static_cast<unsigned char>(*name))) {
            ++pattern;
            ++name;
        } else if (starP) {
            pattern = starP + 1;
            name = ++starN;
        } else {
            return false;
        }
    }
    while (*pattern == '*') ++pattern;
    return *pattern == 0;
}

int ListDirectory(const char* pattern, DirVisitor visit, void* user) {
    char norm[MAX_PATH_LEN];
    if (!NormalisePath(pattern, norm, sizeof norm)) return -1;
    std::string p = norm;
    size_t slash = p.rfind('/');
    std::string dir = slash == std::string::npos ? "." : p.substr(0, slash);
    std::string wild = slash == std::string::npos ? p : p.substr(slash + 1);
    if (dir.empty()) dir = "/";
    char resolved[MAX_PATH_LEN];
    if (!ResolvePath(dir.c_str(), resolved, sizeof resolved)) return -1;
    DIR* d = opendir(resolved);
    if (!d) return -1;
    std::vector<std::string> names;
    while (struct dirent* e = readdir(d)) {
        if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..")) continue;
        if (WildcardMatch(wild.c_str(), e->d_name)) names.emplace_back(e->d_name);
    }
    closedir(d);
    std::sort(names.begin(), names.end());
    int count = 0;
    for (const std::string& n : names) {
        if (n.size() >= sizeof(DirEntry::name)) continue;
        std::string full = std::string(resolved) + "/" + n;
        struct stat st;
        if (stat(full.c_str(), &st) != 0) continue;
        DirEntry entry{};
        std::memcpy(entry.name, n.c_str(), n.size() + 1);
        entry.isDirectory = S_ISDIR(st.st_mode);
        entry.size = static_cast<uint64_t>(st.st_size);
        entry.writeTime = ToFileTime(st.st_mtim);
        ++count;
        if (visit && !visit(entry, user)) break;
    }
    return count;
}

}  // namespace plat
