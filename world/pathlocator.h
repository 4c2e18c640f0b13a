#pragma once
// Where a moving point lies on the track path, and the visibility of the
// world's objects from that place. The locator is found once by a search;
// afterwards its owner steps the node and applies the delta lists of every
// node it passes.
#include <cstdint>

#include "base/types.h"
#include "world/path.h"

struct PathLocator {
    TrackPath* path;               // the path on which the point was found, or none
    int32_t node;                  // main node on that path; -1 = not located
    uint32_t lost;                 // 1: the last search found nothing (until Reset)
    int32_t bestHeightDifference;  // 16.16
    // One byte per world object: bit k = visible from lateral slot k.
    uint8_t visibilityA[PATH_VISIBILITY_OBJECTS];
    uint8_t visibilityB[PATH_VISIBILITY_OBJECTS];

    PathLocator();
    // Not located, not lost; the tables set by the world (zero-filled
    // without a world). Result 0.
    int32_t Reset();
    // Result 0 when located (at once when already located), 1 when not.
    int32_t Locate(const FixVec& point, bool withVisibility);
    // Searches one path; result the node index, or -1.
    int32_t SearchPath(const FixVec& point, TrackPath* searched);
    // (node + 1) modulo the path's main node count.
    int32_t NextNode() const;
    // The tables from the path's base lists, then the delta lists of nodes 0
    // up to and including the current node.
    void RebuildVisibility();
    // Toggles both tables with that node's delta lists.
    void ApplyNodeVisibility(int32_t nodeIndex);
};
