#include "base/safefile.h"

#include <cstring>

namespace {

void Clear(SafeFile* sf) {
    sf->file = nullptr;
    sf->target[0] = 0;
    sf->temp[0] = 0;
}

}  // namespace

FILE* SafeFile::Open(const char* targetName, const char* mode) {
    Clear(this);
    if (!targetName || !mode) return nullptr;
    // The target need not exist yet: the folders found are kept and the rest
    // of the name is used as given.
    plat::ResolvePath(targetName, target, sizeof target);
    size_t n = std::strlen(target);
    if (n == 0 || n + 5 > sizeof temp) {
        Clear(this);
        return nullptr;
    }
    std::memcpy(temp, target, n);
    std::memcpy(temp + n, ".tmp", 5);
    file = plat::OpenFile(temp, mode);
    if (!file) Clear(this);
    return file;
}

bool SafeFile::Commit() {
    if (!file) return false;
    bool ok = std::ferror(file) == 0;
    // SyncFile flushes the stream's buffer first, so a write that fails only
    // when the buffer goes out is caught here too.
    if (ok && !plat::SyncFile(file)) ok = false;
    if (std::fclose(file) != 0) ok = false;
    file = nullptr;
    if (ok && !plat::RenameReplace(temp, target)) ok = false;
    if (!ok) plat::RemoveFile(temp);
    Clear(this);
    return ok;
}

void SafeFile::Abandon() {
    if (file) {
        std::fclose(file);
        plat::RemoveFile(temp);
    }
    Clear(this);
}
