// Stand-in, replaced by the race session module (race/) and the cars'
// nearby-object lists. What the track world uses of the race session: the cars keep no list of
// nearby objects yet, so there is nothing to forget; the cars' path
// locators are those of their player slots in the stand-in record.
#include "world/services.h"

#include "race/session_standin.h"

void RaceForgetNearbyObject(WorldObject*) {}

uint8_t PlacementOverride = 0;

namespace {

int SlotOfCar(PhysicsObject* car) {
    if (!car) return -1;
    for (int i = 0; i < RACE_PLAYER_SLOTS; i++) {
        if (RaceStandIn.slots[i].car == car) return i;
    }
    return -1;
}

}  // namespace

PathLocator* CarPathLocator(PhysicsObject* car) {
    const int slot = SlotOfCar(car);
    return slot >= 0 ? RaceStandIn.locators[slot] : nullptr;
}

void CarSetLocated(PhysicsObject* car) {
    const int slot = SlotOfCar(car);
    if (slot >= 0) RaceStandIn.located[slot] = 1;
}

void RaceSetSingleLap() {
    if (RaceStandIn.exists) RaceStandIn.lapCountByte = 1;
}
