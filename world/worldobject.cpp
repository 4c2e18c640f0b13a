// The world object base, its factory and the camera point object.
#include "world/worldobject.h"

#include <cstdio>
#include <new>

#include "base/datafile.h"
#include "world/sceneryobjects.h"

WorldObject::WorldObject()
    : x(0), y(0), centreX(0), centreY(0), centreZ(0), radius(0), flags(0), cellRadius(0), reserved{0, 0},
      configMask(0xFFFFFFFFu), boundXMin(0), boundXMax(0), boundYMin(0), boundYMax(0) {}

WorldObject::WorldObject(int32_t px, int32_t py) : WorldObject() {
    x = px;
    y = py;
    BoundAtPosition();
}

void WorldObject::BoundAtPosition() {
    boundXMin = boundXMax = x;
    boundYMin = boundYMax = y;
    centreX = x;
    centreY = y;
    centreZ = 0;
    radius = 0;
}

void WorldObject::FreeData() {}
void WorldObject::Draw(int32_t, int32_t, int32_t) {}
void WorldObject::DrawPass2() {}
int WorldObject::QueryPoint(int32_t, int32_t, int32_t) { return 0; }
int WorldObject::RayCastLegacy(const FixVec*, const FixVec*, RayHit*, uint32_t*, int32_t*, int32_t*) {
    return 0;
}
int WorldObject::RayCast(const FixVec*, const FixVec*, RayHit*, uint32_t*, int32_t*, int32_t*) { return 0; }
int32_t WorldObject::GetTopHeight() { return 0; }
bool WorldObject::IsMeshObject() { return false; }
bool WorldObject::IsStaticCollider() { return false; }

bool WorldObject::HiddenInOpenVariant() const {
    switch (flags & WOF_OPEN_MODE_MASK) {
        case WOF_OPEN_NEVER: return true;
        case WOF_OPEN_ALWAYS: return false;
        default: {
            const uint32_t others = ~CONFIG_MASK_OPEN_BITS;
            return (configMask & others) != others;
        }
    }
}

void WorldObject::GetPositionOnly(FixVec* position, float* heading) const {
    *position = FixVec{x, y, 0};
    if (heading) *heading = 0.0f;
}

void WorldObject::SetPositionOnly(const FixVec* position) {
    x = position->x;
    y = position->y;
}

void ReadWorldObjectHeader(DataFile* s, int32_t version, WorldObjectHeader* h) {
    *h = WorldObjectHeader{};
    if (version >= 251) {
        h->type = s->ReadByte();
        const int flags = s->ReadByte() & 0xFF;
        h->cellRadius = static_cast<uint8_t>(s->ReadByte());
        s->ReadByte();
        if (flags & 0x80) {
            h->configMask = static_cast<uint32_t>(s->ReadInt()) | CONFIG_MASK_OPEN_BITS;
        } else {
            h->configMask = 0xFFFFFFFFu;
        }
        h->flags = static_cast<uint8_t>(flags & 7);
    } else {
        h->type = s->ReadByte();
        const int flags = s->ReadByte() & 0xFF;
        const uint32_t word = static_cast<uint32_t>(s->ReadShort()) & 0xFFFF;
        uint32_t mask = CONFIG_MASK_OPEN_BITS;
        if (flags & 1) mask = word | CONFIG_MASK_OPEN_BITS;
        if (flags & 2) mask |= word << 16;
        h->configMask = mask;
        if (flags & 0x80) {
            h->cellRadius = static_cast<uint8_t>(s->ReadByte());
            s->Skip(3);
        }
        h->flags = static_cast<uint8_t>(flags & WOF_BOUNDS_SET);
    }
    if (h->type != WOT_SHAPE_MESH) {
        h->x = s->ReadInt();
        h->y = s->ReadInt();
    }
}

namespace {
char g_factoryError[96];

const char* FactoryError(const char* pattern, int type) {
    std::snprintf(g_factoryError, sizeof g_factoryError, pattern, type);
    return g_factoryError;
}
}  // namespace

WorldObject* CreateWorldObject(DataFile* s, int32_t version, const char** error) {
    if (error) *error = nullptr;
    WorldObjectHeader h;
    ReadWorldObjectHeader(s, version, &h);
    if (h.type < 4 || h.type > 15 || h.type == WOT_NONE_12) {
        if (error) *error = FactoryError("Unknown world object type %d", h.type);
        return nullptr;
    }
    WorldObject* object = nullptr;
    switch (h.type) {
        case WOT_LAYOUT: object = CreateLayoutObject(h.x, h.y); break;
        case WOT_CAMERA: object = new (std::nothrow) TrackCameraObject(h.x, h.y); break;
        case WOT_POINT_LIST: object = CreatePointListObject(h.x, h.y); break;
        case WOT_SHAPE_MESH: object = CreateShapeMeshObject(); break;
        case WOT_CURVE: object = CreateCurveObject(h.x, h.y); break;
        case WOT_MODEL: object = new (std::nothrow) ModelObject(h.x, h.y); break;
        case WOT_HUMAN_FIGURE: object = new (std::nothrow) HumanFigureObject(h.x, h.y); break;
        case WOT_SPEED_ZONE: object = new (std::nothrow) SpeedZoneObject(h.x, h.y); break;
        case WOT_WIND_MESH: object = new (std::nothrow) WindMeshObject(h.x, h.y); break;
        case WOT_CROWD: object = new (std::nothrow) CrowdObject(h.x, h.y); break;
        case WOT_CHAIN: object = new (std::nothrow) ChainObject(h.x, h.y); break;
        default:
            if (error) *error = FactoryError("World object type %d cannot be read", h.type);
            return nullptr;
    }
    if (!object) {
        if (error && !*error) *error = FactoryError("World object type %d could not be made", h.type);
        return nullptr;
    }
    object->flags = h.flags;
    object->cellRadius = h.cellRadius;
    object->reserved[0] = object->reserved[1] = 0;
    object->configMask = h.configMask;
    if (!object->Read(s, version)) {
        DestroyWorldObject(object);
        if (error) *error = FactoryError("World object of type %d is corrupted", h.type);
        return nullptr;
    }
    return object;
}

void DestroyWorldObject(WorldObject* object) {
    if (!object) return;
    object->FreeData();
    delete object;
}

TrackCameraObject::TrackCameraObject(int32_t px, int32_t py) {
    x = px;
    y = py;
}

void TrackCameraObject::FreeData() { cameraList.Free(); }

bool TrackCameraObject::Read(DataFile* s, int32_t) {
    cameraFlags = static_cast<uint32_t>(s->ReadInt());
    height = s->ReadFloat();
    heading = s->ReadFloat();
    pitch = s->ReadFloat();
    zoom = s->ReadFloatClamped(CAMERA_ZOOM_MIN, CAMERA_ZOOM_MAX);
    if (cameraFlags & CAMERA_ZOOM_BY_DISTANCE) {
        farDistance = s->ReadFloat();
        nearZoom = s->ReadFloatClamped(CAMERA_ZOOM_MIN, CAMERA_ZOOM_MAX);
        nearDistance = s->ReadFloat();
    }
    return true;
}

void TrackCameraObject::GetPosition(FixVec* position, float* h) {
    *position = FixVec{x, y, 0};
    if (h) *h = heading;
}

void TrackCameraObject::SetPosition(const FixVec* position, float h) {
    x = position->x;
    y = position->y;
    heading = h;
}

void TrackCameraObject::ComputeBounds() {
    boundXMin = boundXMax = x;
    boundYMin = boundYMax = y;
    radius = 0;
    flags |= WOF_BOUNDS_SET;
}
