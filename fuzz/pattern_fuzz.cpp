// Language files whose texts are printf patterns: the engine's description
// lines formatted with whatever the file holds for their rows.
#include <sys/stat.h>

#include <cstring>

#include "base/language.h"
#include "car/engine.h"
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = (mkdir("data", 0755), mkdir("data/language", 0755), true);
    (void)ready;
    fuzz::WriteInput("data/language/Fuzz.txt", data, size);
    LoadLanguage("Fuzz", false);
    CarEngine e{};
    e.displacement = 2800.0f;
    e.cylinders = 4;
    e.maxTorque = 226.0f;
    e.maxPower = 165000.0f;
    char a[128], b[128], c[128];
    CarEngine::Describe(&e, a, b, c, sizeof a);
    fuzz::Require(std::strlen(a) < sizeof a && std::strlen(b) < sizeof b && std::strlen(c) < sizeof c);
    e.displacement = 999.0f;
    CarEngine::Describe(&e, a, b, c, sizeof a);
    ResetLanguageTable();
    return 0;
}
