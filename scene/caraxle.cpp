// The axle record's construction until the drawn wheel model is built here:
// a cleared axle without a model.
#include <cstring>

#include "car/axle.h"

CarAxle::CarAxle() {
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
}

CarAxle::~CarAxle() {}
