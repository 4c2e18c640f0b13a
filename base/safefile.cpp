#include "base/safefile.h"

#include <cstring>

namespace {

void Clear(SafeFile* sf) {
    sf->file = nullptr;
    sf->target[0] = 0;
    sf->temp[0] = 0;
}

}  // namespace

namespace {
FILE* OpenTemporary(SafeFile* sf, const char* targetName, const char* mode, bool ownerOnly);
}  // namespace

FILE* SafeFile::Open(const char* targetName, const char* mode) {
    return OpenTemporary(this, targetName, mode, false);
}

FILE* SafeFile::OpenOwnerOnly(const char* targetName, const char* mode) {
    return OpenTemporary(this, targetName, mode, true);
}

namespace {
FILE* OpenTemporary(SafeFile* sf, const char* targetName, const char* mode, bool ownerOnly) {
    Clear(sf);
    if (!targetName || !mode) return nullptr;
    // The target need not exist yet: the folders found are kept and the rest
    // of the name is used as given.
    plat::ResolvePath(targetName, sf->target, sizeof sf->target);
    size_t n = std::strlen(sf->target);
    if (n == 0 || n + 5 > sizeof sf->temp) {
        Clear(sf);
        return nullptr;
    }
    std::memcpy(sf->temp, sf->target, n);
    std::memcpy(sf->temp + n, ".tmp", 5);
    sf->file = ownerOnly ? plat::OpenFileOwnerOnly(sf->temp, mode) : plat::OpenFile(sf->temp, mode);
    if (!sf->file) Clear(sf);
    return sf->file;
}
}  // namespace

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
