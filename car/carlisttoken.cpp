// The tokens of car lists, looked up in the car catalogue.
#include "base/services.h"
#include "car/carcatalogue.h"

uint32_t CarListTokenMask(const char* token) {
    int car = FindCarByCode(token);
    if (car >= 0) return 1u << car;
    return FindCarGroupMask(token);
}
