#include "base/language.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/colour.h"
#include "base/datafile.h"
#include "base/services.h"
#include "base/text.h"
#include "base/textencoding.h"
#include "platform/files.h"
#include "platform/locale.h"
#include "platform/textcase.h"

namespace {

// The variable of each row; every row starts at its English text.
const char* g_text[LANG_COUNT] = {
#define LANG_ROW(sym, id, maxlen, second, number, english) english,
#include "base/language_table.inc"
#undef LANG_ROW
};

// The loaded language file, terminated by an extra zero byte. Rows of the
// ids it holds point into it.
char* g_block = nullptr;
size_t g_blockSize = 0;

char g_selected[LANGUAGE_NAME_SIZE] = "";
char g_helpFallback[LANGUAGE_NAME_SIZE] = "";

// Interface palette entries of errors and of language file warnings.
const Colour& kErrorColour = InterfacePalette[PAL_ERROR];
const Colour& kLanguageWarningColour = InterfacePalette[PAL_LANG_WARNING];

using plat::EqualAsciiNoCase;

// English needs no file; the options keep it as the empty name.
bool IsEnglish(const char* name) { return !name || !*name || EqualAsciiNoCase(name, "English"); }

void CopyName(char* out, const char* name) { std::snprintf(out, LANGUAGE_NAME_SIZE, "%s", name ? name : ""); }

bool LanguagePath(const char* name, char* path, size_t size) {
    int n = std::snprintf(path, size, "data\\language\\%s.txt", name);
    return n > 0 && static_cast<size_t>(n) < size;
}

bool IsLineEnd(char c) { return c == '\r' || c == '\n' || c == 0; }

// Calls visit(line, length) for each line of the block, the line cut to its
// first 127 characters by a zero byte written into the block.
template <typename Visit>
void ForEachLine(char* block, size_t size, Visit visit) {
    char* p = block;
    char* end = block + size;
    while (p < end) {
        while (p < end && IsLineEnd(*p)) ++p;
        if (p >= end) break;
        char* line = p;
        while (p < end && !IsLineEnd(*p)) ++p;
        size_t length = static_cast<size_t>(p - line);
        if (length > LANGUAGE_LINE_LIMIT) length = LANGUAGE_LINE_LIMIT;
        line[length] = 0;
        visit(line, length);
    }
}

int FindRow(const char* id) {
    for (int i = 0; i < LANG_COUNT; ++i)
        if (std::strcmp(LanguageTable[i].id, id) == 0) return i;
    return -1;
}

// The code page with this number: the last of the first ten that has it.
const CodePageInfo* FindCodePage(int number, int* index) {
    const CodePageInfo* found = nullptr;
    int count = CharacterSetCodePageCount();
    if (count > 10) count = 10;
    for (int i = 0; i < count; ++i) {
        const CodePageInfo* page = CharacterSetCodePage(i);
        if (page && page->number == number) {
            found = page;
            if (index) *index = i;
        }
    }
    return found;
}

// The number of the file's "tx_codepage" line, read from the raw text
// before the lines are cut; that of English when there is none.
int RawCodePage(const char* block, size_t size) {
    static const char kKey[] = "tx_codepage ";
    const size_t keyLength = sizeof kKey - 1;
    for (size_t i = 0; i + keyLength < size; ++i) {
        if ((i == 0 || IsLineEnd(block[i - 1])) && std::strncmp(block + i, kKey, keyLength) == 0)
            return std::atoi(block + i + keyLength);
    }
    return std::atoi(TxEnglish(TX_tx_codepage));
}

bool PointsIntoBlock(const char* text) { return g_block && text >= g_block && text <= g_block + g_blockSize; }

}  // namespace

LanguageEntry LanguageTable[LANG_COUNT] = {
#define LANG_ROW(sym, id, maxlen, second, number, english) \
    {id, maxlen, second, number, 0, &g_text[sym], english},
#include "base/language_table.inc"
#undef LANG_ROW
};

const LangId NumberedMessages[NUMBERED_MESSAGE_COUNT] = {
    TX_3a_hostfull, TX_3a_hostload, TX_3a_plyrconn, TX_3g_plydisco, TX_3h_racstart,  // 0..4
    TX_3a_unauthcn, TX_3a_useronli, TX_3h_userband, TX_3a_usernofd, LANG_COUNT,      // 5..9
    LANG_COUNT,     LANG_COUNT,     LANG_COUNT,     TX_3a_unknwerr, TX_3a_carnomtc,  // 10..14
    TX_3a_nodbljon, TX_3a_hlostmst, TX_3a_wrngpass, TX_3a_prvreqps, TX_3a_usrunknw,  // 15..19
    TX_3a_usrnotol, TX_3a_usrolhid, LANG_COUNT,     LANG_COUNT,     LANG_COUNT,      // 20..24
    TX_3a_hostrefu, TX_3a_hstdiffv, TX_3a_hstdiffc, LANG_COUNT,     LANG_COUNT,      // 25..29
    LANG_COUNT,     LANG_COUNT,     TX_3a_hstunknr, TX_3a_hstnomst, TX_3a_nameused,  // 30..34
    TX_3a_racefull, TX_3g_nomidjoi, TX_3b_usermeet, TX_3b_unkncomm, TX_3h_unknwver,  // 35..39
    TX_3b_reqparam, TX_3b_req2pars, TX_3e_notenpar, TX_3b_unknwtrk, TX_3e_unknwcar,  // 40..44
    TX_3b_unoadmin, TX_3h_cmdguest, TX_3b_invalpar, TX_3g_ptoolong, TX_3g_notfound,  // 45..49
    TX_3e_setuponl, TX_3e_axnofind, TX_3e_axnoneav, TX_3e_kbnoload, TX_3e_kbnosave,  // 50..54
    TX_3g_tooearly, TX_3g_pplracin, TX_3h_notrxudp, TX_3h_nomultij, TX_3h_modreqpw,  // 55..59
    TX_3h_invalidu, TX_3h_unavatrk, TX_3h_guestnoc,                                  // 60..62
};

const LanguageListEntry LanguageList[LANGUAGE_LIST_COUNT] = {
    {0x09, {0, 0, 0, 0}, 0, "English"},
    {0x07, {0, 0, 0, 0}, 0, "Deutsch"},
    {0x16, {2, 0, 0, 0}, 20, "Portuguese"},
    {0x0C, {0, 0, 0, 0}, 0, "French"},
    {0x0B, {0, 0, 0, 0}, 0, "Suomi"},
    {0x14, {0, 0, 0, 0}, 0, "Norsk"},
    {0x13, {0, 0, 0, 0}, 0, "Nederlands"},
    {0x03, {0, 0, 0, 0}, 0, "Catalan"},
    {0x1F, {0, 0, 0, 0}, 0, "Turkish"},
    {0x0A, {0, 0, 0, 0}, 33, "Castellano"},
    {0x10, {0, 0, 0, 0}, 0, "Italiano"},
    {0x06, {0, 0, 0, 0}, 0, "Dansk"},
    {0x05, {0, 0, 0, 0}, 0, "Czech"},
    {0x19, {0, 0, 0, 0}, 0, "Russian"},
    {0x25, {0, 0, 0, 0}, 0, "Estonian"},
    {0x1A, {2, 3, 6, 7}, 18, "Serbian"},
    {0x08, {0, 0, 0, 0}, 0, "Greek"},
    {0x15, {0, 0, 0, 0}, 0, "Polski"},
    {0x1A, {1, 4, 0, 0}, 15, "Croatian"},
    {0x0E, {0, 0, 0, 0}, 0, "Hungarian"},
    {0x16, {1, 0, 0, 0}, 2, "Brazilian"},
    {0x1D, {0, 0, 0, 0}, 0, "Swedish"},
    {0x1B, {0, 0, 0, 0}, 0, "Slovak"},
    {0x56, {0, 0, 0, 0}, 0, "Galego"},
    {0x24, {0, 0, 0, 0}, 0, "Slovenski"},
    {0x23, {0, 0, 0, 0}, 0, "Belarussian"},
    {0x26, {0, 0, 0, 0}, 0, "Latvian"},
    {0x27, {0, 0, 0, 0}, 0, "Lithuanian"},
    {0x04, {1, 3, 5, 0}, 0, "Traditional_Chinese"},
    {0x04, {2, 4, 0, 0}, 0, "Simplified_Chinese"},
    {0x11, {0, 0, 0, 0}, 0, "Japanese"},
    {0x12, {0, 0, 0, 0}, 0, "Korean"},
    {0x02, {0, 0, 0, 0}, 0, "Bulgarian"},
    {0x0A, {0, 0, 0, 0}, 9, "Latino"},
    {0x22, {0, 0, 0, 0}, 0, "Ukrainian"},
    {0x21, {0, 0, 0, 0}, 0, "Indonesian"},
    {0x18, {0, 0, 0, 0}, 0, "Romanian"},
};

const char* Tx(LangId id) { return id < LANG_COUNT ? g_text[id] : ""; }
const char* TxEnglish(LangId id) { return id < LANG_COUNT ? LanguageTable[id].english : ""; }
const char* TxId(LangId id) { return id < LANG_COUNT ? LanguageTable[id].id : ""; }

void FreeLanguageText() {
    if (!g_block) return;
    // No row may keep pointing into the freed block.
    for (LanguageEntry& row : LanguageTable)
        if (PointsIntoBlock(*row.text)) *row.text = row.english;
    std::free(g_block);
    g_block = nullptr;
    g_blockSize = 0;
}

void ResetLanguageTable() {
    FreeLanguageText();
    for (LanguageEntry& row : LanguageTable) *row.text = row.english;
}

int LoadLanguage(const char* name, bool report) {
    FreeLanguageText();
    if (IsEnglish(name)) return 1;

    char path[plat::MAX_PATH_LEN];
    uint32_t size = 0;
    char* block = LanguagePath(name, path, sizeof path) ? ReadWholeFile(path, &size) : nullptr;
    if (!block) {
        if (report) MsgErrorWithText(path);
        g_selected[0] = 0;
        return 0;
    }

    // A UTF-16 file cannot be read as 8-bit text; one saved as UTF-8 or with
    // bytes its code page lacks is read, and the user is told.
    const int codePage = RawCodePage(block, size);
    const TextEncodingCheck encoding =
        CheckTextEncoding(reinterpret_cast<const uint8_t*>(block), size, codePage);
    char encodingMessage[plat::MAX_PATH_LEN + 96];
    if (TextEncodingMessage(encoding, path, codePage, encodingMessage, sizeof encodingMessage)) {
        Msg(encodingMessage, encoding.encoding == TEXT_UTF16 ? kErrorColour : kLanguageWarningColour);
        if (encoding.encoding == TEXT_UTF16) {
            std::free(block);
            g_selected[0] = 0;
            return 0;
        }
    }

    g_helpFallback[0] = 0;
    int index = FindLanguage(name);
    if (index >= 0 && LanguageList[index].sibling)
        CopyName(g_helpFallback, LanguageList[LanguageList[index].sibling].name);

    g_block = block;
    g_blockSize = size;
    ForEachLine(block + encoding.skip, size - encoding.skip, [](char* line, size_t length) {
        if (length <= LANGUAGE_ID_LENGTH) return;
        line[LANGUAGE_ID_LENGTH] = 0;
        int found = FindRow(line);
        if (found < 0) return;
        LanguageEntry& row = LanguageTable[found];
        char* text = line + LANGUAGE_ID_LENGTH + 1;
        // A default that begins with a space keeps it when the file's text
        // does not: the separating space is taken back.
        if (row.english[0] == ' ' && text[0] != ' ') {
            line[LANGUAGE_ID_LENGTH] = ' ';
            text = line + LANGUAGE_ID_LENGTH;
        }
        size_t textLength = std::strlen(text);
        if (textLength >= row.maxLength) {
            char message[128];
            std::snprintf(message, sizeof message, "Too long : %s (by %d)", row.id,
                          static_cast<int>(textLength - row.maxLength + 1));
            Msg(message, kLanguageWarningColour);
            return;
        }
        *row.text = text;
    });

    // The language is dropped when this computer cannot show its code page.
    const CodePageInfo* page = FindCodePage(std::atoi(Tx(TX_tx_codepage)), nullptr);
    if (page && page->cannotShow) {
        if (report) MsgF2(name, "is not available on your computer", kErrorColour);
        ResetLanguageTable();
        g_selected[0] = 0;
        return 0;
    }
    return 1;
}

void SelectLanguage(const char* name) {
    ResetLanguageTable();
    if (IsEnglish(name)) {
        g_selected[0] = 0;
        g_helpFallback[0] = 0;
        return;
    }
    if (LoadLanguage(name, true)) CopyName(g_selected, name);
}

void ReadLanguageHeader(const char* name, char* displayName, size_t size) {
    if (IsEnglish(name) || !displayName || size == 0) return;
    char path[plat::MAX_PATH_LEN];
    uint32_t length = 0;
    char* block = LanguagePath(name, path, sizeof path) ? ReadWholeFile(path, &length) : nullptr;
    if (!block) {
        MsgErrorWithText(path);
        return;
    }

    int number = 0;
    char native[24] = "";
    bool done = false;
    const size_t skip = CheckTextEncoding(reinterpret_cast<const uint8_t*>(block), length, 0).skip;
    ForEachLine(block + skip, length - skip, [&](char* line, size_t lineLength) {
        if (done || lineLength < 12 || lineLength > 35) return;
        if (std::strncmp(line, "tx_codepage", LANGUAGE_ID_LENGTH) == 0)
            number = std::atoi(line + 12);
        else if (std::strncmp(line, "tx_langname", LANGUAGE_ID_LENGTH) == 0)
            std::snprintf(native, sizeof native, "%s", line + 12);
        if (!native[0] || number == 0) return;
        done = true;
        int index = -1;
        const CodePageInfo* page = FindCodePage(number, &index);
        if (page && page->cannotShow)
            std::snprintf(displayName, size, "%s", name);
        else if (page && index >= 1 && index <= 9)
            std::snprintf(displayName, size, "^%c%s", CODE_PAGE_LETTERS[index], native);
        else
            std::snprintf(displayName, size, "%s", native);
    });
    if (!done) std::snprintf(displayName, size, "%s", native);
    std::free(block);
}

int FindLanguage(const char* name) {
    if (!name || !*name) return 0;
    for (int i = 0; i < LANGUAGE_LIST_COUNT; ++i)
        if (EqualAsciiNoCase(LanguageList[i].name, name)) return i;
    return -1;
}

bool WriteEnglishFile() {
    FILE* f = plat::OpenFile("data\\language\\English.txt", "wt");
    if (!f) {
        Msg("Could not create English file", kErrorColour);
        return false;
    }
    std::fputs("English.txt - Generated by Velkor\n\n", f);
    for (int i = 0; i < LANG_COUNT; ++i) {
        const LanguageEntry& row = LanguageTable[i];
        for (int j = i + 1; j < LANG_COUNT; ++j)
            if (std::strcmp(row.id, LanguageTable[j].id) == 0)
                MsgF2("Duplicate :", row.id, kLanguageWarningColour);
        std::fprintf(f, "%s %s\n", row.id, row.english[0] == ' ' ? row.english + 1 : row.english);
    }
    bool ok = !std::ferror(f);
    if (std::fclose(f) != 0) ok = false;
    if (!ok) Msg("Could not create English file", kErrorColour);
    return ok;
}

const char* SelectedLanguageName() { return g_selected; }
const char* HelpFallbackLanguageName() { return g_helpFallback; }

const char* EnglishNumberedMessage(int n) {
    if (n < 0 || n >= NUMBERED_MESSAGE_COUNT || NumberedMessages[n] == LANG_COUNT) return "";
    return TxEnglish(NumberedMessages[n]);
}

const char* NumberedMessage(int n) {
    if (n < 0 || n >= NUMBERED_MESSAGE_COUNT || NumberedMessages[n] == LANG_COUNT) return "";
    return Tx(NumberedMessages[n]);
}

const char* TranslateNumberedMessage(const char* text, bool* found) {
    if (!text) return text;
    for (int n = 0; n < NUMBERED_MESSAGE_COUNT; ++n) {
        if (NumberedMessages[n] == LANG_COUNT) continue;
        if (std::strcmp(TxEnglish(NumberedMessages[n]), text) == 0) {
            if (found) *found = true;
            return Tx(NumberedMessages[n]);
        }
    }
    return text;
}

const char* TranslateIfNumbered(const char* text) { return TranslateNumberedMessage(text, nullptr); }

const char* DefaultLanguageForId(uint16_t languageId) {
    int primary = languageId & 0x3FF;
    int sub = languageId >> 10;
    if (primary == 0) return "";
    if (primary == 0x0A) return (sub == 1 || sub == 3) ? "Castellano" : "Latino";
    int best = -1;
    int bestScore = 0;
    for (int i = 1; i < LANGUAGE_LIST_COUNT; ++i) {  // English is never chosen
        const LanguageListEntry& entry = LanguageList[i];
        if (entry.primaryId != primary) continue;
        bool anySub = true;
        bool subMatches = false;
        for (uint8_t s : entry.subLanguages) {
            if (s) anySub = false;
            if (s && s == sub) subMatches = true;
        }
        int score = (anySub || subMatches) ? 2 : 1;
        if (score > bestScore) {
            bestScore = score;
            best = i;
        }
    }
    return best >= 0 ? LanguageList[best].name : "";
}

const char* DefaultLanguage() { return DefaultLanguageForId(plat::UserDefaultLanguageId()); }
