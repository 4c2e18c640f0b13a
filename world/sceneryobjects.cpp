// The scenery objects' records, positions and bounds.
#include "world/sceneryobjects.h"

#include <cmath>
#include <cstdlib>

#include "base/datafile.h"
#include "base/fixmath.h"
#include "world/services.h"
#include "world/windmesh.h"
#include "world/world.h"

namespace {

// Metres as 16.16, ties to even; a stored size beyond the range gives its
// nearest end and one that is not a number 0.
int32_t Fix(float metres) { return RoundToInt32(metres * 65536.0f); }

void ReadColourBytes(DataFile* s, Colour* c) {
    c->r = static_cast<uint8_t>(s->ReadByte());
    c->g = static_cast<uint8_t>(s->ReadByte());
    c->b = static_cast<uint8_t>(s->ReadByte());
    c->flags = static_cast<uint8_t>(s->ReadByte());
}

void PointBounds(WorldObject* o) {
    o->boundXMin = o->boundXMax = o->x;
    o->boundYMin = o->boundYMax = o->y;
}

}  // namespace

// ---- Speed zones --------------------------------------------------------------

SpeedZoneObject::SpeedZoneObject(int32_t px, int32_t py) {
    x = px;
    y = py;
}

void SpeedZoneObject::FreeData() {
    std::free(visibility);
    visibility = nullptr;
}

bool SpeedZoneObject::Read(DataFile* s, int32_t) {
    zoneFlags = static_cast<uint32_t>(s->ReadInt());
    speedLimit = static_cast<uint8_t>(s->ReadByte());
    for (uint8_t& b : zoneBytes) b = static_cast<uint8_t>(s->ReadByte());
    heading = s->ReadFloat();
    zoneValue = s->ReadFloat();
    halfLength = s->ReadFloat();
    halfWidth = s->ReadFloat();
    if (zoneFlags & 1) {
        FixVec::Read(&pathPoint, s);
        pathValue = s->ReadFloat();
    }
    return true;
}

void SpeedZoneObject::GetPosition(FixVec* p, float* h) {
    *p = FixVec{x, y, 0};
    if (h) *h = heading;
}

void SpeedZoneObject::SetPosition(const FixVec* p, float h) {
    x = p->x;
    y = p->y;
    heading = h;
}

void SpeedZoneObject::ComputeBounds() {
    sinHeading = std::sin(heading);
    cosHeading = std::cos(heading);
    radiusSquared = halfLength * halfLength + halfWidth * halfWidth;
    const int32_t r = RoundToInt32(std::sqrt(radiusSquared) * 65536.0f);
    radius = r;
    centreX = x;
    centreY = y;
    centreZ = 0;
    // Positions wrap at the ends of the 32-bit range.
    boundXMin = WrapSub(x, r);
    boundXMax = WrapAdd(x, r);
    boundYMin = WrapSub(y, r);
    boundYMax = WrapAdd(y, r);
    flags |= WOF_BOUNDS_SET;
}

bool SpeedZoneObject::Contains(int32_t px, int32_t py) const {
    const float dx = static_cast<float>(px - x) / 65536.0f;
    const float dy = static_cast<float>(py - y) / 65536.0f;
    return std::fabs(dx * cosHeading + dy * sinHeading) < halfLength &&
           std::fabs(dy * cosHeading - dx * sinHeading) < halfWidth;
}

// ---- Cloths ---------------------------------------------------------------------

ChainObject::ChainObject(int32_t px, int32_t py) {
    x = px;
    y = py;
}

bool ChainObject::Read(DataFile* s, int32_t) {
    clothFlags = s->ReadInt();
    topHeight = s->ReadFloat();
    width = s->ReadFloat();
    height = s->ReadFloat();
    if (!(width >= 1.0f)) width = 1.0f;
    if (!(height >= 0.5f)) height = 0.5f;
    if (width > 4.0f) {
        height *= 4.0f / width;
        width = 4.0f;
    }
    if (height > 3.0f) height = 3.0f;
    material = static_cast<uint16_t>(s->ReadShort());
    s->ReadShort();
    // While a world loads, its materials are already read: the index must
    // name one of them.
    if (CurrentWorld && CurrentWorld->IsLoading() && material >= CurrentWorld->materialCount) {
        return false;
    }
    return true;
}

void ChainObject::GetPosition(FixVec* p, float* h) { GetPositionOnly(p, h); }
void ChainObject::SetPosition(const FixVec* p, float) { SetPositionOnly(p); }

void ChainObject::ComputeBounds() {
    PointBounds(this);
    centreX = x;
    centreY = y;
    centreZ = Fix(topHeight - height / 2.0f);
    radius = Fix(std::sqrt(width * width + height * height / 4.0f));
    flags |= WOF_BOUNDS_SET;
    Reset();
}

void ChainObject::Reset() {
    const float dx = width / 4.0f, dz = height / 3.0f;
    const float mass = width * height / 32.0f;
    const float gravity = CurrentWorld ? CurrentWorld->gravity : -9.81f;
    auto place = [&](ClothNode& n, float across, float down, bool isFree) {
        n = ClothNode{};
        n.free = isFree ? 1 : 0;
        n.position[0] = WrapAdd(x, Fix(across));
        n.position[1] = y;
        n.position[2] = Fix(topHeight - down);
        n.normal = Vec3f{0.0f, -1.0f, 0.0f};
        n.force = Vec3f{0.0f, 0.0f, gravity * mass};
    };
    for (int j = 0; j < 4; j++) {
        for (int i = 0; i < 5; i++) place(nodes[j * 5 + i], i * dx, j * dz, i != 0);
    }
    for (int j = 0; j < 3; j++) {
        for (int i = 0; i < 4; i++) place(nodes[20 + j * 4 + i], (i + 0.5f) * dx, (j + 0.5f) * dz, true);
    }
    simulationCounter = 0;
}

// ---- Wind-turned models -------------------------------------------------------

ModelObject::ModelObject(int32_t px, int32_t py) {
    x = px;
    y = py;
}

void ModelObject::FreeData() {
    SceneFreeModelTree(nodeTree);
    nodeTree = nullptr;
}

bool ModelObject::Read(DataFile* s, int32_t) {
    height = s->ReadFloat();
    storedValue = s->ReadInt();
    modelIndex = s->ReadInt();
    return true;
}

void ModelObject::GetPosition(FixVec* p, float* h) { GetPositionOnly(p, h); }
void ModelObject::SetPosition(const FixVec* p, float) { SetPositionOnly(p); }

void ModelObject::ComputeBounds() {
    PointBounds(this);
    // No loaded model gives a sphere: none is drawn.
    centreX = centreY = centreZ = 0;
    radius = 0;
    position = FixVec{x, y, Fix(height)};
    FixVec localCentre{0, 0, 0};
    int32_t localRadius = 0;
    if (SceneModelBounds(modelIndex, &localCentre, &localRadius)) {
        FixTransform at{};
        FixMat::Set(&at.m, 65536, 0, 0, 0, 65536, 0, 0, 0, 65536);
        rotation = at.m;
        at.t = position;
        FixVec c;
        FixTransform::Apply(&at, &localCentre, &c);
        centreX = c.x;
        centreY = c.y;
        centreZ = c.z;
        radius = localRadius;
        rotorAngle = NextSecondSharedRandom();
    }
    flags |= WOF_BOUNDS_SET;
}

int32_t* ModelObjectModelIndex(WorldObject* object) {
    return object && object->GetType() == WOT_MODEL ? &static_cast<ModelObject*>(object)->modelIndex
                                                    : nullptr;
}

// ---- Human figures ------------------------------------------------------------

HumanFigureObject::HumanFigureObject(int32_t px, int32_t py) {
    x = px;
    y = py;
}

bool HumanFigureObject::Read(DataFile* s, int32_t) {
    storedValue = s->ReadInt();
    heading = s->ReadFloat();
    height = s->ReadFloat();
    return true;
}

void HumanFigureObject::GetPosition(FixVec* p, float* h) {
    *p = FixVec{x, y, 0};
    if (h) *h = heading;
}

void HumanFigureObject::SetPosition(const FixVec* p, float h) {
    x = p->x;
    y = p->y;
    heading = h;
}

void HumanFigureObject::ComputeBounds() {
    PointBounds(this);
    centreX = x;
    centreY = y;
    centreZ = Fix(height);
    radius = 2 * 65536;
    flags |= WOF_BOUNDS_SET;
}

// ---- Crowds ---------------------------------------------------------------------

CrowdObject::CrowdObject(int32_t px, int32_t py) {
    x = px;
    y = py;
}

bool CrowdObject::Read(DataFile* s, int32_t) {
    storedValue = s->ReadInt();
    poseGroup = s->ReadInt();
    heading = s->ReadFloat();
    length = s->ReadFloat();
    startHeight = s->ReadFloat();
    endHeight = s->ReadFloat();
    startPose = s->ReadFloat();
    endPose = s->ReadFloat();
    return true;
}

void CrowdObject::GetPosition(FixVec* p, float* h) {
    *p = FixVec{x, y, 0};
    if (h) *h = heading;
}

void CrowdObject::SetPosition(const FixVec* p, float h) {
    x = p->x;
    y = p->y;
    heading = h;
}

void CrowdObject::ComputeBounds() {
    PointBounds(this);
    centreX = x;
    centreY = y;
    centreZ = RoundToInt32((startHeight + endHeight) * 32768.0f);
    const float rise = endHeight - startHeight;
    radius = Fix(std::sqrt(length / 2.0f * (length / 2.0f) + rise * rise) + 1.0f);
    flags |= WOF_BOUNDS_SET;
}

// ---- Wind-swayed trees ----------------------------------------------------------

WindMeshObject::WindMeshObject(int32_t px, int32_t py) {
    x = px;
    y = py;
    seed = NextSecondSharedRandom() & 63;
}

bool WindMeshObject::Read(DataFile* s, int32_t) {
    leafTexture = s->ReadInt();
    leafRing = s->ReadInt();
    trunkHeight = s->ReadFloat();
    trunkRadius = s->ReadFloat();
    branchFactor = s->ReadFloat();
    spread = s->ReadInt();
    seed = s->ReadInt();
    leafCount = s->ReadInt();
    leafSize = s->ReadFloat();
    leafHeight = s->ReadFloat();
    baseHeight = s->ReadFloat();
    s->ReadInt();
    treeFlags = s->ReadInt();
    ReadColourBytes(s, &trunkColour);
    ReadColourBytes(s, &leafColour);
    levels = 0;
    for (int32_t n = leafCount; n > 1; n >>= 1) levels++;
    return true;
}

void WindMeshObject::GetPosition(FixVec* p, float* h) { GetPositionOnly(p, h); }
void WindMeshObject::SetPosition(const FixVec* p, float) { SetPositionOnly(p); }
