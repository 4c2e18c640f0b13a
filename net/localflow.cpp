// Game messages of the race go through the outgoing bundle: every side,
// this one included, plays them from its packet flow at their step.
#include "net/flow.h"
#include "race/services.h"

void SendGameMessage(const uint8_t* bytes, int length) { QueueGamePacket(bytes, length); }
