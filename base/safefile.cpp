#include "base/safefile.h"

#include <cstring>

namespace {

void Clear(SafeFile* sf) {
    sf->file = nullptr;
    sf->target[0] = 0;
    sf->temp[0] = 0;
    sf->locked = false;
}

}  // namespace

namespace {
enum TemporaryKind { TEMP_PLAIN, TEMP_OWNER_ONLY, TEMP_LOCKED };
FILE* OpenTemporary(SafeFile* sf, const char* targetName, const char* mode, TemporaryKind kind, bool* busy);
}  // namespace

FILE* SafeFile::Open(const char* targetName, const char* mode) {
    return OpenTemporary(this, targetName, mode, TEMP_PLAIN, nullptr);
}

FILE* SafeFile::OpenOwnerOnly(const char* targetName, const char* mode) {
    return OpenTemporary(this, targetName, mode, TEMP_OWNER_ONLY, nullptr);
}

FILE* SafeFile::OpenLocked(const char* targetName, const char* mode, bool* busy) {
    return OpenTemporary(this, targetName, mode, TEMP_LOCKED, busy);
}

namespace {
FILE* OpenTemporary(SafeFile* sf, const char* targetName, const char* mode, TemporaryKind kind, bool* busy) {
    Clear(sf);
    if (busy) *busy = false;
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
    if (kind == TEMP_LOCKED)
        sf->file = plat::OpenFileLocked(sf->temp, mode, busy);
    else if (kind == TEMP_OWNER_ONLY)
        sf->file = plat::OpenFileOwnerOnly(sf->temp, mode);
    else
        sf->file = plat::OpenFile(sf->temp, mode);
    if (!sf->file) Clear(sf);
    sf->locked = sf->file && kind == TEMP_LOCKED;
    return sf->file;
}
}  // namespace

bool SafeFile::Commit() {
    if (!file) return false;
    bool ok = std::ferror(file) == 0;
    // SyncFile flushes the stream's buffer first, so a write that fails only
    // when the buffer goes out is caught here too.
    if (ok && !plat::SyncFile(file)) ok = false;
    if (locked) {
        // Renamed or removed while the lock is held, so that no other writer
        // can take the temporary between the close and the rename.
        if (ok && !plat::RenameReplace(temp, target)) ok = false;
        if (!ok) plat::RemoveFile(temp);
        if (std::fclose(file) != 0) ok = false;
        file = nullptr;
        Clear(this);
        return ok;
    }
    if (std::fclose(file) != 0) ok = false;
    file = nullptr;
    if (ok && !plat::RenameReplace(temp, target)) ok = false;
    if (!ok) plat::RemoveFile(temp);
    Clear(this);
    return ok;
}

void SafeFile::Abandon() {
    if (file && locked) {
        plat::RemoveFile(temp);
        std::fclose(file);
    } else if (file) {
        std::fclose(file);
        plat::RemoveFile(temp);
    }
    Clear(this);
}
