#include "base/filelist.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/files.h"
#include "support/testutil.h"

using testutil::TempDir;

// Stand-ins for the language module's lookups while it is not part of the
// build: a few languages at their places in the language list, and a header
// reader that knows one display name. (When the language module is linked
// in, these doubled definitions fail the link: remove them then.)
int FindLanguage(const char* name) {
    struct Known {
        const char* name;
        int index;
    } const known[] = {{"English", 0}, {"Deutsch", 1}, {"French", 3}, {"Latino", 33}};
    if (!*name) return 0;
    for (const Known& k : known) {
        bool same = std::strlen(k.name) == std::strlen(name);
        for (size_t i = 0; same && name[i]; ++i) same = (k.name[i] | 32) == (name[i] | 32);
        if (same) return k.index;
    }
    return -1;
}

void ReadLanguageHeader(const char* name, char* displayName, size_t size) {
    if (std::strcmp(name, "Deutsch") == 0) std::snprintf(displayName, size, "Deutsch (de)");
}

namespace {

void MakeFile(const TempDir& dir, const std::string& name) {
    ASSERT_TRUE(testutil::WriteText(dir.file(name), "x"));
}

std::vector<std::string> Names(const FileList& list) {
    std::vector<std::string> v;
    for (int i = 0; i < list.count; ++i) v.push_back(list.entries[i].name);
    return v;
}

using V = std::vector<std::string>;

TEST(FileList, LanguagesListEnglishFirstThenListOrder) {
    TempDir dir;
    for (const char* n : {"Klingon.txt", "french.txt", "max_len.txt", "English.txt", "Deutsch.txt", "Latino.txt"})
        MakeFile(dir, n);
    FileList list;
    ASSERT_EQ(list.Fill((dir.path() + "/*.txt").c_str(), FILE_LIST_LANGUAGES, 32, nullptr, false, nullptr, false), 5);
    EXPECT_EQ(Names(list), (V{"English", "Deutsch", "french", "Latino", "Klingon"}));
    const uint8_t orders[] = {0, 1, 3, 33, LANGUAGE_ORDER_UNKNOWN};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(list.entries[i].languageOrder, orders[i]) << i;
    EXPECT_EQ(LanguageOrder("LATINO"), 33);
    EXPECT_EQ(LanguageOrder("Klingon"), LANGUAGE_ORDER_UNKNOWN);

    // The display names come from the language files' headers, or are the
    // entry names when a header gives none (English has no file).
    list.LoadLanguageNames();
    const char* shown[] = {"English", "Deutsch (de)", "french", "Latino", "Klingon"};
    for (int i = 0; i < 5; ++i) EXPECT_STREQ(list.entries[i].displayName, shown[i]) << i;

    // Only English and max_len: nothing else to list, so nothing is.
    TempDir bare;
    MakeFile(bare, "English.txt");
    MakeFile(bare, "max_len.txt");
    EXPECT_EQ(list.Fill((bare.path() + "/*.txt").c_str(), FILE_LIST_LANGUAGES, 32, nullptr, false, nullptr, false), 0);
}

}  // namespace
