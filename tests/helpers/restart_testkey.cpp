// The restarter as the tests run it: the packages are checked against the
// public key given in VKR_RESTART_TEST_KEY (64 hex digits) in place of the
// release key; without one no package is trusted.
#include <cstdlib>
#include <cstring>

#include "restarter/restarter.h"

int main(int argc, char** argv) {
    uint8_t key[UPDATE_KEY_BYTES] = {};
    const char* hex = std::getenv("VKR_RESTART_TEST_KEY");
    if (hex && std::strlen(hex) == 2 * UPDATE_KEY_BYTES) {
        for (int i = 0; i < UPDATE_KEY_BYTES; ++i) {
            const char digits[3] = {hex[2 * i], hex[2 * i + 1], 0};
            key[i] = uint8_t(std::strtoul(digits, nullptr, 16));
        }
    }
    return RestarterMain(argc, argv, key);
}
