#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/filelist.h"
#include "support/testutil.h"

namespace fs = std::filesystem;

namespace {

// Language files are read from data/language below the working folder, so
// this runs inside a fresh folder.
class FileListLanguages : public ::testing::Test {
protected:
    void SetUp() override {
        home_ = fs::current_path();
        fs::current_path(dir_.path());
        fs::create_directories("data/language");
    }
    void TearDown() override { fs::current_path(home_); }
    static void Write(const std::string& name, const std::string& text) {
        ASSERT_TRUE(testutil::WriteText("data/language/" + name + ".txt", text));
    }
    testutil::TempDir dir_;
    fs::path home_;
};

TEST_F(FileListLanguages, EnglishFirstThenListOrderWithTheFilesOwnNames) {
    Write("Klingon", "");  // no header: its entry name
    Write("french",
          "tx_langname Fran\xE7"
          "ais\ntx_codepage 1252\n");  // Latin: the name as it is
    Write("max_len", "");
    Write("English", "");
    Write("Deutsch", "tx_codepage 1252\ntx_langname Deutsch\n");
    Write("Latino", "tx_codepage 1250\ntx_langname Latino\n");  // the caret code of its code page

    FileList list;
    ASSERT_EQ(list.Fill("data/language/*.txt", FILE_LIST_LANGUAGES, 32, nullptr, false, nullptr, false), 5);
    std::vector<std::string> names;
    for (int i = 0; i < list.count; ++i) names.push_back(list.entries[i].name);
    EXPECT_EQ(names, (std::vector<std::string>{"English", "Deutsch", "french", "Latino", "Klingon"}));
    const uint8_t orders[] = {0, 1, 3, 33, LANGUAGE_ORDER_UNKNOWN};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(list.entries[i].languageOrder, orders[i]) << i;
    EXPECT_EQ(LanguageOrder("LATINO"), 33);
    EXPECT_EQ(LanguageOrder(""), LANGUAGE_ORDER_UNKNOWN);

    list.LoadLanguageNames();
    const char* shown[] = {"English", "Deutsch",
                           "Fran\xE7"
                           "ais",
                           "^ELatino", "Klingon"};
    for (int i = 0; i < 5; ++i) EXPECT_STREQ(list.entries[i].displayName, shown[i]) << i;

    // Only English and max_len: nothing else to list, so nothing is.
    fs::remove("data/language/Klingon.txt");
    for (const char* n : {"french", "Deutsch", "Latino"})
        fs::remove(std::string("data/language/") + n + ".txt");
    EXPECT_EQ(list.Fill("data/language/*.txt", FILE_LIST_LANGUAGES, 32, nullptr, false, nullptr, false), 0);
}

}  // namespace
