#include "base/filelist.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "base/language.h"
#include "platform/files.h"
#include "platform/textcase.h"
#include "platform/wallclock.h"

namespace {

constexpr float kScrollBarWidth = 0.025f;

// Names compare ignoring the case of ASCII letters, as lower case (so "_"
// sorts before the letters).
using plat::CompareAsciiNoCase;
using plat::EqualAsciiNoCase;

void CopyField(char* dest, size_t size, const char* text) {
    std::memset(dest, 0, size);
    for (size_t i = 0; text && i + 1 < size && text[i]; ++i) dest[i] = text[i];
}

bool EndsWithStar(const char* wildcard) {
    size_t n = std::strlen(wildcard);
    return n > 0 && wildcard[n - 1] == '*';
}

// One pass of a listing: counts the accepted names, or (with entries) puts
// each accepted name in its place.
struct FillPass {
    FileList* list;
    const char* excludedPrefix;
    bool refuseHigh;
    bool refuseDuplicates;
    bool keepExtension;
    uint8_t secondWildcard;
    int capacity;  // entries allocated; 0 while counting
    int counted;
};

void PlaceEntry(FileList& list, const char* name, const plat::DirEntry& file, uint8_t second) {
    const int mode = list.mode;
    const uint8_t order = mode == FILE_LIST_LANGUAGES ? LanguageOrder(name) : 0;
    int at = list.count;
    for (int i = 0; i < list.count; ++i) {
        const FileListEntry& e = list.entries[i];
        bool before;
        switch (mode) {
            case FILE_LIST_BY_NAME:
            case FILE_LIST_BY_NAME_ALT: before = CompareAsciiNoCase(e.name, name) >= 0; break;
            case FILE_LIST_NEWEST_FIRST:
            case FILE_LIST_SKINS:
            case FILE_LIST_NEWEST_FIRST_ALT: before = !(e.LastWrite() > file.writeTime); break;
            case FILE_LIST_LANGUAGES: before = e.languageOrder >= order; break;
            default: before = false; break;
        }
        if (before) {
            at = i;
            break;
        }
    }
    std::memmove(&list.entries[at + 1], &list.entries[at], sizeof(FileListEntry) * size_t(list.count - at));
    FileListEntry& e = list.entries[at];
    std::memset(&e, 0, sizeof e);
    std::memcpy(e.name, name, FILE_LIST_NAME_BYTES);
    e.SetLastWrite(file.writeTime);
    plat::LocalTime u{};
    plat::FileTimeToUtc(file.writeTime, &u);
    char text[40];
    std::snprintf(text, sizeof text, "%.2d:%.2d.%.2d", u.hour, u.minute, u.second);
    CopyField(e.timeText, sizeof e.timeText, text);
    std::snprintf(text, sizeof text, "%d/%d/%.2d", u.day, u.month, ((u.year % 100) + 100) % 100);
    CopyField(e.dateText, sizeof e.dateText, text);
    e.secondWildcard = second;
    e.languageOrder = order;
    ++list.count;
}

bool VisitFile(const plat::DirEntry& file, void* user) {
    FillPass& pass = *static_cast<FillPass*>(user);
    if (file.isDirectory) return true;
    char name[FILE_LIST_NAME_BYTES];
    pass.list->MakeEntryName(name, file.name, pass.keepExtension);
    if (pass.capacity == 0) {
        if (pass.list->Accept(name, pass.excludedPrefix, pass.refuseHigh, false)) ++pass.counted;
        return true;
    }
    if (pass.list->count >= pass.capacity) return false;  // files that appeared since the count
    if (pass.list->Accept(name, pass.excludedPrefix, pass.refuseHigh, pass.refuseDuplicates))
        PlaceEntry(*pass.list, name, file, pass.secondWildcard);
    return true;
}

void ListPattern(FillPass& pass, const char* wildcard, uint8_t second) {
    if (!wildcard || !*wildcard) return;
    pass.secondWildcard = second;
    plat::ListDirectory(wildcard, VisitFile, &pass);
}

const char* const kEnglish = "English";  // first in every languages list, needs no file

}  // namespace

void FileList::Clear() {
    delete[] entries;
    entries = nullptr;
    count = 0;
    selected = -1;
}

bool FileList::Accept(const char* name, const char* excludedPrefix, bool refuseHighCharacters,
                      bool refuseDuplicates) const {
    if (mode == FILE_LIST_SKINS) {
        size_t n = std::strlen(name);
        return n >= 5 && n <= 19 && name[3] == '_';
    }
    if (mode == FILE_LIST_LANGUAGES &&
        (EqualAsciiNoCase(name, kEnglish) || EqualAsciiNoCase(name, "max_len")))
        return false;
    if (refuseDuplicates)
        for (int i = 0; i < count; ++i)
            if (EqualAsciiNoCase(entries[i].name, name)) return false;
    if (excludedPrefix && *excludedPrefix &&
        CompareAsciiNoCase(name, excludedPrefix, std::strlen(excludedPrefix)) == 0)
        return false;
    if (refuseHighCharacters)
        for (int i = 0; i < maxNameLength - 1 && name[i]; ++i)
            if (static_cast<unsigned char>(name[i]) >= 127) return false;
    return true;
}

void FileList::MakeEntryName(char* dest, const char* fileName, bool keepExtension) const {
    std::memset(dest, 0, FILE_LIST_NAME_BYTES);
    int limit = maxNameLength - 1;
    if (limit > FILE_LIST_NAME_BYTES - 1) limit = FILE_LIST_NAME_BYTES - 1;
    int n = 0;
    while (n < limit && fileName[n]) ++n;
    if (!keepExtension)
        for (int i = n - 1; i >= 0; --i)
            if (fileName[i] == '.') {
                n = i;
                break;
            }
    std::memcpy(dest, fileName, size_t(n > 0 ? n : 0));
}

int FileList::Fill(const char* wildcard, int listMode, int maxLength, const char* excludedPrefix,
                   bool refuseHighCharacters, const char* secondWildcard, bool refuseDuplicates) {
    Clear();
    firstVisible = 0;
    mode = listMode;
    if (maxLength > FILE_LIST_NAME_BYTES) maxLength = FILE_LIST_NAME_BYTES;
    if (maxLength < 1) maxLength = 1;
    maxNameLength = maxLength;
    if (!wildcard) return 0;

    FillPass pass{this, excludedPrefix, refuseHighCharacters, refuseDuplicates, EndsWithStar(wildcard), 0, 0,
                  0};
    ListPattern(pass, wildcard, 0);
    ListPattern(pass, secondWildcard, 1);
    if (pass.counted == 0) return 0;

    int capacity = pass.counted + (mode == FILE_LIST_LANGUAGES ? 1 : 0);
    entries = new (std::nothrow) FileListEntry[size_t(capacity)]();
    if (!entries) return 0;
    if (mode == FILE_LIST_LANGUAGES) {
        CopyField(entries[0].name, FILE_LIST_NAME_BYTES, kEnglish);
        count = 1;
    }
    pass.capacity = capacity;
    ListPattern(pass, wildcard, 0);
    ListPattern(pass, secondWildcard, 1);
    return count;
}

const FileListEntry* FileList::FindSorted(const char* name) const {
    int lo = 0, hi = count - 1;
    while (lo <= hi) {
        int mid = lo + (hi - lo) / 2;
        int c = CompareAsciiNoCase(entries[mid].name, name);
        if (c == 0) return &entries[mid];
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return nullptr;
}

int FileList::SelectByName(const char* fileName) {
    char stem[FILE_LIST_NAME_BYTES] = {};
    for (int i = 0; i < FILE_LIST_NAME_BYTES - 1 && fileName[i] && fileName[i] != '.'; ++i)
        stem[i] = fileName[i];
    selected = -1;
    for (int i = 0; i < count; ++i)
        if (EqualAsciiNoCase(entries[i].name, stem)) selected = i;
    return selected;
}

int FileList::FindPrefix(const char* text) const {
    size_t n = std::strlen(text);
    if (n > FILE_LIST_NAME_BYTES - 1) n = FILE_LIST_NAME_BYTES - 1;
    for (int i = 0; i < count; ++i)
        if (CompareAsciiNoCase(entries[i].name, text, n) == 0) return i;
    return -1;
}

void FileList::Remove(const char* name) {
    int kept = 0;
    int newSelected = -1;
    for (int i = 0; i < count; ++i) {
        if (EqualAsciiNoCase(entries[i].name, name)) continue;
        if (i == selected) newSelected = kept;
        if (kept != i) entries[kept] = entries[i];
        ++kept;
    }
    count = kept;
    selected = newSelected;
    if (count == 0) Clear();
}

int FileList::NewestIndex() const {
    if (count < 2) return 0;
    int newest = 0;
    for (int i = 1; i < count; ++i)
        if (entries[i].LastWrite() > entries[newest].LastWrite()) newest = i;
    return newest;
}

void FileList::MarkAll() {
    for (int i = 0; i < count; ++i) entries[i].secondWildcard = 1;
}

void FileList::LoadLanguageNames() {
    for (int i = 0; i < count; ++i) {
        FileListEntry& e = entries[i];
        std::memset(e.displayName, 0, sizeof e.displayName);
        ReadLanguageHeader(e.name, e.displayName, sizeof e.displayName);
        e.displayName[sizeof e.displayName - 1] = 0;
        if (!e.displayName[0]) CopyField(e.displayName, sizeof e.displayName, e.name);
    }
}

float FileList::Draw(ScreenProcess* screen, ButtonHandler onClick, float left, float right, float top,
                     float rowHeight, int visibleRows, int selectedIndex) {
    if (visibleRows < 1) return top;
    float rowsLeft = left;
    if (count > visibleRows) {
        const int lastFirst = count - visibleRows;
        if (firstVisible > lastFirst) firstVisible = lastFirst;
        if (firstVisible < 0) firstVisible = 0;
        ListRow(screen, left, left, top, left + kScrollBarWidth, top + rowHeight * float(visibleRows),
                &firstVisible, visibleRows, count);
        if (firstVisible > lastFirst) firstVisible = lastFirst;
        if (firstVisible < 0) firstVisible = 0;
        rowsLeft = left + kScrollBarWidth;
    } else {
        firstVisible = 0;
    }
    float y = top;
    for (int row = 0; row < visibleRows; ++row) {
        const int index = firstVisible + row;
        if (index >= count) break;
        const Colour* colours = index == selectedIndex ? ListColourHighlighted : ListColourNormal;
        AddValueButton(screen, rowsLeft, y, right, y + rowHeight, index, entries[index].name, 0, 0, 0,
                       colours, onClick);
        y += rowHeight;
    }
    return y;
}

uint8_t LanguageOrder(const char* name) {
    if (!name || !*name) return LANGUAGE_ORDER_UNKNOWN;
    int index = FindLanguage(name);
    return index < 0 || index > 254 ? LANGUAGE_ORDER_UNKNOWN : uint8_t(index);
}
