#include "base/language.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "base/services.h"
#include "base/text.h"
#include "platform/files.h"
#include "platform/locale.h"
#include "shell/messages.h"
#include "support/testutil.h"

namespace {

namespace fs = std::filesystem;

bool SameColour(const Colour& a, const Colour& b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

const Colour kPalette11 = {250, 140, 120, 0};
const Colour kPalette18 = {255, 210, 160, 0};

// Runs each test inside a fresh folder holding data/language, with the
// table back at English before and after.
class Language : public ::testing::Test {
protected:
    void SetUp() override {
        home_ = fs::current_path();
        fs::current_path(dir_.path());
        fs::create_directories("data/language");
        SelectLanguage("English");
        ClearShownMessages();
    }
    void TearDown() override {
        SelectLanguage("English");
        fs::current_path(home_);
    }
    static void WriteLanguage(const std::string& name, const std::string& bytes) {
        ASSERT_TRUE(testutil::WriteText("data/language/" + name + ".txt", bytes));
    }
    testutil::TempDir dir_;
    fs::path home_;
};

TEST(LanguageTable, RowsAreWellFormed) {
    std::set<std::string> ids;
    for (int i = 0; i < LANG_COUNT; ++i) {
        const LanguageEntry& row = LanguageTable[i];
        SCOPED_TRACE(row.id);
        EXPECT_EQ(std::strlen(row.id), 11u);
        EXPECT_TRUE(ids.insert(row.id).second) << "id listed twice";
        EXPECT_GE(row.maxLength, 4);
        EXPECT_LE(row.maxLength, 120);
        // The English text must itself be loadable from the English file.
        EXPECT_LT(std::strlen(row.english), row.maxLength);
        EXPECT_EQ(*row.text, Tx(static_cast<LangId>(i)));
    }
    EXPECT_STREQ(LanguageTable[0].id, "tx_codepage");
    EXPECT_STREQ(LanguageTable[1].id, "tx_langname");
    EXPECT_STREQ(LanguageTable[2].id, "tx_noun_adj");
}

TEST(LanguageTable, NumberedRowsMatchTheirNumbers) {
    int numbered = 0;
    for (int n = 0; n < NUMBERED_MESSAGE_COUNT; ++n) {
        if (NumberedMessages[n] == LANG_COUNT) {
            EXPECT_STREQ(EnglishNumberedMessage(n), "") << n;
            continue;
        }
        ++numbered;
        const LanguageEntry& row = LanguageTable[NumberedMessages[n]];
        EXPECT_EQ(row.messageNumber, n) << row.id;
        EXPECT_EQ(row.maxLength, 64) << row.id;
    }
    EXPECT_EQ(numbered, 52);
    int withNumber = 0;
    for (const LanguageEntry& row : LanguageTable) withNumber += row.messageNumber != 0;
    EXPECT_EQ(withNumber, numbered - 1);  // all but number 0
    EXPECT_STREQ(EnglishNumberedMessage(0), "Host is full");
    EXPECT_STREQ(EnglishNumberedMessage(35), "Race is full");
    EXPECT_STREQ(EnglishNumberedMessage(62), "Connection has no car selected");
    EXPECT_STREQ(EnglishNumberedMessage(-1), "");
    EXPECT_STREQ(EnglishNumberedMessage(63), "");
}

TEST_F(Language, LoadsTextsAndIgnoresMalformedLines) {
    std::string file =
        "tx_langname Testisch\r\n"
        "3a_cnocolon Datei nicht offen :\n\n\r"
        "3g_filetoos\n"   // 11 characters: ignored
        "3a_nocrtfil \n"  // empty text
        "3x_notanid_ Whatever\n"
        "short\n"
        "3a_filenohc Kopf falsch :";  // last line without an end
    file += '\0';
    file += "3a_latervfl Neuer :";
    file += '\0';
    file += '\0';
    file += "3a_hostfull " + std::string(130, 'x') + "\n";  // cut to 127: 115 characters of text
    WriteLanguage("Testisch", file);

    EXPECT_EQ(LoadLanguage("Testisch", true), 1);
    EXPECT_STREQ(Tx(TX_tx_langname), "Testisch");
    EXPECT_STREQ(Tx(TX_3a_cnocolon), "Datei nicht offen :");
    EXPECT_STREQ(Tx(TX_3g_filetoos), "File is too short :");
    EXPECT_STREQ(Tx(TX_3a_nocrtfil), "");
    EXPECT_STREQ(Tx(TX_3a_filenohc), "Kopf falsch :");
    EXPECT_STREQ(Tx(TX_3a_latervfl), "Neuer :");
    EXPECT_STREQ(Tx(TX_3a_hostfull), "Host is full");
    ASSERT_EQ(ShownMessageCount(), 1);
    EXPECT_STREQ(LastShownMessage(), "Too long : 3a_hostfull (by 52)");  // 115 - 64 + 1

    ResetLanguageTable();
    EXPECT_STREQ(Tx(TX_3a_cnocolon), "Could not open file :");
    EXPECT_STREQ(Tx(TX_tx_langname), "English");
}

TEST_F(Language, FilesSavedInAnotherEncodingAreNamed) {
    // A byte-order mark is passed over; the first id after it is read.
    WriteLanguage("Marked", "\xEF\xBB\xBFtx_langname Markiert\n3a_cnocolon Datei :\n");
    EXPECT_EQ(LoadLanguage("Marked", true), 1);
    EXPECT_STREQ(Tx(TX_tx_langname), "Markiert");
    EXPECT_EQ(ShownMessageCount(), 0);

    // UTF-8 text is read, and the user is told what the file should be.
    WriteLanguage("Utf", "3a_cnocolon M\xC3\xB6glich :\n");
    EXPECT_EQ(LoadLanguage("Utf", true), 1);
    EXPECT_STREQ(Tx(TX_3a_cnocolon), "M\xC3\xB6glich :");
    EXPECT_STREQ(
        LastShownMessage(),
        "Text file saved as UTF-8 : data\\language\\Utf.txt (expected 8-bit text in code page 1252)");

    // UTF-16 cannot be read at all: English stays.
    ClearShownMessages();
    std::string wide = "\xFF\xFE";
    for (char c : std::string("tx_langname Breit\n")) wide += std::string(1, c) + std::string(1, '\0');
    WriteLanguage("Wide", wide);
    EXPECT_EQ(LoadLanguage("Wide", true), 0);
    EXPECT_STREQ(Tx(TX_tx_langname), "English");
    EXPECT_STREQ(
        LastShownMessage(),
        "Text file saved as UTF-16 : data\\language\\Wide.txt (expected 8-bit text in code page 1252)");
}

TEST_F(Language, TextAtTheMaximumLengthIsRefused) {
    struct Case {
        size_t length;
        bool accepted;
    } cases[] = {{63, true}, {64, false}, {80, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        ClearShownMessages();
        std::string text(c.length, 'a');
        WriteLanguage("Long", "3a_cnocolon " + text + "\n");
        EXPECT_EQ(LoadLanguage("Long", true), 1);
        if (c.accepted) {
            EXPECT_EQ(Tx(TX_3a_cnocolon), text);
            EXPECT_EQ(ShownMessageCount(), 0);
        } else {
            EXPECT_STREQ(Tx(TX_3a_cnocolon), "Could not open file :");
            std::string expected = "Too long : 3a_cnocolon (by " + std::to_string(c.length - 63) + ")";
            EXPECT_EQ(LastShownMessage(), expected);
            EXPECT_TRUE(SameColour(LastShownColour(), kPalette18));
        }
    }
}

TEST_F(Language, LeadingSpaceOfTheDefaultIsKept) {
    ASSERT_EQ(TxEnglish(TX_3a_trbochrg)[0], ' ');
    WriteLanguage("Spaces",
                  "3a_trbochrg turbo\n"            // space taken back
                  "3a_ac_onest  : une position\n"  // already has its space
                  "3a_cnocolon  ouvert\n");        // English has none: kept as written
    EXPECT_EQ(LoadLanguage("Spaces", false), 1);
    EXPECT_STREQ(Tx(TX_3a_trbochrg), " turbo");
    EXPECT_STREQ(Tx(TX_3a_ac_onest), " : une position");
    EXPECT_STREQ(Tx(TX_3a_cnocolon), " ouvert");
}

TEST_F(Language, MissingFileKeepsEnglishAndReportsWhenAsked) {
    WriteLanguage("Deutsch", "3a_cnocolon Nicht offen\n");
    SelectLanguage("Deutsch");
    EXPECT_STREQ(SelectedLanguageName(), "Deutsch");
    ClearShownMessages();

    EXPECT_EQ(LoadLanguage("Suomi", false), 0);
    EXPECT_EQ(ShownMessageCount(), 0);
    EXPECT_STREQ(SelectedLanguageName(), "");
    EXPECT_STREQ(Tx(TX_3a_cnocolon), "Could not open file :");

    EXPECT_EQ(LoadLanguage("Suomi", true), 0);
    EXPECT_STREQ(LastShownMessage(), "Could not load file : ^Ldata\\language\\Suomi.txt");
    EXPECT_TRUE(SameColour(LastShownColour(), kPalette11));

    // English and the empty name need no file.
    ClearShownMessages();
    EXPECT_EQ(LoadLanguage("ENGLISH", true), 1);
    SelectLanguage("");
    EXPECT_EQ(ShownMessageCount(), 0);
}

TEST_F(Language, LoadingAnotherFileLeavesNoTextOfTheFirst) {
    WriteLanguage("First", "3a_cnocolon Premier\n3a_filenohc Premier aussi\n");
    WriteLanguage("Second", "3a_filenohc Zweite\n");
    ASSERT_EQ(LoadLanguage("First", false), 1);
    ASSERT_EQ(LoadLanguage("Second", false), 1);
    // The first file's block is gone: its rows are English again.
    EXPECT_STREQ(Tx(TX_3a_cnocolon), "Could not open file :");
    EXPECT_STREQ(Tx(TX_3a_filenohc), "Zweite");
}

TEST_F(Language, SelectLanguageRemembersNameAndHelpSibling) {
    WriteLanguage("portuguese", "3a_cnocolon Nao abre\n");
    SelectLanguage("Portuguese");
    EXPECT_STREQ(SelectedLanguageName(), "Portuguese");
    EXPECT_STREQ(HelpFallbackLanguageName(), "Brazilian");
    EXPECT_STREQ(Tx(TX_3a_cnocolon), "Nao abre");

    SelectLanguage("english");
    EXPECT_STREQ(SelectedLanguageName(), "");
    EXPECT_STREQ(HelpFallbackLanguageName(), "");
    EXPECT_STREQ(Tx(TX_3a_cnocolon), "Could not open file :");
}

TEST_F(Language, CodePageThatCannotBeShownDropsTheLanguage) {
    CodePageInfo* japanese = CharacterSetCodePage(4);
    ASSERT_NE(japanese, nullptr);
    ASSERT_EQ(japanese->number, 932);
    japanese->cannotShow = 1;
    WriteLanguage("Japanese", "tx_codepage 932\ntx_langname Nihongo\n3a_cnocolon Hirakenai\n");
    SelectLanguage("Japanese");
    japanese->cannotShow = 0;

    EXPECT_STREQ(SelectedLanguageName(), "");
    EXPECT_STREQ(Tx(TX_3a_cnocolon), "Could not open file :");
    EXPECT_STREQ(Tx(TX_tx_codepage), "1252");
    EXPECT_STREQ(LastShownMessage(), "Japanese is not available on your computer");

    SelectLanguage("Japanese");
    EXPECT_STREQ(SelectedLanguageName(), "Japanese");
    EXPECT_STREQ(Tx(TX_3a_cnocolon), "Hirakenai");
}

TEST_F(Language, NumberedMessagesTranslateByExactEnglishText) {
    WriteLanguage("Francais", "3a_racefull La course est pleine\n3e_kbnoload Chargement impossible\n");
    ASSERT_EQ(LoadLanguage("Francais", false), 1);

    bool found = false;
    EXPECT_STREQ(TranslateNumberedMessage("Race is full", &found), "La course est pleine");
    EXPECT_TRUE(found);
    found = false;
    const char* other = "race is full";
    EXPECT_EQ(TranslateNumberedMessage(other, &found), other);
    EXPECT_FALSE(found);
    // An untranslated numbered message shows its English text.
    EXPECT_STREQ(TranslateIfNumbered("Host is full"), "Host is full");
    EXPECT_STREQ(TranslateIfNumbered("La course est pleine"), "La course est pleine");

    // The network side keeps sending English.
    EXPECT_STREQ(EnglishNumberedMessage(35), "Race is full");
    EXPECT_STREQ(NumberedMessage(35), "La course est pleine");
    EXPECT_STREQ(NumberedMessage(9), "");

    // The missing-file message uses the current text of message 53.
    EXPECT_EQ(LoadLanguage("Nowhere", true), 0);
    EXPECT_STREQ(LastShownMessage(), "Could not load file : ^Ldata\\language\\Nowhere.txt");
}

TEST_F(Language, EnglishFileReadsBackToEveryEnglishText) {
    ASSERT_TRUE(WriteEnglishFile());
    EXPECT_EQ(ShownMessageCount(), 0);  // no duplicate ids
    std::string written = testutil::ReadText("data/language/English.txt");
    ASSERT_EQ(written.rfind("English.txt - Generated by Velkor\n\ntx_codepage 1252\n", 0), 0u);
    EXPECT_NE(written.find("\n3a_trbochrg turbocharged\n"), std::string::npos);

    EXPECT_EQ(LoadLanguage("English", true), 1);
    ASSERT_TRUE(testutil::WriteText("data/language/Copy.txt", written));
    EXPECT_EQ(LoadLanguage("Copy", true), 1);
    EXPECT_EQ(ShownMessageCount(), 0);
    for (int i = 0; i < LANG_COUNT; ++i) {
        LangId id = static_cast<LangId>(i);
        EXPECT_STREQ(Tx(id), TxEnglish(id)) << TxId(id);
        EXPECT_NE(Tx(id), TxEnglish(id)) << TxId(id) << " not read from the file";
    }
}

TEST_F(Language, EnglishFileThatCannotBeCreatedIsReported) {
    fs::remove_all("data/language");
    EXPECT_FALSE(WriteEnglishFile());
    EXPECT_STREQ(LastShownMessage(), "Could not create English file");
}

TEST_F(Language, HeaderGivesTheNameForTheLanguageList) {
    struct Case {
        const char* file;
        const char* shown;
    } cases[] = {
        {"tx_codepage 1252\ntx_langname Deutsch\n", "Deutsch"},
        {"tx_langname Russkij\ntx_codepage 1251\n", "^CRusskij"},
        {"tx_codepage 932\ntx_langname Nihongo\n", "Header"},  // cannot be shown here
        {"tx_codepage 65001\ntx_langname Unicode\n", "Unicode"},
        {"tx_langname Halb\n", "Halb"},
        {"3a_cnocolon x\n", ""},
    };
    CharacterSetCodePage(4)->cannotShow = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        WriteLanguage("Header", c.file);
        char shown[32] = "unchanged";
        ReadLanguageHeader("Header", shown, sizeof shown);
        EXPECT_STREQ(shown, c.shown);
    }
    CharacterSetCodePage(4)->cannotShow = 0;
    // Reading a header changes no text.
    EXPECT_STREQ(Tx(TX_tx_langname), "English");
    char shown[32] = "unchanged";
    ReadLanguageHeader("English", shown, sizeof shown);
    EXPECT_STREQ(shown, "unchanged");
}

TEST(LanguageList, FindLanguageIgnoresCase) {
    struct Case {
        const char* name;
        int index;
    } cases[] = {{"", 0},        {"english", 0},   {"Deutsch", 1},  {"DEUTSCH", 1},
                 {"latino", 33}, {"Romanian", 36}, {"Klingon", -1}, {"Deutsch ", -1}};
    for (const Case& c : cases) EXPECT_EQ(FindLanguage(c.name), c.index) << c.name;
    EXPECT_EQ(LanguageList[15].sibling, 18);
    EXPECT_EQ(LanguageList[18].sibling, 15);
}

TEST(LanguageList, DefaultLanguageFromTheUsersLocale) {
    struct Case {
        const char* locale;
        const char* language;
    } cases[] = {
        {"de_DE.UTF-8", "Deutsch"},
        {"de_AT", "Deutsch"},
        {"pt_BR.UTF-8", "Brazilian"},
        {"pt_PT", "Portuguese"},
        {"es_ES.UTF-8", "Castellano"},
        {"es", "Castellano"},
        {"es_MX.UTF-8", "Latino"},
        {"es_AR", "Latino"},
        {"sr_RS@latin", "Serbian"},
        {"sr_BA", "Serbian"},
        {"hr_HR.UTF-8", "Croatian"},
        {"zh_TW.Big5", "Traditional_Chinese"},
        {"zh_HK", "Traditional_Chinese"},
        {"zh_CN.GB18030", "Simplified_Chinese"},
        {"nb_NO.UTF-8", "Norsk"},
        {"fi_FI", "Suomi"},
        {"gl_ES", "Galego"},
        {"en_GB.UTF-8", ""},
        {"ar_EG", ""},
        {"C", ""},
        {"POSIX", ""},
        {"C.UTF-8", ""},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(DefaultLanguageForId(plat::LanguageIdFromLocale(c.locale)), c.language) << c.locale;
    EXPECT_EQ(plat::LanguageIdFromLocale("es_ES"), 0x0C0A);
    EXPECT_EQ(plat::LanguageIdFromLocale("pt_BR"), 0x0416);
}

TEST(LanguageList, LocaleEnvironmentInOrder) {
    struct Saved {
        const char* name;
        std::string value;
        bool set;
    } saved[] = {{"LC_ALL", "", false}, {"LC_MESSAGES", "", false}, {"LANG", "", false}};
    for (Saved& s : saved)
        if (const char* v = std::getenv(s.name)) s.value = v, s.set = true;

    setenv("LC_ALL", "", 1);  // empty: the next one counts
    setenv("LC_MESSAGES", "it_IT.UTF-8", 1);
    setenv("LANG", "de_DE.UTF-8", 1);
    EXPECT_STREQ(DefaultLanguage(), "Italiano");
    setenv("LC_ALL", "pl_PL", 1);
    EXPECT_STREQ(DefaultLanguage(), "Polski");
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    EXPECT_STREQ(DefaultLanguage(), "Deutsch");
    unsetenv("LANG");
    EXPECT_STREQ(DefaultLanguage(), "");

    for (Saved& s : saved)
        if (s.set) setenv(s.name, s.value.c_str(), 1);
}

TEST_F(Language, TranslationCodePageFollowsTheLoadedLanguage) {
    WriteLanguage("Cyr", "tx_codepage 1251\ntx_noun_adj na\n");
    ASSERT_EQ(LoadLanguage("Cyr", false), 1);
    CheckTranslationCodePage();
    EXPECT_EQ(LanguageCodePageIndex(), 5);
    EXPECT_EQ(InterfaceCodePage, 5);  // names shown inside its texts follow it
    EXPECT_STREQ(NameToDisplay("a\\b"), "^La\\b");
    EXPECT_TRUE(NounFirstFlag());

    WriteLanguage("Odd", "tx_codepage 437\n");
    ASSERT_EQ(LoadLanguage("Odd", false), 1);
    ClearShownMessages();
    CheckTranslationCodePage();
    EXPECT_EQ(LanguageCodePageIndex(), 0);
    EXPECT_EQ(InterfaceCodePage, 0);
    EXPECT_FALSE(NounFirstFlag());
    EXPECT_STREQ(LastShownMessage(), "Warning : translation uses an unknown codepage");
}

}  // namespace
