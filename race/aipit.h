#pragma once
// The computer drivers' lines through the pit lanes: a side line leaves the
// racing line at a join node, follows a side chain of the route path and
// returns at a rejoin node; and the pit box a driver stops in.
#include <cstdint>

#include "race/aiknowledge.h"

struct TrackPath;

// Side chain flag: the first node of a chain that a side line follows.
constexpr uint8_t PATH_NODE_SIDE_LINE_START = 8;

// Builds side line records from side chain 0 or 1 of the route path beside
// the fitted main line, for a car of half width halfWidth; *joinNode and
// *rejoinNode become the main line nodes where it leaves and returns.
// Result false (side left empty) when the chain has no starting node, or
// its ends lie beside no main node.
bool BuildSideLine(CarKnowledge* side, const CarKnowledge& main, TrackPath* path, int32_t chain,
                   float halfWidth, int32_t* joinNode, int32_t* rejoinNode);

// The pit box of a driver: its place in the race order (its slot index when
// the order has none for it, position < 0) modulo the world's boxes; -1
// without boxes.
int32_t PitBoxIndex(int32_t position, int32_t slotIndex, int32_t boxCount);
