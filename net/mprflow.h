#pragma once
// The packet flow's share of a multiplayer replay's playback. While one
// plays, closing the step's bundle closes the flow step with the replay's
// recorded message lists of its next step (as relayed entries of their
// connections) and hands its control packets to the control packet
// handler; once the flow step is played, the recorded car states of that
// step are taken in (race/mpreplay.h).

// In place of closing the own bundle while a multiplayer replay plays.
void MprCloseFlowStep();
// After the flow step was played.
void MprFlowStepPlayed();
