// Stand-in for the language module's list lookups, which the file lists use,
// until that module is merged: remove this file then (the linker reports the
// doubled names).
#include <cstring>

int FindLanguage(const char* name);
void ReadLanguageHeader(const char* name, char* displayName, int displayNameBytes);

namespace {

const char* const kLanguageNames[37] = {
    "English",   "Deutsch",     "Portuguese", "French",     "Suomi",      "Norsk",
    "Nederlands", "Catalan",    "Turkish",    "Castellano", "Italiano",   "Dansk",
    "Czech",     "Russian",     "Estonian",   "Serbian",    "Greek",      "Polski",
    "Croatian",  "Hungarian",   "Brazilian",  "Swedish",    "Slovak",     "Galego",
    "Slovenski", "Belarussian", "Latvian",    "Lithuanian", "Traditional_Chinese",
    "Simplified_Chinese", "Japanese", "Korean", "Bulgarian", "Latino", "Ukrainian",
    "Indonesian", "Romanian",
};

bool SameNoCase(const char* a, const char* b) {
    for (;; ++a, ++b) {
        int ca = *a >= 'A' && *a <= 'Z' ? *a + 32 : *a;
        int cb = *b >= 'A' && *b <= 'Z' ? *b + 32 : *b;
        if (ca != cb) return false;
        if (!ca) return true;
    }
}

}  // namespace

int FindLanguage(const char* name) {
    if (!name || !*name) return 0;
    for (int i = 0; i < 37; ++i)
        if (SameNoCase(name, kLanguageNames[i])) return i;
    return -1;
}

void ReadLanguageHeader(const char* name, char* displayName, int displayNameBytes) {
    if (displayName && displayNameBytes > 0) displayName[0] = 0;
}
