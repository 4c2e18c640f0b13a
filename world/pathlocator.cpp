// The path locator: the search of a point's segment over one path or over
// every configuration's path, and the visibility tables carried with it.
#include "world/pathlocator.h"

#include <cstdlib>
#include <cstring>

#include "base/fixmath.h"
#include "world/pathprobe.h"

PathLocator::PathLocator() { Reset(); }

int32_t PathLocator::Reset() {
    if (!PathWorldLoaded()) {
        path = nullptr;
        lost = 0;
        bestHeightDifference = 0;
        std::memset(visibilityA, 0, sizeof visibilityA);
        std::memset(visibilityB, 0, sizeof visibilityB);
        node = -1;
        return 0;
    }
    path = nullptr;
    lost = 0;
    bestHeightDifference = 0;
    PathWorldInitObjectCache(visibilityA);
    PathWorldInitObjectCache(visibilityB);
    node = -1;
    return 0;
}

int32_t PathLocator::Locate(const FixVec& point, bool withVisibility) {
    if (lost) return 1;
    if (node >= 0) return 0;
    if (!PathWorldLoaded()) {
        lost = 1;
        return 1;
    }
    Reset();
    if (TrackPath* current = PathWorldCurrentPath()) {
        SearchPath(point, current);
        if (lost) return 1;
    } else {
        const int32_t count = PathWorldConfigurationCount();
        for (int32_t i = 0; i < count; ++i) SearchPath(point, PathWorldConfigurationPath(i));
        lost = path ? 0 : 1;
        if (lost) return 1;
    }
    if (withVisibility) RebuildVisibility();
    return 0;
}

namespace {

// Signed distance in metres of the point past the node's cross-section.
float PastCrossSection(const PathNode& n, const FixVec& p) {
    return float(int64_t(p.x) - n.x) / 65536.0f * n.direction.x +
           float(int64_t(p.y) - n.y) / 65536.0f * n.direction.y;
}

}  // namespace

int32_t PathLocator::SearchPath(const FixVec& point, TrackPath* searched) {
    if (!searched || searched->mainCount <= 0 || !searched->mainNodes) {
        lost = 1;
        return -1;
    }
    const int32_t count = searched->mainCount;
    const int32_t segments = (searched->flags & PATH_CLOSED_LAP) ? count : count - 1;
    if (segments < 1) {
        if (!path) {
            lost = 1;
            return -1;
        }
        return node;
    }
    for (int32_t i = 0; i < segments; ++i) {
        const PathNode& a = searched->mainNodes[i];
        const PathNode& b = searched->mainNodes[(i + 1) % count];
        const float dA = PastCrossSection(a, point);
        const float dB = PastCrossSection(b, point);
        if (!(dA >= 0.0f && dB <= 0.0f)) continue;
        float t = 0.0f;
        if (dA - dB > 0.001f) {
            t = dA / (dA - dB);
            if (t > 1.0f) t = 1.0f;
        }
        const int32_t cx = WrapAdd(a.x, RoundToInt32(float(int64_t(b.x) - a.x) * t));
        const int32_t cy = WrapAdd(a.y, RoundToInt32(float(int64_t(b.y) - a.y) * t));
        const float dirX = a.direction.x + (b.direction.x - a.direction.x) * t;
        const float dirY = a.direction.y + (b.direction.y - a.direction.y) * t;
        const float l = float(int64_t(point.x) - cx) / 65536.0f * dirY -
                        float(int64_t(point.y) - cy) / 65536.0f * dirX;
        const float left = a.leftLimit + (b.leftLimit - a.leftLimit) * t;
        const float right = a.rightLimit + (b.rightLimit - a.rightLimit) * t;
        if (!(l > left - 2.0f && l < right + 2.0f)) continue;
        int64_t h = std::llabs(int64_t(a.z) - point.z);
        if (h > INT32_MAX) h = INT32_MAX;
        if (!path || h < bestHeightDifference) {
            path = searched;
            node = i;
            bestHeightDifference = int32_t(h);
        }
    }
    if (path) return node;
    lost = 1;
    return -1;
}

int32_t PathLocator::NextNode() const { return NextPathNode(node, path); }

namespace {

void SetFromList(uint8_t* table, const IntArray& list) {
    for (int32_t i = 0; i < list.count; ++i) {
        const uint32_t item = uint32_t(list.items[i]);
        const uint32_t index = item & 0xFFFFu;
        if (index < uint32_t(PATH_VISIBILITY_OBJECTS)) table[index] = uint8_t(item >> 16);
    }
}

void ToggleFromList(uint8_t* table, const IntArray& list) {
    for (int32_t i = 0; i < list.count; ++i) {
        const uint32_t item = uint32_t(list.items[i]);
        const uint32_t index = item & 0xFFFFu;
        if (index < uint32_t(PATH_VISIBILITY_OBJECTS)) table[index] ^= uint8_t(item >> 16);
    }
}

}  // namespace

void PathLocator::RebuildVisibility() {
    if (!path) return;
    PathWorldInitObjectCache(visibilityA);
    PathWorldInitObjectCache(visibilityB);
    SetFromList(visibilityA, path->baseA);
    SetFromList(visibilityB, path->baseB);
    const int32_t last = node < path->mainCount ? node : path->mainCount - 1;
    for (int32_t i = 0; i <= last; ++i) ApplyNodeVisibility(i);
}

void PathLocator::ApplyNodeVisibility(int32_t nodeIndex) {
    if (!path || nodeIndex < 0 || nodeIndex >= path->mainCount) return;
    const PathNode& n = path->mainNodes[nodeIndex];
    ToggleFromList(visibilityA, n.listA);
    ToggleFromList(visibilityB, n.listB);
}
