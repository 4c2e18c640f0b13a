// Lap timing set-up of a path: the timing codes of the track surface under
// every node, the finish and intermediate timing nodes, the distances along
// the lap, the rubber points and the small map's circle; the light map on
// demand.
#include <cstdint>

#include "base/colour.h"
#include "base/fixmath.h"
#include "base/options.h"
#include "base/services.h"
#include "world/path.h"
#include "world/pathprobe.h"
#include "world/services.h"
#include "world/world.h"

namespace {

constexpr int32_t kMetre = 65536;

}  // namespace

int32_t PathNode::ProbeSurface(int32_t* onRoad) {
    if (onRoad) *onRoad = 1;
    int32_t code = 0;
    {
        const FixVec end = {x, y, WrapSub(z, 2 * kMetre)};
        const FixVec ray = {0, 0, -3 * kMetre};
        uint32_t tag = 0;
        const TrackMaterial* material = nullptr;
        if (PathWorldRayCast(end, ray, nullptr, &tag, &material)) {
            code = int32_t(tag);
            if (onRoad && !SurfaceTypeIsRoad(HitSurfaceType(material))) *onRoad = 0;
        }
    }
    if (!GraphicsEnabled) return code;

    const int64_t axisX = RoundToInt32(direction.y * 65536.0f);
    const int64_t axisY = RoundToInt32(-direction.x * 65536.0f);
    float scale = 2.0f / (rubber[2].lateral - rubber[0].lateral);
    if (scale > 1.0f) scale = 1.0f;
    const float brightness = Options.rubberDark * 255.0f;
    for (RubberPoint& r : rubber) {
        const int64_t offset = RoundToInt32(r.lateral * 65536.0f);
        r.x = WrapAdd(x, int32_t((axisX * offset) >> 16));
        r.y = WrapAdd(y, int32_t((axisY * offset) >> 16));
        r.z = z;
        float value = scale * r.weight;
        if (!(value >= 0.0f)) value = 0.0f;
        if (value > 1.0f) value = 1.0f;
        r.colour = uint32_t(RoundToInt32(value * brightness) & 0xFF) << 24;
    }
    if (PathWorldLoaded()) {
        for (RubberPoint& r : rubber) {
            const FixVec end = {r.x, r.y, WrapSub(r.z, 4 * kMetre)};
            const FixVec ray = {0, 0, -6 * kMetre};
            int32_t hitZ = 0;
            const TrackMaterial* material = nullptr;
            if (PathWorldRayCast(end, ray, &hitZ, nullptr, &material)) {
                r.z = WrapAdd(hitZ, 2048);
                if (!SurfaceTypeIsRoad(HitSurfaceType(material))) r.colour = 0;
            } else {
                r.colour = 0;
            }
        }
    }
    return code;
}

void TrackPath::SetupLapTiming() {
    const bool route = PathWorldRoutePath() != nullptr;
    surfaceShare = route ? 0.0f : 1.0f;
    finishNode = -1;
    for (int32_t& t : timingNodes) t = -1;
    if (mainCount <= 0 || !mainNodes) {
        TrackMapCircle = {0, 0, 0, 0};
        return;
    }

    if (route) TimingQueryMask = PathWorldConfigMask();
    const bool reversed = (PathWorldVariant() & VARIANT_REVERSED) != 0;
    const int32_t checkpoints = PathWorldCheckpointCount();
    int32_t remembered = 0;
    int32_t minX = mainNodes[0].x, maxX = minX, minY = mainNodes[0].y, maxY = minY;
    for (int32_t i = 0; i < mainCount; ++i) {
        PathNode& n = mainNodes[i];
        if (route) {
            int32_t onRoad = 1;
            const int32_t code = n.ProbeSurface(&onRoad);
            if (onRoad) surfaceShare += 1.0f / float(mainCount);
            if (code == 0) remembered = 0;
            if (code != remembered) {
                remembered = code;
                if (code == 1) {
                    finishNode = i;
                } else if (code >= 2 && code <= 4) {
                    // Timing point numbers 1..3; reversed, they count from the
                    // other end of the world's checkpoints.
                    const int32_t number = reversed ? checkpoints - code + 1 : code - 1;
                    if (number >= 1 && number <= 3) timingNodes[number - 1] = i;
                }
            }
        }
        if (n.x < minX) minX = n.x;
        if (n.x > maxX) maxX = n.x;
        if (n.y < minY) minY = n.y;
        if (n.y > maxY) maxY = n.y;
    }
    TimingQueryMask = 0;

    if (route && checkpoints >= 1) {
        bool missing = false;
        const int32_t slots = checkpoints < 4 ? checkpoints : 4;
        for (int32_t k = 0; k < slots; ++k) {
            const int32_t node = k == 0 ? finishNode : timingNodes[k - 1];
            if (node != -1) continue;
            MsgF("Checkpoint %d path node not found", int(k + 1), InterfacePalette[PAL_ERROR]);
            missing = true;
        }
        if (missing) MsgWarnBeep("Lap timing error");
    }

    if (!(flags & PATH_CLOSED_LAP)) {
        mainNodes[0].distance = 0.0f;
        for (int32_t i = 1; i < mainCount; ++i) {
            const FixVec a = {mainNodes[i - 1].x, mainNodes[i - 1].y, mainNodes[i - 1].z};
            const FixVec b = {mainNodes[i].x, mainNodes[i].y, mainNodes[i].z};
            mainNodes[i].distance = mainNodes[i - 1].distance + FixVec::DistanceMetres(&a, &b);
        }
    } else {
        const int32_t start = finishNode > 0 ? finishNode : 0;
        float sum = 0.0f;
        int32_t i = start;
        do {
            const int32_t next = (i + 1) % mainCount;
            const FixVec a = {mainNodes[i].x, mainNodes[i].y, mainNodes[i].z};
            const FixVec b = {mainNodes[next].x, mainNodes[next].y, mainNodes[next].z};
            sum += FixVec::DistanceMetres(&a, &b);
            mainNodes[next].distance = sum;
            i = next;
        } while (i != start);
    }

    const int64_t halfX = (int64_t(maxX) - minX) >> 1, halfY = (int64_t(maxY) - minY) >> 1;
    TrackMapCircle.x = int32_t((int64_t(maxX) + minX) >> 1);
    TrackMapCircle.y = int32_t((int64_t(maxY) + minY) >> 1);
    TrackMapCircle.z = 0;
    const int64_t radius = int64_t(IntLength2D(int32_t(halfX), int32_t(halfY))) + 20 * kMetre;
    TrackMapCircle.radius =
        int32_t(radius < 384 * kMetre ? 384 * kMetre : (radius > INT32_MAX ? INT32_MAX : radius));
}

LightMapSet* TrackPath::GetLightMap() {
    if (lightMapSet || mainCount <= 0 || !GraphicsEnabled) return lightMapSet;
    const int32_t preset = PathWorldEnvironment();
    if (preset < 0 || preset >= lightMapCount) return nullptr;
    const PathLightMap& m = lightMaps[preset];
    if (m.width == 0 || m.height == 0) return nullptr;
    lightMapSet = CreateLightMapSet(m.width, m.height, m.pixels, 256, 32);
    return lightMapSet;
}

void DestroyTrackPath(TrackPath* path) { delete path; }

float TrackPathNodeShare(const TrackPath* path) { return path ? path->surfaceShare : 0.0f; }
