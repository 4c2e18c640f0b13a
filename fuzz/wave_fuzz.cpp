// Wave files (car and interface sounds).
#include <cstring>

#include "devices/wave.h"
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::WriteInput("fuzz.wav", data, size);
    WaveSamples w;
    std::memset(&w, 0, sizeof w);
    if (!LoadWaveFile("fuzz.wav", 100000, false, &w)) {
        fuzz::Require(w.count >= 0 && w.count <= 100000 && (w.count == 0 || w.samples));
        FreeWaveSamples(&w);
    }
    return 0;
}
