#include "base/filelist.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/files.h"
#include "shell/buttons.h"
#include "support/testutil.h"

using testutil::TempDir;

namespace {

constexpr uint64_t kSecond = 10000000;             // file-time units
constexpr uint64_t kBase = 133536855090000000ull;  // 29 Feb 2024 13:05:09 UTC

void MakeFile(const TempDir& dir, const std::string& name, uint64_t fileTime = kBase) {
    ASSERT_TRUE(testutil::WriteText(dir.file(name), "x"));
    ASSERT_TRUE(plat::SetFileTimes(dir.file(name).c_str(), fileTime));
}

std::vector<std::string> Names(const FileList& list) {
    std::vector<std::string> v;
    for (int i = 0; i < list.count; ++i) v.push_back(list.entries[i].name);
    return v;
}

using V = std::vector<std::string>;

TEST(FileList, ExtensionIsDroppedUnlessTheWildcardEndsInStar) {
    TempDir dir;
    for (const char* n : {"b.spr", "A.spr", "c.SPR", "a.b.spr", "x.txt"}) MakeFile(dir, n);
    ASSERT_TRUE(plat::MakeDirectory(dir.file("sub.spr").c_str()));  // folders are not files

    FileList list;
    EXPECT_EQ(
        list.Fill((dir.path() + "/*.spr").c_str(), FILE_LIST_BY_NAME, 64, nullptr, false, nullptr, false), 4);
    EXPECT_EQ(Names(list), (V{"A", "a.b", "b", "c"}));
    EXPECT_EQ(list.selected, -1);

    list.Fill((dir.path() + "/*").c_str(), FILE_LIST_BY_NAME_ALT, 64, nullptr, false, nullptr, false);
    EXPECT_EQ(Names(list), (V{"a.b.spr", "A.spr", "b.spr", "c.SPR", "x.txt"}));

    EXPECT_EQ(
        list.Fill((dir.path() + "/*.none").c_str(), FILE_LIST_BY_NAME, 64, nullptr, false, nullptr, false),
        0);
    EXPECT_EQ(list.entries, nullptr);
    EXPECT_EQ(
        list.Fill((dir.path() + "/missing/*").c_str(), FILE_LIST_BY_NAME, 64, nullptr, false, nullptr, false),
        0);
}

TEST(FileList, NewestFirstKeepsTheLaterFoundOfEqualTimesFirst) {
    TempDir dir;
    MakeFile(dir, "old.rpl", kBase - 100 * kSecond);
    MakeFile(dir, "same1.rpl", kBase);
    MakeFile(dir, "same2.rpl", kBase);
    MakeFile(dir, "new.rpl", kBase + 5 * kSecond);
    FileList list;
    list.Fill((dir.path() + "/*.rpl").c_str(), FILE_LIST_NEWEST_FIRST, 64, nullptr, false, nullptr, false);
    // Found in name order: new, old, same1, same2.
    EXPECT_EQ(Names(list), (V{"new", "same2", "same1", "old"}));
    EXPECT_EQ(list.NewestIndex(), 0);

    list.Fill((dir.path() + "/*.rpl").c_str(), FILE_LIST_NEWEST_FIRST_ALT, 64, nullptr, false, nullptr,
              false);
    EXPECT_EQ(Names(list), (V{"new", "same2", "same1", "old"}));

    list.Fill((dir.path() + "/s*.rpl").c_str(), FILE_LIST_BY_NAME, 64, nullptr, false, nullptr, false);
    EXPECT_EQ(list.NewestIndex(), 0);  // the first of equal times
    list.Fill((dir.path() + "/*.rpl").c_str(), FILE_LIST_BY_NAME, 64, nullptr, false, nullptr, false);
    EXPECT_EQ(list.NewestIndex(), 0);  // "new"
    list.Fill((dir.path() + "/o*.rpl").c_str(), FILE_LIST_BY_NAME, 64, nullptr, false, nullptr, false);
    EXPECT_EQ(list.NewestIndex(), 0);
}

TEST(FileList, DateAndTimeTextsAreUtcOfTheLastWrite) {
    struct Case {
        uint64_t fileTime;
        const char* time;
        const char* date;
    } cases[] = {
        {kBase + kSecond - 1, "13:05.09", "29/2/24"},  // parts of a second do not round up
        {125911584000000000ull, "00:00.00", "1/1/00"}, {125911583990000000ull, "23:59.59", "31/12/99"},
        {116444736010000000ull, "00:00.01", "1/1/70"}, {159731319670000000ull, "05:06.07", "4/3/07"},
    };
    TempDir dir;
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i)
        MakeFile(dir, "f" + std::to_string(i) + ".lyt", cases[i].fileTime);
    FileList list;
    ASSERT_EQ(
        list.Fill((dir.path() + "/*.lyt").c_str(), FILE_LIST_BY_NAME, 64, nullptr, false, nullptr, false), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(list.entries[i].LastWrite(), cases[i].fileTime);
        EXPECT_STREQ(list.entries[i].timeText, cases[i].time) << i;
        EXPECT_STREQ(list.entries[i].dateText, cases[i].date) << i;
    }
}

TEST(FileList, SkinNamesNeedFiveToNineteenCharactersAndAnUnderscoreFourth) {
    TempDir dir;
    MakeFile(dir, "XRG_a.jpg", kBase);                          // 5: the shortest
    MakeFile(dir, "XRG_.jpg", kBase);                           // 4
    MakeFile(dir, "XRGX_red.jpg", kBase);                       // '_' fifth
    MakeFile(dir, "FZR_123456789012345.jpg", kBase + kSecond);  // 19
    MakeFile(dir, "FZR_1234567890123456.jpg", kBase);           // 20
    MakeFile(dir, "ABC_\xE9t\xE9.jpg", kBase - kSecond);        // high characters are not tested here
    FileList list;
    // The prefix and high-character rules do not apply to skin names.
    list.Fill((dir.path() + "/*.jpg").c_str(), FILE_LIST_SKINS, 64, "XRG", true, nullptr, true);
    EXPECT_EQ(Names(list), (V{"FZR_123456789012345", "XRG_a", "ABC_\xE9t\xE9"}));
}

TEST(FileList, AcceptRefusesPrefixHighCharactersAndDuplicates) {
    TempDir one, two;
    for (const char* n : {"Car_a.set", "car_b.set", "plain.set", "caf\xE9.set", "long_name_\xE9.set"})
        MakeFile(one, n);
    MakeFile(two, "PLAIN.set", kBase);
    MakeFile(two, "extra.set", kBase);
    const std::string w1 = one.path() + "/*.set", w2 = two.path() + "/*.set";

    FileList list;
    // Maximum length 10: the entry names are cut to 9 characters, and only
    // those are tested for high characters.
    list.Fill(w1.c_str(), FILE_LIST_BY_NAME, 10, "CAR_", true, w2.c_str(), true);
    EXPECT_EQ(Names(list), (V{"extra", "long_name", "plain"}));
    EXPECT_EQ(list.entries[0].secondWildcard, 1);
    EXPECT_EQ(list.entries[2].secondWildcard, 0);  // the first folder's copy was found first

    list.Fill(w1.c_str(), FILE_LIST_BY_NAME, 64, nullptr, false, w2.c_str(), false);
    EXPECT_EQ(Names(list), (V{"caf\xE9", "Car_a", "car_b", "extra", "long_name_\xE9", "PLAIN", "plain"}));
    list.MarkAll();
    for (int i = 0; i < list.count; ++i) EXPECT_EQ(list.entries[i].secondWildcard, 1);
}

TEST(FileList, EntryNamesAreCutToTheMaximumLength) {
    struct Case {
        int maxLength;
        const char* file;
        bool keep;
        const char* name;
    } cases[] = {
        {64, "abc.def.spr", false, "abc.def"},
        {64, "abc.def.spr", true, "abc.def.spr"},
        {64, "noext", false, "noext"},
        {8, "abcdefghij.spr", false, "abcdefg"},
        {8, "abc.defghijk.spr", false, "abc"},
        {8, "abc.defghijk", true, "abc.def"},
        {64, ".hidden", false, ""},
    };
    for (const Case& c : cases) {
        FileList list;
        list.maxNameLength = c.maxLength;
        char dest[FILE_LIST_NAME_BYTES];
        std::memset(dest, 'Z', sizeof dest);
        list.MakeEntryName(dest, c.file, c.keep);
        EXPECT_STREQ(dest, c.name) << c.file;
        for (size_t i = std::strlen(c.name); i < sizeof dest; ++i) ASSERT_EQ(dest[i], 0) << c.file;
    }
    FileList list;
    char dest[FILE_LIST_NAME_BYTES];
    std::string longName(100, 'n');
    list.MakeEntryName(dest, longName.c_str(), true);
    EXPECT_EQ(std::strlen(dest), 63u);
}

TEST(FileList, FindSelectPrefixAndRemove) {
    TempDir dir, dup;
    for (const char* n : {"alpha.set", "Beta.set", "beta2.set", "gamma.set"}) MakeFile(dir, n);
    MakeFile(dup, "BETA.set");
    FileList list;
    list.Fill((dir.path() + "/*.set").c_str(), FILE_LIST_BY_NAME, 64, nullptr, false,
              (dup.path() + "/*.set").c_str(), false);
    ASSERT_EQ(Names(list), (V{"alpha", "BETA", "Beta", "beta2", "gamma"}));

    ASSERT_NE(list.FindSorted("GAMMA"), nullptr);
    EXPECT_STREQ(list.FindSorted("GAMMA")->name, "gamma");
    EXPECT_STREQ(list.FindSorted("alpha")->name, "alpha");
    EXPECT_EQ(list.FindSorted("beta3"), nullptr);
    EXPECT_EQ(list.FindSorted(""), nullptr);

    EXPECT_EQ(list.SelectByName("beta.set.bak"), 2);  // the last equal entry
    EXPECT_EQ(list.SelectByName("delta.set"), -1);
    EXPECT_EQ(list.selected, -1);

    EXPECT_EQ(list.FindPrefix("BET"), 1);
    EXPECT_EQ(list.FindPrefix("beta2"), 3);
    EXPECT_EQ(list.FindPrefix("beta2x"), -1);
    EXPECT_EQ(list.FindPrefix(""), 0);

    // The selection follows its entry, and goes when its entry goes.
    list.selected = 4;
    list.Remove("beta");
    EXPECT_EQ(Names(list), (V{"alpha", "beta2", "gamma"}));
    EXPECT_EQ(list.selected, 2);
    list.Remove("GAMMA");
    EXPECT_EQ(list.selected, -1);
    list.Remove("alpha");
    list.Remove("beta2");
    EXPECT_EQ(list.count, 0);
    EXPECT_EQ(list.entries, nullptr);
    list.Remove("nothing");  // on an empty list
    EXPECT_EQ(list.NewestIndex(), 0);
}

void OnRow(ScreenProcess*, int, intptr_t) {}

TEST(FileList, DrawShowsTheVisibleRowsWithAScrollBarWhenNeeded) {
    TempDir dir;
    for (const char* n : {"a.set", "b.set", "c.set", "d.set", "e.set"}) MakeFile(dir, n);
    FileList list;
    list.Fill((dir.path() + "/*.set").c_str(), FILE_LIST_BY_NAME, 64, nullptr, false, nullptr, false);
    auto* screen = reinterpret_cast<ScreenProcess*>(0x1000);

    ClearFrameButtons();
    list.firstVisible = 10;  // beyond the end: kept within 0 .. count - visible rows
    float bottom = list.Draw(screen, OnRow, -0.5f, 0.5f, -0.2f, 0.1f, 3, 3);
    EXPECT_EQ(list.firstVisible, 2);
    EXPECT_FLOAT_EQ(bottom, 0.1f);
    // The scroll bar: up arrow, thumb track, down arrow and the wheel area.
    ASSERT_EQ(FrameButtonCount(), 7);
    const int kinds[4] = {BUTTON_KIND_SCROLL_UP, BUTTON_KIND_SCROLL_TRACK, BUTTON_KIND_SCROLL_DOWN,
                          BUTTON_KIND_LIST_AREA};
    for (int i = 0; i < 4; ++i) {
        const UiButton* bar = FrameButton(i);
        EXPECT_EQ(bar->kind, kinds[i]);
        EXPECT_EQ(bar->value, reinterpret_cast<intptr_t>(&list.firstVisible));
        EXPECT_EQ(bar->value3, 5);
    }
    const char* shown[] = {"c", "d", "e"};
    for (int r = 0; r < 3; ++r) {
        const UiButton* b = FrameButton(4 + r);
        EXPECT_STREQ(b->text, shown[r]);
        EXPECT_EQ(b->value, 2 + r);
        EXPECT_EQ(b->owner, screen);
        EXPECT_EQ(b->onClick, &OnRow);
        EXPECT_FLOAT_EQ(b->left, -0.475f);  // right of the bar
        EXPECT_FLOAT_EQ(b->right, 0.5f);
        EXPECT_FLOAT_EQ(b->top, -0.2f + 0.1f * float(r));
        EXPECT_FLOAT_EQ(b->bottom, -0.1f + 0.1f * float(r));
        EXPECT_EQ(b->textColour, 2 + r == 3 ? ListColourHighlighted : ListColourNormal);
    }

    // Everything fits: no bar, the first visible row goes back to 0.
    ClearFrameButtons();
    list.firstVisible = 3;
    bottom = list.Draw(screen, OnRow, -0.5f, 0.5f, 0.0f, 0.1f, 8, -1);
    EXPECT_EQ(list.firstVisible, 0);
    ASSERT_EQ(FrameButtonCount(), 5);
    EXPECT_STREQ(FrameButton(0)->text, "a");
    EXPECT_FLOAT_EQ(FrameButton(0)->left, -0.5f);
    EXPECT_FLOAT_EQ(bottom, 0.5f);

    ClearFrameButtons();
    FileList empty;
    EXPECT_FLOAT_EQ(empty.Draw(screen, OnRow, -0.5f, 0.5f, 0.25f, 0.1f, 4, 0), 0.25f);
    EXPECT_EQ(FrameButtonCount(), 0);
    ClearFrameButtons();
}

}  // namespace
