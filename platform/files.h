#pragma once
// Files and folders for the rest of the program.
//
// Paths are written the way the data was laid out for a case-insensitive
// system: '\' or '/' separate folders, and the case of a name need not match
// what is on disk. Every function here accepts such paths: backslashes
// become '/', and a name that does not exist exactly is looked up folder by
// folder without regard to the case of ASCII letters.
#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace plat {

constexpr int MAX_PATH_LEN = 512;

// Converts the separators of path to '/' into out (size bytes). Result false
// when the path does not fit.
bool NormalisePath(const char* path, char* out, size_t size);

// The on-disk name of path: exact match first, then a case-insensitive match
// per path component. When some component does not exist, the components
// found so far are kept and the rest is copied as given (so a file can be
// created there). Result true when the whole path exists.
bool ResolvePath(const char* path, char* out, size_t size);

// fopen with path resolution. Modes as for fopen.
FILE* OpenFile(const char* path, const char* mode);

bool PathExists(const char* path);
bool IsDirectory(const char* path);
bool MakeDirectory(const char* path);  // true when it exists afterwards
bool RemoveFile(const char* path);
// Replaces to with from in one step (the old file stays whole until then).
bool RenameReplace(const char* from, const char* to);
// Flushes a written file to the disk.
bool SyncFile(FILE* f);
// Restricts a file to its owner (read and write); used for files that hold
// passwords.
bool MakeOwnerOnly(const char* path);
// Creates (or empties) a file that only its owner may read and write, from
// the first byte on; mode is "w" or "wb".
FILE* OpenFileOwnerOnly(const char* path, const char* mode);
// Creates (or empties) a file for writing ("w" or "wb") under an exclusive
// advisory lock that the stream holds until it is closed, so that a second
// writer of the same file, in this process or another, is refused instead
// of interleaving its bytes. Null when the file cannot be opened; *busy
// (when given) is then true when another writer holds the lock, and the
// file is left exactly as it was. A device or pipe is opened unlocked: it
// is the whole machine's, not this file's.
FILE* OpenFileLocked(const char* path, const char* mode, bool* busy);
// Copies a whole file; the destination is replaced.
bool SystemCopyFile(const char* from, const char* to);

// File times: 100-nanosecond units since 1 January 1601 (UTC).
bool GetFileWriteTime(const char* path, uint64_t* fileTime);
bool SetFileTimes(const char* path, uint64_t fileTime);  // creation and last write
uint64_t SystemFileTimeNow();

// One entry of a folder listing.
struct DirEntry {
    char name[256];
    bool isDirectory;
    uint64_t size;
    uint64_t writeTime;  // file time as above
};

// Lists the entries of the folder part of pattern whose names match its
// last component, a wildcard with '*' and '?' compared without regard to
// case ("data/setups/XRA_*.set"). Entries "." and ".." are never listed.
// Calls visit for each match in name order (byte order of the names); when
// visit returns false the listing stops. Result: the number of entries
// visited, or -1 when the folder cannot be read.
using DirVisitor = bool (*)(const DirEntry& entry, void* user);
int ListDirectory(const char* pattern, DirVisitor visit, void* user);

// Case-insensitive wildcard match of name against pattern ('*' and '?').
bool WildcardMatch(const char* pattern, const char* name);

}  // namespace plat
