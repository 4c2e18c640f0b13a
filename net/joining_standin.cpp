// Stand-in, replaced by the joining modules; see net/joining_standin.h.
#include "net/joining_standin.h"

#include "net/flow.h"

JoiningCallRecord JoiningCalls = {};

void OnNewUserFrame(int, int, const uint8_t*) { ++JoiningCalls.newUserFrames; }
void AppendCatchUp(const uint8_t*, int length) { JoiningCalls.catchUpBytes += length; }
void GuestBundleTiming(uint16_t) { ++JoiningCalls.bundleTimings; }
void OnConnectionAdded(const uint8_t*, int) { ++JoiningCalls.connectionsAdded; }
