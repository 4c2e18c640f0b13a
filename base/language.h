#pragma once
// Every text the user sees is read through the language table at the moment
// it is shown: Tx(TX_...) gives the current language's text of that row.
// Loading a language file points the rows of the ids it holds at its texts;
// pointers to texts must not be kept across a change of language.
//
// Language files are "data\language\<name>.txt": lines of an 11-character
// id, one space and the text, in the code page that the "tx_codepage" line
// names. Lines end with any run of carriage returns, line feeds or zero
// bytes; only the first 127 characters of a line count.
#include <cstddef>
#include <cstdint>

enum LangId : uint16_t {
#define LANG_ROW(sym, id, maxlen, second, number, english) sym,
#include "base/language_table.inc"
#undef LANG_ROW
    LANG_COUNT
};

constexpr int LANGUAGE_ID_LENGTH = 11;
constexpr int LANGUAGE_LINE_LIMIT = 127;    // characters of a file line that count
constexpr int NUMBERED_MESSAGE_COUNT = 63;  // numbers 0..62
constexpr int LANGUAGE_LIST_COUNT = 37;
constexpr int LANGUAGE_NAME_SIZE = 32;  // selected and help fallback names

// One row of the language table.
struct LanguageEntry {
    const char* id;         // always 11 characters
    uint8_t maxLength;      // a translation must be shorter than this
    uint8_t secondLength;   // a second, smaller length of some labels; unused
    uint8_t messageNumber;  // 0..62 for a numbered message, else 0
    uint8_t reserved;
    const char** text;    // the variable that Tx reads
    const char* english;  // the default text (code page 1252)
};

extern LanguageEntry LanguageTable[LANG_COUNT];

// The rows of the numbered messages by number; LANG_COUNT where a number
// has no message.
extern const LangId NumberedMessages[NUMBERED_MESSAGE_COUNT];

// One language the program knows: its Windows primary language identifier,
// up to four sublanguages (0 = unused; none at all matches every
// sublanguage), the index of a sibling language sharing the primary
// identifier and help texts (0 = none), and its file name.
struct LanguageListEntry {
    uint16_t primaryId;
    uint8_t subLanguages[4];
    uint8_t sibling;
    const char* name;
};

extern const LanguageListEntry LanguageList[LANGUAGE_LIST_COUNT];

// Current text of a row (the English text until a language file replaces it).
const char* Tx(LangId id);
// The English text and the id of a row.
const char* TxEnglish(LangId id);
const char* TxId(LangId id);

// Frees the loaded texts and points every row back at its English text.
void ResetLanguageTable();
// Frees the loaded texts; rows that pointed into them go back to English.
void FreeLanguageText();
// Loads data\language\<name>.txt over the current texts. Result 1 when the
// language's texts are in use (always for "English" or an empty name, which
// need no file), 0 when the file is missing or its code page cannot be
// shown here (then the language is dropped). With report, failures are
// shown as messages.
int LoadLanguage(const char* name, bool report);
// ResetLanguageTable, then for any language but English loads it and, when
// that succeeds, remembers its name as the selected language.
void SelectLanguage(const char* name);
// Reads only the code page and native name of a language file and gives the
// name to show in the language list (with the caret code of its code page,
// or the file's own name when its code page cannot be shown here). Does
// nothing for "English".
void ReadLanguageHeader(const char* name, char* displayName, size_t size);
// Index 0..36 of the language in LanguageList, ignoring the case of ASCII
// letters; 0 for an empty name, -1 when unknown.
int FindLanguage(const char* name);
// Writes data\language\English.txt with every id and its English text and
// reports ids that occur twice. Result false (with a message) when the
// file cannot be written.
bool WriteEnglishFile();

// The selected language ("" for English) and the language whose help texts
// stand in for the selected one's ("" for none).
const char* SelectedLanguageName();
const char* HelpFallbackLanguageName();

// Numbered messages: what the network carries (English) and what is shown.
// Both give "" for a number without a message.
const char* EnglishNumberedMessage(int n);
const char* NumberedMessage(int n);
// When text is exactly the English text of a numbered message: sets *found
// and gives that message's current text. Otherwise gives text itself and
// leaves *found.
const char* TranslateNumberedMessage(const char* text, bool* found);
const char* TranslateIfNumbered(const char* text);

// The language to choose when the options name none, for a Windows
// language identifier (primary in the low 10 bits, sublanguage above):
// Spanish goes to "Castellano" for sublanguages 1 and 3 and to "Latino"
// otherwise; else the best LanguageList match other than English. "" when
// nothing matches (English).
const char* DefaultLanguageForId(uint16_t languageId);
// The same for the user's language.
const char* DefaultLanguage();
