// Engine files with their sound part.
#include "car/engine.h"
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::WriteInput("fuzz.eng", data, size);
    CarEngine engine, sound;
    CarEngine::Init(&engine);
    CarEngine::Init(&sound);
    ReadEngineFile(&engine, "fuzz.eng", nullptr, &sound);
    CarEngine::Release(&engine);
    CarEngine::Release(&sound);
    return 0;
}
