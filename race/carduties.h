#pragma once
// The small duties of race control that every step runs for a car driven
// here (the slot index names the car): the layout's own checkpoints and
// special areas (gates, remote-control circles, restricted areas, route
// checkers), falling out of the world and reset requests, and the packets
// that wait for a burst of changes to end.
#include <cstdint>

// The layout's next checkpoint: the line (index 0) or a timing point; a
// crossing counts once the reference point was behind it, passes within its
// half width and no lower than 1.5 m under it. At the line every route
// checker must have been passed in order ("Wrong route").
void RaceCheckLayoutCheckpoint(int slotIndex);
// Gates report their crossings, remote-control circles their entry and
// leaving; a restricted area and a route checker out of order are route
// violations.
void RaceCheckLayoutAreas(int slotIndex);
// Interface sound 3; in a training lesson the lesson's failure; else the
// game packet {50, id, 45, 2} and, in multiplayer, the car goes to the pits.
void RaceRouteViolation(int slotIndex, int reason);
// Race action 9 {17, 9, player id, reason}: the player leaves the race.
void RaceSendToPits(int slotIndex, uint8_t reason);
// A car that fell out of the world (below -20 m or above 160 m) is reset
// onto the path, or, where the host forbids resets, sent to the pits.
void RaceCheckFallOut(int slotIndex);
// At most once per 2 s of the car's clock, for a car that may be reset and
// whose place on the path is known: the reset request 'P' onto its node. A
// guest asks the host; here it is resolved against the other cars and queued
// (recorded when the driver asked). announce: the driver asked, and is
// told when it cannot be done.
void RaceRequestReset(int slotIndex, bool announce);
// The delayed packets whose countdown runs out this step: 'E' the live
// settings, '8' the race plan, 'Q' the view mode of the own car.
void RaceSendDelayedPackets(int slotIndex);
// The live settings panel changed the car's brake balance or anti-roll, or
// the pit instructions panel the race plan: the packet goes out once no
// change came for 100 steps.
void ArmLiveSettingsPacket(int slotIndex);
void ArmRacePlanPacket(int slotIndex, const uint8_t plan[4]);
// The view mode (255 not viewed) in which the own car is shown: a change is
// told to the others 250 steps later.
void NoteOwnCarViewMode(int slotIndex, uint8_t viewMode);
// 'K' {75, id, 0, 0, flags, value} (12 bytes): the setup changes of a pit
// stop, queued and recorded.
void RaceSendSetupChange(int slotIndex, uint32_t flags, uint32_t value);
