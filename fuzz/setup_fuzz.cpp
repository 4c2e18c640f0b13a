// Car setup files, as they come from other users.
#include <cstring>

#include "car/carsetup.h"
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::WriteInput("fuzz.set", data, size);
    CarSetup setup;
    std::memset(&setup, 0, sizeof setup);
    LoadSetupFile(setup, "fuzz.set");
    return 0;
}
