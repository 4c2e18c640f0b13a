// What the options file needs of the car catalogue. These stand until the
// catalogue's own lookups are linked in (weak, so its definitions win).
#include "base/services.h"

__attribute__((weak)) const char* FirstCarModelName() { return "Velkor Roadster"; }

__attribute__((weak)) const char* DashboardCarCode(int index) {
    static const char* const kCodes[4] = {"VRA", "VRB", "VRC", "VRD"};
    return index >= 0 && index < 4 ? kCodes[index] : "";
}
