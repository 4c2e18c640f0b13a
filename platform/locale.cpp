#include "platform/locale.h"

#include <cstdlib>
#include <cstring>

#include "platform/textcase.h"

namespace plat {

namespace {

// A language code with its primary identifier and the sublanguage used when
// the territory is missing.
struct LanguageCode {
    const char* code;
    uint8_t primary;
    uint8_t defaultSub;
};

const LanguageCode kLanguages[] = {
    {"en", 0x09, 1}, {"de", 0x07, 1}, {"pt", 0x16, 2}, {"fr", 0x0C, 1}, {"fi", 0x0B, 1}, {"nb", 0x14, 1},
    {"no", 0x14, 1}, {"nn", 0x14, 2}, {"nl", 0x13, 1}, {"ca", 0x03, 1}, {"tr", 0x1F, 1}, {"es", 0x0A, 3},
    {"it", 0x10, 1}, {"da", 0x06, 1}, {"cs", 0x05, 1}, {"ru", 0x19, 1}, {"et", 0x25, 1}, {"sr", 0x1A, 3},
    {"hr", 0x1A, 1}, {"bs", 0x1A, 5}, {"el", 0x08, 1}, {"pl", 0x15, 1}, {"hu", 0x0E, 1}, {"sv", 0x1D, 1},
    {"sk", 0x1B, 1}, {"gl", 0x56, 1}, {"sl", 0x24, 1}, {"be", 0x23, 1}, {"lv", 0x26, 1}, {"lt", 0x27, 1},
    {"zh", 0x04, 2}, {"ja", 0x11, 1}, {"ko", 0x12, 1}, {"bg", 0x02, 1}, {"uk", 0x22, 1}, {"id", 0x21, 1},
    {"ro", 0x18, 1}, {"ar", 0x01, 1}, {"he", 0x0D, 1}, {"is", 0x0F, 1}, {"th", 0x1E, 1}, {"vi", 0x2A, 1},
    {"hi", 0x39, 1}, {"fa", 0x29, 1}, {"mk", 0x2F, 1},
};

// Territories whose sublanguage differs from the language's default. The
// modifier "latin" or "cyrillic" picks the script where a language has two.
struct Territory {
    const char* code;
    const char* territory;
    const char* modifier;  // null: any
    uint8_t sub;
};

const Territory kTerritories[] = {
    {"en", "US", nullptr, 1},    {"en", "GB", nullptr, 2},    {"en", "AU", nullptr, 3},
    {"en", "CA", nullptr, 4},    {"en", "NZ", nullptr, 5},    {"en", "IE", nullptr, 6},
    {"de", "DE", nullptr, 1},    {"de", "CH", nullptr, 2},    {"de", "AT", nullptr, 3},
    {"de", "LU", nullptr, 4},    {"de", "LI", nullptr, 5},    {"fr", "FR", nullptr, 1},
    {"fr", "BE", nullptr, 2},    {"fr", "CA", nullptr, 3},    {"fr", "CH", nullptr, 4},
    {"fr", "LU", nullptr, 5},    {"pt", "BR", nullptr, 1},    {"pt", "PT", nullptr, 2},
    {"es", "ES", nullptr, 3},    {"es", "MX", nullptr, 2},    {"es", "GT", nullptr, 4},
    {"es", "CR", nullptr, 5},    {"es", "PA", nullptr, 6},    {"es", "DO", nullptr, 7},
    {"es", "VE", nullptr, 8},    {"es", "CO", nullptr, 9},    {"es", "PE", nullptr, 10},
    {"es", "AR", nullptr, 11},   {"es", "EC", nullptr, 12},   {"es", "CL", nullptr, 13},
    {"es", "UY", nullptr, 14},   {"es", "PY", nullptr, 15},   {"es", "BO", nullptr, 16},
    {"es", "SV", nullptr, 17},   {"es", "HN", nullptr, 18},   {"es", "NI", nullptr, 19},
    {"es", "PR", nullptr, 20},   {"es", "US", nullptr, 21},   {"it", "IT", nullptr, 1},
    {"it", "CH", nullptr, 2},    {"nl", "NL", nullptr, 1},    {"nl", "BE", nullptr, 2},
    {"sv", "SE", nullptr, 1},    {"sv", "FI", nullptr, 2},    {"hr", "HR", nullptr, 1},
    {"hr", "BA", nullptr, 4},    {"sr", nullptr, "latin", 2}, {"sr", "BA", "latin", 6},
    {"sr", "BA", nullptr, 7},    {"sr", "RS", "latin", 9},    {"sr", "RS", nullptr, 10},
    {"sr", "ME", "latin", 11},   {"sr", "ME", nullptr, 12},   {"bs", nullptr, nullptr, 5},
    {"bs", "BA", "cyrillic", 8}, {"zh", "TW", nullptr, 1},    {"zh", "CN", nullptr, 2},
    {"zh", "HK", nullptr, 3},    {"zh", "SG", nullptr, 4},    {"zh", "MO", nullptr, 5},
};

// Copies the letters of text up to one of the stop characters.
void Part(const char* text, const char* stops, char* out, size_t size) {
    size_t n = 0;
    while (*text && !std::strchr(stops, *text) && n + 1 < size) out[n++] = *text++;
    out[n] = 0;
}

}  // namespace

uint16_t LanguageIdFromLocale(const char* locale) {
    if (!locale || !*locale) return 0;
    char language[8], territory[8] = "", modifier[16] = "";
    Part(locale, "_.@", language, sizeof language);
    if (const char* t = std::strchr(locale, '_')) Part(t + 1, ".@", territory, sizeof territory);
    if (const char* m = std::strchr(locale, '@')) Part(m + 1, ".", modifier, sizeof modifier);

    const LanguageCode* found = nullptr;
    for (const LanguageCode& l : kLanguages)
        if (EqualAsciiNoCase(l.code, language)) found = &l;
    if (!found) return 0;

    // The territory decides when it is listed; a language whose territory is
    // not listed keeps its default only when no territory was given.
    int sub = territory[0] ? -1 : found->defaultSub;
    int bestScore = -1;
    for (const Territory& t : kTerritories) {
        if (!EqualAsciiNoCase(t.code, found->code)) continue;
        bool territoryFits = t.territory ? EqualAsciiNoCase(t.territory, territory) : true;
        bool modifierFits = t.modifier ? EqualAsciiNoCase(t.modifier, modifier) : true;
        if (!territoryFits || !modifierFits) continue;
        int score = (t.territory ? 2 : 0) + (t.modifier ? 1 : 0);
        if (score > bestScore) {
            bestScore = score;
            sub = t.sub;
        }
    }
    if (sub < 0) {
        // A territory we do not list: the default sublanguage when the
        // language has only one, else neutral.
        bool listed = false;
        for (const Territory& t : kTerritories)
            if (EqualAsciiNoCase(t.code, found->code)) listed = true;
        sub = listed ? 0 : found->defaultSub;
    }
    return static_cast<uint16_t>((sub << 10) | found->primary);
}

uint16_t UserDefaultLanguageId() {
    const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    for (const char* name : names) {
        const char* value = std::getenv(name);
        if (value && *value) return LanguageIdFromLocale(value);
    }
    return 0;
}

}  // namespace plat
