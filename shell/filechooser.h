#pragma once
// The file chooser: a full screen over another screen that lists every file
// matching a wildcard (the skins of a car, lessons) in pages of 36 rows with
// their dates, sorted by name or by date, and hands the name the user
// clicks to a handler of the opening screen. It has no edit line.
#include "base/filelist.h"
#include "shell/process.h"

constexpr int FILE_CHOOSER_ROWS = 36;

using FileChooserHandler = void (*)(ScreenProcess* opener, const char* name, int row);

struct FileChooser {
    ScreenProcess head;
    int firstRow;
    FileList files;
    char title[128];
    int maxNameLength;  // names of this length or longer are refused
    int sortByDate;     // 0 by name, 1 newest first
    char pattern[64];
    char secondPattern[64];
    const char* selectName;
    FileChooserHandler handler;
};

// When opener already has a child, that child comes back and nothing opens;
// otherwise the chooser is made and becomes opener's child.
ScreenProcess* OpenFileChooser(ScreenProcess* opener, FileChooserHandler handler, const char* pattern,
                               const char* title, int maxNameLength, const char* selectName, int sortByDate,
                               const char* secondPattern);
// Makes the chooser (the active screen from now) without that check.
FileChooser* CreateFileChooser(ScreenProcess* opener, FileChooserHandler handler, const char* pattern,
                               const char* title, int maxNameLength, const char* selectName, int sortByDate,
                               const char* secondPattern);
