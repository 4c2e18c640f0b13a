// The program-wide shared random value.
#include "base/services.h"

uint16_t SharedRandom = 0;

uint16_t NextSharedRandom() {
    SharedRandom = static_cast<uint16_t>((SharedRandom * 5u + 1u) & 0xFFFFu);
    return SharedRandom;
}
