// Stand-in, replaced by the character set loader (shell/), which reads the
// character set file. Until then the code pages of the character set are
// the ten code pages in the order of the letters "LETBJCGHSK" with their
// Windows numbers, all shown. The character set loader replaces the numbers
// and sets the flags of the code pages this computer cannot show.
#include <cstdlib>
#include <cstring>

#include "base/language.h"
#include "base/services.h"
#include "base/text.h"

namespace {

CodePageInfo g_codePages[10] = {
    {1252, 0},  // L  Latin 1
    {1250, 0},  // E  Central Europe
    {1254, 0},  // T  Turkish
    {1257, 0},  // B  Baltic
    {932, 0},   // J  Japanese
    {1251, 0},  // C  Cyrillic
    {1253, 0},  // G  Greek
    {950, 0},   // H  Traditional Chinese
    {936, 0},   // S  Simplified Chinese
    {949, 0},   // K  Korean
};

bool g_codePageChecked = false;
bool g_nounFirst = false;

// Interface palette entry 11, the colour of errors and warnings.
constexpr Colour kErrorColour = {250, 140, 120, 0};

}  // namespace

int CharacterSetCodePageCount() { return 10; }

CodePageInfo* CharacterSetCodePage(int index) {
    return index >= 0 && index < 10 ? &g_codePages[index] : nullptr;
}

void CheckTranslationCodePage() {
    int number = std::atoi(Tx(TX_tx_codepage));
    int found = -1;
    int count = CharacterSetCodePageCount() < 10 ? CharacterSetCodePageCount() : 10;
    for (int i = 0; i < count; ++i)
        if (CharacterSetCodePage(i)->number == number) found = i;
    if (found < 0) {
        found = 0;
        Msg("Warning : translation uses an unknown codepage", kErrorColour);
    }
    // The code page in which the language's texts, and the names shown
    // inside them, are drawn.
    InterfaceCodePage = found;
    g_codePageChecked = true;
    const char* order = Tx(TX_tx_noun_adj);
    g_nounFirst = (order[0] == 'n' || order[0] == 'N') && (order[1] == 'a' || order[1] == 'A') &&
                  order[2] == 0;
}

int LanguageCodePageIndex() { return g_codePageChecked ? InterfaceCodePage : -1; }
bool NounFirstFlag() { return g_nounFirst; }
