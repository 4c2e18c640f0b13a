#pragma once
// The connect workers' slots as a test sets them, for tests whose
// translation units hold screen code (net/connections.h is not for them).
namespace testutil {

// Marks a connect slot as busy (a worker still connecting) or free.
void SetConnectSlotBusy(int slot, bool busy);

}  // namespace testutil
