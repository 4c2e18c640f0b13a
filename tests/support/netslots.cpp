#include "support/netslots.h"

#include "net/connections.h"

namespace testutil {

void SetConnectSlotBusy(int slot, bool busy) {
    if (slot >= 0 && slot < CONNECT_SLOTS) ConnectSlots[slot].state = busy ? 1 : 0;
}

}  // namespace testutil
