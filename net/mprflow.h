#pragma once
// One network step of a multiplayer replay's playback: the recorded
// message lists of the step go through the packet flow into the game packet
// handler, the control packets to the control packet handler, then the
// recorded car states are taken in (race/mpreplay.h).

// In place of the local network step while a multiplayer replay plays.
void MprPlayNetworkStep();
