#pragma once
// A list of the files that match a wildcard (replays, setups, layouts, skins,
// languages, lessons ...) in one of several orders, with the date and time of
// each file's last write, drawn as a scrolling list of buttons.
#include <cstdint>

#include "base/services.h"

// Orders of a file list.
enum FileListMode : int {
    FILE_LIST_BY_NAME = 0,
    FILE_LIST_NEWEST_FIRST = 1,
    FILE_LIST_SKINS = 2,      // newest first; names of 5 to 19 characters with '_' fourth
    FILE_LIST_LANGUAGES = 3,  // "English" first, then in the order of the language list
    FILE_LIST_BY_NAME_ALT = 4,
    FILE_LIST_NEWEST_FIRST_ALT = 5,
};

constexpr int FILE_LIST_NAME_BYTES = 64;
constexpr uint8_t LANGUAGE_ORDER_UNKNOWN = 255;

struct FileListEntry {
    char name[FILE_LIST_NAME_BYTES];  // without its extension unless the wildcard ends in '*'
    char displayName[32];             // a language's own name (languages list)
    char timeText[12];                // "hh:mm.ss" of the last write, UTC
    char dateText[12];                // "d/m/yy" of the last write, UTC
    uint32_t lastWriteLow;            // the file time of the last write (100 ns units
    uint32_t lastWriteHigh;           // since 1601) in two words, keeping the record 132 bytes
    uint8_t secondWildcard;           // 1 when found by the second wildcard (or marked)
    uint8_t languageOrder;            // index in the language list, 255 when unknown
    uint8_t reserved[2];

    uint64_t LastWrite() const { return uint64_t(lastWriteHigh) << 32 | lastWriteLow; }
    void SetLastWrite(uint64_t t) {
        lastWriteLow = uint32_t(t);
        lastWriteHigh = uint32_t(t >> 32);
    }
};
static_assert(sizeof(FileListEntry) == 132);

struct FileList {
    int selected = -1;  // -1: none
    int count = 0;
    int firstVisible = 0;  // first row shown by Draw
    int mode = FILE_LIST_BY_NAME;
    int maxNameLength = FILE_LIST_NAME_BYTES;  // at most 64, the terminator included
    FileListEntry* entries = nullptr;          // count entries, owned

    FileList() = default;
    ~FileList() { Clear(); }
    FileList(const FileList&) = delete;
    FileList& operator=(const FileList&) = delete;

    // Frees the entries; count 0, no selection.
    void Clear();

    // Lists the files that match wildcard and then secondWildcard (none: only
    // the first), each name taken by Accept, in the order of the mode.
    // Folders are not listed. Result: the count.
    int Fill(const char* wildcard, int mode, int maxNameLength, const char* excludedPrefix,
             bool refuseHighCharacters, const char* secondWildcard, bool refuseDuplicates);

    // Whether an entry name goes into the list (see the file list's rules in
    // filelist.cpp). Names are compared ignoring case.
    bool Accept(const char* name, const char* excludedPrefix, bool refuseHighCharacters,
                bool refuseDuplicates) const;

    // The entry name of a file name: at most maxNameLength - 1 characters, cut
    // before the last '.' within them unless keepExtension; dest (64 bytes)
    // is zero-filled first.
    void MakeEntryName(char* dest, const char* fileName, bool keepExtension) const;

    // Binary search (ignoring case) in a list in name order; none when absent.
    const FileListEntry* FindSorted(const char* name) const;
    // Selects the last entry equal (ignoring case) to the file name's part
    // before its first '.'; -1 when none. Result: the selected index.
    int SelectByName(const char* fileName);
    // Index of the first entry that begins with text (ignoring case; the first
    // 63 characters of text count); -1 when none.
    int FindPrefix(const char* text) const;
    // Removes every entry equal to name (ignoring case). The selection follows
    // its entry and is cleared when the entry goes.
    void Remove(const char* name);
    // Index of the latest last write, the first of equal ones; 0 for lists of
    // fewer than two entries.
    int NewestIndex() const;
    void MarkAll();  // sets every entry's second-wildcard flag
    // Each entry's display name from its language file's header, or the
    // entry's name when that gives nothing.
    void LoadLanguageNames();

    // Draws the visible rows from top downwards, one value button of rowHeight
    // per entry from left to right, each carrying its entry index as value
    // and onClick as handler; the selected index in the highlighted colours.
    // With more entries than visible rows a scroll bar 0.025 wide takes the
    // left of the area and edits firstVisible, which is kept within
    // 0 .. count - visibleRows; otherwise firstVisible is 0. Result: the
    // bottom of the last row drawn (top when none).
    float Draw(ScreenProcess* screen, ButtonHandler onClick, float left, float right, float top,
               float rowHeight, int visibleRows, int selectedIndex);
};

// Index of a language name (ignoring case) in the language list; 255 when
// unknown.
uint8_t LanguageOrder(const char* name);
