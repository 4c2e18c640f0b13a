#pragma once
// Writing a file the user would lose if a save broke off halfway (settings,
// setups, layouts, replays, the options file, status files).
//
// The bytes go to "<name>.tmp" beside the target. Only a temporary whose
// every write succeeded, and which was flushed and synced to the disk, is
// renamed over the target, in one step; any failure removes the temporary
// and leaves the old file exactly as it was.
//
//   SafeFile sf;
//   if (FILE* f = sf.Open("cfg.txt", "w")) {
//       fprintf(f, ...);
//       ok = sf.Commit();          // or sf.Abandon() to keep the old file
//   }
#include <cstdio>

#include "platform/files.h"

struct SafeFile {
    FILE* file = nullptr;                    // the temporary while open
    char target[plat::MAX_PATH_LEN] = {};    // the target as found on disk
    char temp[plat::MAX_PATH_LEN + 4] = {};  // target followed by ".tmp"
    // Opened by OpenLocked: the rename and the removal happen while the
    // stream, and so the lock, is still held.
    bool locked = false;

    // Creates the temporary for target with the fopen mode ("wb" or "w").
    // Result: the stream to write to, or null when the temporary cannot be
    // created (nothing is left behind then).
    FILE* Open(const char* targetName, const char* mode);
    // The same for a file that holds passwords: the temporary, and so the
    // target after the rename, can be read by its owner only.
    FILE* OpenOwnerOnly(const char* targetName, const char* mode);

    // As Open, with the temporary under the exclusive advisory lock of
    // plat::OpenFileLocked until Commit or Abandon: a second writer of the
    // same target is refused (null, *busy true) and the first one's
    // temporary is left alone.
    FILE* OpenLocked(const char* targetName, const char* mode, bool* busy);

    // Flushes, syncs and closes the temporary, then renames it over the
    // target. Result true when the target now holds the new bytes; on any
    // failure (a write that came short earlier, the flush, the sync, the
    // close or the rename) the temporary is removed, the target is untouched
    // and the result is false. The record is closed afterwards either way.
    bool Commit();

    // Closes and removes the temporary; the target is untouched.
    void Abandon();

    bool IsOpen() const { return file != nullptr; }
};
