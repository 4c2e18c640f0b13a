// Path and node records: interpolation, lateral slots, the stored form in
// the world data stream, the visibility lists of the visible-objects file,
// reversal and the road-edge step limit of old world files.
#include "world/path.h"

#include <cmath>
#include <cstring>
#include <new>
#include <utility>

#include "base/datafile.h"
#include "base/fixmath.h"
#include "world/services.h"

TrackMapCircleRec TrackMapCircle = {0, 0, 0, 0};
uint32_t TimingQueryMask = 0;

// ---- nodes ------------------------------------------------------------------

PathNode::PathNode() {
    flags = 0;
    std::memset(pad, 0, sizeof pad);
    x = y = z = 0;
    direction = {0.0f, 0.0f, 0.0f};
    leftLimit = rightLimit = leftEdge = rightEdge = 0.0f;
    distance = 0.0f;
    std::memset(rubber, 0, sizeof rubber);
    std::memset(slotData, 0, sizeof slotData);
    SetDefaultRubber();
}

PathNode::PathNode(const PathNode& a, const PathNode& b, float t, bool withSideData) : PathNode() {
    Interpolate(a, b, t, withSideData);
}

void PathNode::SetDefaultRubber() {
    for (int i = 0; i < PATH_RUBBER_POINTS; ++i) {
        rubber[i].lateral = float(i - 1);
        rubber[i].weight = 0.0f;
    }
}

namespace {

// a + round((b - a) x t): the difference in integers, the product in floating
// point.
int32_t LerpFixed(int32_t a, int32_t b, float t) {
    const float d = float(int64_t(b) - int64_t(a));
    return WrapAdd(a, RoundToInt32(d * t));
}

float LerpFloat(float a, float b, float t) { return a + (b - a) * t; }

}  // namespace

float PathNode::Interpolate(const PathNode& a, const PathNode& b, float t, bool withSideData) {
    // a or b may be this node: take what is needed before clearing.
    const int32_t ax = a.x, ay = a.y, az = a.z, bx = b.x, by = b.y, bz = b.z;
    const Vec3f ad = a.direction, bd = b.direction;
    const float al = a.leftLimit, ar = a.rightLimit, ale = a.leftEdge, are = a.rightEdge;
    const float bl = b.leftLimit, br = b.rightLimit, ble = b.leftEdge, bre = b.rightEdge;
    uint8_t as[PATH_LATERAL_SLOTS][16], bs[PATH_LATERAL_SLOTS][16];
    std::memcpy(as, a.slotData, sizeof as);
    std::memcpy(bs, b.slotData, sizeof bs);

    listA.Free();
    listB.Free();
    flags = 0;
    std::memset(pad, 0, sizeof pad);
    distance = 0.0f;
    std::memset(rubber, 0, sizeof rubber);
    std::memset(slotData, 0, sizeof slotData);

    x = LerpFixed(ax, bx, t);
    y = LerpFixed(ay, by, t);
    z = LerpFixed(az, bz, t);
    direction = {LerpFloat(ad.x, bd.x, t), LerpFloat(ad.y, bd.y, t), LerpFloat(ad.z, bd.z, t)};
    leftLimit = LerpFloat(al, bl, t);
    rightLimit = LerpFloat(ar, br, t);
    leftEdge = LerpFloat(ale, ble, t);
    rightEdge = LerpFloat(are, bre, t);
    if (withSideData) {
        SetDefaultRubber();
        for (int r = 0; r < PATH_LATERAL_SLOTS; ++r)
            for (int j = 0; j < 16; ++j) {
                const float v = LerpFloat(float(as[r][j]), float(bs[r][j]), t);
                slotData[r][j] = uint8_t(RoundToInt32(v));
            }
    }
    const float dx = float(int64_t(bx) - ax), dy = float(int64_t(by) - ay);
    return (dx * direction.x + dy * direction.y) / 65536.0f * 5.0f;
}

void PathNode::LateralSlot(const FixVec& point, float* lateral, int32_t* slot) const {
    const float l = float(int64_t(point.x) - x) / 65536.0f * direction.y -
                    float(int64_t(point.y) - y) / 65536.0f * direction.x;
    int32_t s = RoundToInt32((l - leftLimit) * 8.0f / (rightLimit - leftLimit) - 0.499999f);
    if (s < 0) s = 0;
    if (s > 7) s = 7;
    if (lateral) *lateral = l;
    if (slot) *slot = s;
}

void PathNode::PointAtLateral(FixVec* out, float margin, float lateral) const {
    const float low = leftEdge + 1.0f + margin;
    const float high = rightEdge - (1.0f + margin);
    if (lateral < low)
        lateral = low;
    else if (lateral > high)
        lateral = high;
    out->x = WrapAdd(x, RoundToInt32(lateral * direction.y * 65536.0f));
    out->y = WrapSub(y, RoundToInt32(lateral * direction.x * 65536.0f));
    out->z = z;
}

void PathNode::Swap(PathNode& a, PathNode& b) {
    if (&a == &b) return;
    std::swap(a.flags, b.flags);
    std::swap(a.pad, b.pad);
    std::swap(a.x, b.x);
    std::swap(a.y, b.y);
    std::swap(a.z, b.z);
    std::swap(a.direction, b.direction);
    std::swap(a.leftLimit, b.leftLimit);
    std::swap(a.rightLimit, b.rightLimit);
    std::swap(a.leftEdge, b.leftEdge);
    std::swap(a.rightEdge, b.rightEdge);
    std::swap(a.distance, b.distance);
    std::swap(a.rubber, b.rubber);
    std::swap(a.slotData, b.slotData);
    std::swap(a.listA.count, b.listA.count);
    std::swap(a.listA.items, b.listA.items);
    std::swap(a.listB.count, b.listB.count);
    std::swap(a.listB.items, b.listB.items);
}

int32_t NextPathNode(int32_t node, const TrackPath* path) {
    if (!path || path->mainCount <= 0) return 0;
    return (node + 1) % path->mainCount;
}

// ---- path record --------------------------------------------------------------

TrackPath::TrackPath() {
    flags = 0;
    mainCount = side1Count = side2Count = lightMapCount = 0;
    mainNodes = side1Nodes = side2Nodes = nullptr;
    lightMaps = nullptr;
    lightMapSet = nullptr;
    surfaceShare = 0.0f;
    finishNode = -1;
    for (int32_t& t : timingNodes) t = -1;
}

TrackPath::~TrackPath() { Clear(); }

void TrackPath::ReleaseLightMap() {
    if (lightMapSet) {
        DestroyLightMapSet(lightMapSet);
        lightMapSet = nullptr;
    }
}

void TrackPath::Clear() {
    delete[] mainNodes;
    delete[] side1Nodes;
    delete[] side2Nodes;
    mainNodes = side1Nodes = side2Nodes = nullptr;
    mainCount = side1Count = side2Count = 0;
    baseA.Free();
    baseB.Free();
    for (int32_t i = 0; i < lightMapCount; ++i) {
        delete[] lightMaps[i].pixels;
        delete[] lightMaps[i].colours;
    }
    delete[] lightMaps;
    lightMaps = nullptr;
    lightMapCount = 0;
    ReleaseLightMap();
    flags = 0;
    surfaceShare = 0.0f;
    finishNode = -1;
    for (int32_t& t : timingNodes) t = -1;
}

// ---- reading ------------------------------------------------------------------

namespace {

// Every item's low 16 bits must name an object slot.
bool ItemsNameObjects(const IntArray& list) {
    for (int32_t i = 0; i < list.count; ++i)
        if ((uint32_t(list.items[i]) & 0xFFFFu) >= uint32_t(PATH_VISIBILITY_OBJECTS)) return false;
    return true;
}

bool ReadVisibilityList(DataFile* s, IntArray* list) { return list->Read(*s) && ItemsNameObjects(*list); }

// One node in its stored form.
bool ReadNode(DataFile* s, PathNode* n, bool withSlotData, int revision) {
    n->flags = uint8_t(s->ReadByte());
    if (!s->Skip(3)) return false;
    n->x = s->ReadInt();
    n->y = s->ReadInt();
    n->z = s->ReadInt();
    n->direction.x = s->ReadFloat();
    n->direction.y = s->ReadFloat();
    n->direction.z = s->ReadFloat();
    n->leftLimit = s->ReadFloat();
    n->rightLimit = s->ReadFloat();
    n->leftEdge = s->ReadFloat();
    n->rightEdge = s->ReadFloat();
    if (withSlotData && !s->ReadBlock(n->slotData, sizeof n->slotData)) return false;
    if (revision == 0 && !s->Skip(4)) return false;
    if (!ReadVisibilityList(s, &n->listA) || !ReadVisibilityList(s, &n->listB)) return false;
    if (revision == 0 && !SkipIntArray(*s)) return false;
    n->SetDefaultRubber();
    return true;
}

// The smallest stored node: the fixed fields and two empty lists.
int64_t MinNodeBytes(bool withSlotData, int revision) {
    int64_t n = 44 + 8;
    if (withSlotData) n += 128;
    if (revision == 0) n += 8;
    return n;
}

// A chain of count nodes; a count the stream cannot hold refuses the file.
bool ReadChain(DataFile* s, int32_t count, PathNode** nodes, bool withSlotData, int revision) {
    *nodes = nullptr;
    if (count < 0 || !s->Holds(count, MinNodeBytes(withSlotData, revision))) return false;
    if (count == 0) return true;
    *nodes = new (std::nothrow) PathNode[size_t(count)];
    if (!*nodes) return false;
    for (int32_t i = 0; i < count; ++i)
        if (!ReadNode(s, &(*nodes)[i], withSlotData, revision)) return false;
    return true;
}

}  // namespace

bool TrackPath::Read(DataFile* s, int32_t version) {
    Clear();
    flags = uint32_t(s->ReadInt());
    const int revision = s->ReadByte();
    bool ok = revision >= 0 && s->Skip(3);
    if (ok) {
        mainCount = s->ReadShort();
        side1Count = s->ReadShort();
        if (revision > 1) {
            side2Count = s->ReadShort();
            s->ReadShort();
        }
        ok = ReadChain(s, mainCount, &mainNodes, (flags & PATH_SLOT_DATA) != 0, revision);
    }
    if (!ok) {
        Clear();  // no count is kept without its nodes
        return false;
    }
    if (version < 251) LimitRoadEdgeSteps(mainNodes, mainCount, 1.0f);
    ok = ReadChain(s, side1Count, &side1Nodes, false, revision) &&
         ReadChain(s, side2Count, &side2Nodes, false, revision) && ReadVisibilityList(s, &baseA) &&
         ReadVisibilityList(s, &baseB) && (revision != 0 || SkipIntArray(*s));
    if (ok) {
        const int count = s->ReadByte();
        const int pixelFormat = s->ReadByte();
        ok = count >= 0 && pixelFormat >= 0 && s->Skip(2);
        if (ok && count > 0) {
            lightMaps = new (std::nothrow) PathLightMap[size_t(count)]();
            ok = lightMaps != nullptr;
            if (ok) lightMapCount = count;
        }
        for (int32_t i = 0; ok && i < lightMapCount; ++i) {
            PathLightMap& m = lightMaps[i];
            if (!s->Holds(1, 8)) {
                ok = false;
                break;
            }
            m.width = s->ReadInt();
            m.height = s->ReadInt();
            const int64_t items = int64_t(m.width) * m.height;
            const int64_t itemBytes = 4 + (pixelFormat ? 4 : 8);
            if (m.width < 0 || m.height < 0 || !s->Holds(items, itemBytes) ||
                items * 4 > int64_t(UINT32_MAX)) {
                ok = false;
                break;
            }
            if (items == 0) continue;
            m.pixels = new (std::nothrow) uint32_t[size_t(items)];
            m.colours = new (std::nothrow) Colour[size_t(items)];
            ok = m.pixels && m.colours && s->ReadBlock(m.pixels, uint32_t(items * 4));
            if (ok && pixelFormat) {
                ok = s->ReadBlock(m.colours, uint32_t(items * 4));
            } else {
                for (int64_t k = 0; ok && k < items; ++k) {
                    s->ReadInt();
                    ok = s->ReadBlock(&m.colours[k], 4);
                }
            }
        }
    }
    if (!ok) {
        Clear();
        return false;
    }
    return true;
}

bool TrackPath::ReadVisibilityLists(DataFile* s, int32_t version) {
    const int32_t count = s->ReadInt();
    if (count != mainCount) return false;
    // Everything is read first, so a bad file leaves the old lists in place.
    const int32_t lists = 2 * count + 2;
    if (!s->Holds(lists, 4)) return false;
    IntArray* fresh = new (std::nothrow) IntArray[size_t(lists)];
    if (!fresh) return false;
    bool ok = true;
    for (int32_t i = 0; ok && i < lists; ++i) ok = ReadVisibilityList(s, &fresh[i]);
    if (ok) {
        for (int32_t i = 0; i < count; ++i) {
            std::swap(mainNodes[i].listA.count, fresh[2 * i].count);
            std::swap(mainNodes[i].listA.items, fresh[2 * i].items);
            std::swap(mainNodes[i].listB.count, fresh[2 * i + 1].count);
            std::swap(mainNodes[i].listB.items, fresh[2 * i + 1].items);
        }
        std::swap(baseA.count, fresh[2 * count].count);
        std::swap(baseA.items, fresh[2 * count].items);
        std::swap(baseB.count, fresh[2 * count + 1].count);
        std::swap(baseB.items, fresh[2 * count + 1].items);
    }
    delete[] fresh;  // the old lists, or the new ones of a refused file
    return ok;
}

// ---- reversal and edge steps -------------------------------------------------------

void TrackPath::ReverseNodes(PathNode* nodes, int32_t count) {
    if (!nodes || count <= 0) return;
    for (int32_t i = 0, j = count - 1; i < j; ++i, --j) PathNode::Swap(nodes[i], nodes[j]);
    for (int32_t i = 0; i < count; ++i) {
        PathNode& n = nodes[i];
        n.direction = {-n.direction.x, -n.direction.y, -n.direction.z};
        const float l = n.leftLimit, r = n.rightLimit;
        n.leftLimit = -r;
        n.rightLimit = -l;
        const float le = n.leftEdge, re = n.rightEdge;
        n.leftEdge = -re;
        n.rightEdge = -le;
        for (auto& row : n.slotData)
            for (int j = 0; j < 8; ++j) std::swap(row[j], row[j + 8]);
        for (int a = 0, b = PATH_LATERAL_SLOTS - 1; a < b; ++a, --b) {
            uint8_t tmp[16];
            std::memcpy(tmp, n.slotData[a], 16);
            std::memcpy(n.slotData[a], n.slotData[b], 16);
            std::memcpy(n.slotData[b], tmp, 16);
        }
        n.listA.ReverseByte2Bits();
        n.listB.ReverseByte2Bits();
    }
}

void TrackPath::LimitRoadEdgeSteps(PathNode* nodes, int32_t count, float step) {
    if (!nodes || count <= 0) return;
    const float eps = 0.001f;
    bool changed = true;
    while (changed) {
        changed = false;
        for (int32_t i = 1; i <= count; ++i) {
            const PathNode& k = nodes[i % count];
            const int32_t ki = i % count;
            const int32_t neighbours[2] = {(ki + count - 1) % count, (ki + 1) % count};
            for (int32_t j : neighbours) {
                PathNode& n = nodes[j];
                if (n.leftEdge < k.leftEdge - step) {
                    n.leftEdge = k.leftEdge - step + eps;
                    changed = true;
                }
                if (n.rightEdge > k.rightEdge + step) {
                    n.rightEdge = k.rightEdge + step - eps;
                    changed = true;
                }
            }
        }
    }
}
