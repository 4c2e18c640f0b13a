// Language files, which users make and pass on.
#include <sys/stat.h>

#include <cstring>

#include "base/language.h"
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = (mkdir("data", 0755), mkdir("data/language", 0755), true);
    (void)ready;
    fuzz::WriteInput("data/language/Fuzz.txt", data, size);
    LoadLanguage("Fuzz", false);
    for (int id = 0; id < 64; ++id) fuzz::Require(std::strlen(Tx(static_cast<LangId>(id))) < 4096);
    char display[40] = "";
    ReadLanguageHeader("Fuzz", display, sizeof display);
    fuzz::Require(std::strlen(display) < sizeof display);
    ResetLanguageTable();
    return 0;
}
