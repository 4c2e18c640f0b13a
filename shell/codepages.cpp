// The code pages of the character set as the rest of the program sees them,
// and the program's three code-page indices: the system code page (set when
// the character set is read), the language code page and the keyboard code
// page.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/debuglog.h"
#include "base/language.h"
#include "base/services.h"
#include "base/text.h"
#include "shell/charset.h"
#include "shell/glyphcache.h"

namespace {

bool g_codePageChecked = false;
bool g_nounFirst = false;

// Interface palette entry 11, the colour of errors and warnings.
constexpr Colour kErrorColour = {250, 140, 120, 0};
constexpr Colour kInfoColour = {255, 255, 255, 0};

// The last of the first ten code pages with that Windows number, or -1.
int FindCodePage(int number) {
    int count = CharacterSetCodePageCount() < CODE_PAGE_COUNT ? CharacterSetCodePageCount() : CODE_PAGE_COUNT;
    int found = -1;
    for (int i = 0; i < count; ++i)
        if (CharacterSetCodePage(i)->number == number) found = i;
    return found;
}

const LangId kCodePageNames[CODE_PAGE_COUNT] = {TX_3h_cp_latin, TX_3h_cp_cente, TX_3h_cp_turki, TX_3h_cp_balti,
                                                 TX_3h_cp_japan, TX_3h_cp_cyril, TX_3h_cp_greek, TX_3h_cp_tr_ch,
                                                 TX_3h_cp_si_ch, TX_3h_cp_korea};

}  // namespace

int TypingCodePage = 0;

const char* CodePageName(int index) {
    return index >= 0 && index < CODE_PAGE_COUNT ? Tx(kCodePageNames[index]) : nullptr;
}

const char* const* CodePageNameSlot(int index) {
    return index >= 0 && index < CODE_PAGE_COUNT ? LanguageTable[kCodePageNames[index]].text : nullptr;
}
KeyboardLayoutNotice KeyboardLayout = {};

int CharacterSetCodePageCount() {
    if (CharacterSet.codePages.empty()) ResetCharacterSet();
    return static_cast<int>(CharacterSet.codePages.size());
}

CodePageInfo* CharacterSetCodePage(int index) {
    if (index < 0 || index >= CharacterSetCodePageCount()) return nullptr;
    return &CharacterSet.codePages[index].info;
}

void CheckTranslationCodePage() {
    int found = FindCodePage(std::atoi(Tx(TX_tx_codepage)));
    if (found < 0) {
        found = 0;
        Msg("Warning : translation uses an unknown codepage", kErrorColour);
    }
    // The code page in which the language's texts, and the names shown
    // inside them, are drawn.
    InterfaceCodePage = found;
    g_codePageChecked = true;
    SetCodePage(found);
    const char* order = Tx(TX_tx_noun_adj);
    g_nounFirst = (order[0] == 'n' || order[0] == 'N') && (order[1] == 'a' || order[1] == 'A') &&
                  order[2] == 0;
}

int LanguageCodePageIndex() { return g_codePageChecked ? InterfaceCodePage : -1; }
bool NounFirstFlag() { return g_nounFirst; }

void GetKeyboardLayoutName(bool show, int ansiCodePage) {
    int index = FindCodePage(ansiCodePage);
    if (index < 0) index = 0;
    if (index != TypingCodePage) {
        const char* name = CodePageName(index);
        char line[128];
        if (show) {
            std::snprintf(line, sizeof line, "%s : %s", Tx(TX_3a_heyb_hdr), name ? name : "unknown");
            Msg(line, kInfoColour);
        } else {
            std::snprintf(line, sizeof line, "%s : %s", "kb", name ? name : "?");
            Log(line);
        }
        TypingCodePage = index;
    }
    // This platform's keyboard layouts have no input-method layout names:
    // the notice stays empty.
    KeyboardLayout = KeyboardLayoutNotice{};
}
