// The stored forms of a World, written field by field.
#include "world/worldwriter.h"

#include <cstring>
#include <initializer_list>

#include "base/arrays.h"
#include "base/datafile.h"
#include "world/layoutobject.h"
#include "world/material.h"
#include "world/meshobject.h"
#include "world/panel.h"
#include "world/path.h"
#include "world/sceneryobjects.h"
#include "world/shapemesh.h"
#include "world/startgrid.h"
#include "world/world.h"
#include "world/worldobject.h"

namespace {

constexpr int kPathRevision = 2;
constexpr uint8_t kHeaderMaskFollows = 0x80;
constexpr int kMaterialLayout = 7;
// Group flags the shape computes for itself; never stored.
constexpr uint16_t kComputedGroupFlags = SHAPE_HAS_SOLID | SHAPE_SOLID_OUTSIDE;

void WriteColour(DataFile* s, const Colour& c) {
    s->WriteByte(c.r);
    s->WriteByte(c.g);
    s->WriteByte(c.b);
    s->WriteByte(c.flags);
}

void WriteIntArray(DataFile* s, const IntArray& a) {
    const int32_t n = a.count > 0 && a.items ? a.count : 0;
    s->WriteInt(n);
    for (int32_t i = 0; i < n; i++) s->WriteInt(a.items[i]);
}

void WriteNode(DataFile* s, const PathNode& n, bool withSlotData) {
    s->WriteByte(n.flags);
    for (int i = 0; i < 3; i++) s->WriteByte(0);
    s->WriteInt(n.x);
    s->WriteInt(n.y);
    s->WriteInt(n.z);
    s->WriteFloat(n.direction.x);
    s->WriteFloat(n.direction.y);
    s->WriteFloat(n.direction.z);
    s->WriteFloat(n.leftLimit);
    s->WriteFloat(n.rightLimit);
    s->WriteFloat(n.leftEdge);
    s->WriteFloat(n.rightEdge);
    if (withSlotData) s->WriteBlock(n.slotData, sizeof n.slotData);
    WriteIntArray(s, n.listA);
    WriteIntArray(s, n.listB);
}

void WriteChain(DataFile* s, const PathNode* nodes, int32_t count, bool withSlotData) {
    for (int32_t i = 0; nodes && i < count; i++) WriteNode(s, nodes[i], withSlotData);
}

void WriteHeader(DataFile* s, WorldObject* o, int type) {
    s->WriteByte(type);
    s->WriteByte((o->flags & WOF_OPEN_MODE_MASK) | kHeaderMaskFollows);
    s->WriteByte(o->cellRadius);
    s->WriteByte(0);
    s->WriteInt(static_cast<int32_t>(o->configMask));
    if (type != WOT_SHAPE_MESH) {
        s->WriteInt(o->x);
        s->WriteInt(o->y);
    }
}

void WritePanel(DataFile* s, PointListObject* p) {
    const uint8_t flags = p->panelFlags & static_cast<uint8_t>(~PANEL_EXTRA_FLOAT);
    s->WriteByte(flags);
    s->WriteByte(p->secondFlags);
    s->WriteShort(p->material);
    s->WriteFloat(p->heading);
    s->WriteByte(p->pointCount);
    s->WriteByte(p->triangleCount);
    s->WriteByte(p->selector1);
    s->WriteByte(p->selector2);
    if (flags & PANEL_LINKED) {
        s->WriteShort(p->linked1);
        s->WriteShort(p->linked2);
    }
    for (int i = 0; i < p->pointCount; i++) {
        const PanelPoint& q = p->points[i];
        s->WriteInt(q.height);
        s->WriteInt(q.lateral);
        s->WriteFloat(q.slope);
        s->WriteFloat(q.angle);
        s->WriteByte(q.tag);
        for (uint8_t b : q.spare) s->WriteByte(b);
    }
    for (int i = 0; i < p->triangleCount; i++) {
        for (uint8_t k : p->triangles[i].point) s->WriteByte(k);
        s->WriteByte(p->triangles[i].sides);
    }
}

void WriteShape(DataFile* s, ShapeMeshObject* m) {
    s->WriteShort(m->groupFlags & static_cast<uint16_t>(~kComputedGroupFlags));
    const bool model = m->modelIndex != MESH_NO_MODEL && m->modelIndex != 0;
    s->WriteShort(model ? m->modelIndex : 0);
    if (model)
        for (uint8_t b : m->placement) s->WriteByte(b);
    s->WriteByte(m->startDirection);
    s->WriteByte(model ? m->modelVariant : 0);
    s->WriteByte(m->endDirection);
    s->WriteByte(model ? m->modelFlags : 0);
    s->WriteShort(m->startProfileIndex);
    s->WriteShort(m->endProfileIndex);
    s->WriteByte(m->checkpointNumber);
    s->WriteByte(m->checkpointByte2);
    s->WriteByte(m->segmentCount);
    s->WriteByte(m->faceCount);
    if (m->checkpointNumber) s->WriteInt(static_cast<int32_t>(m->checkpointMask));
    for (int i = 0; i < m->segmentCount; i++) {
        const ShapeSegment& g = m->segments[i];
        s->WriteByte(g.kind);
        // Only the stored flag bits: the others are computed with the bounds.
        s->WriteByte(g.flags &
                     static_cast<uint8_t>(~(SEGMENT_ENDS_COINCIDE | SEGMENT_INSIDE | SEGMENT_BORDERS_SOLID)));
        s->WriteByte(g.startPoint);
        s->WriteByte(g.endPoint);
        s->WriteFloat(g.startSlopeAdjust);
        s->WriteFloat(g.startAngleAdjust);
        s->WriteFloat(g.endSlopeAdjust);
        s->WriteFloat(g.endAngleAdjust);
    }
    for (int i = 0; i < m->faceCount; i++) {
        const ShapeFace& f = m->faces[i];
        s->WriteShort(f.material);
        s->WriteByte(f.flags & static_cast<uint8_t>(~FACE_SOLID_INSIDE));
        s->WriteByte(f.textureFlag);
        s->WriteShort(f.textureValue);
        s->WriteByte(f.firstSegment);
        s->WriteByte(f.secondSegment);
        if (f.firstSegment == f.secondSegment) {
            // Equal bytes announce the two indices as 32-bit values.
            s->WriteInt(f.firstSegment);
            s->WriteInt(f.secondSegment);
        }
    }
    s->WriteFloat(m->stepLength);
    s->WriteFloat(m->buildValue);
}

void WriteSpeedZone(DataFile* s, SpeedZoneObject* z) {
    const uint32_t flags = z->zoneFlags & 1u;  // bit 1 is the set-up's own
    s->WriteInt(static_cast<int32_t>(flags));
    s->WriteByte(z->speedLimit);
    for (uint8_t b : z->zoneBytes) s->WriteByte(b);
    s->WriteFloat(z->heading);
    s->WriteFloat(z->zoneValue);
    s->WriteFloat(z->halfLength);
    s->WriteFloat(z->halfWidth);
    if (flags & 1u) {
        s->WriteInt(z->pathPoint.x);
        s->WriteInt(z->pathPoint.y);
        s->WriteInt(z->pathPoint.z);
        s->WriteFloat(z->pathValue);
    }
}

void WriteCamera(DataFile* s, TrackCameraObject* c) {
    s->WriteInt(static_cast<int32_t>(c->cameraFlags));
    s->WriteFloat(c->height);
    s->WriteFloat(c->heading);
    s->WriteFloat(c->pitch);
    s->WriteFloat(c->zoom);
    if (c->cameraFlags & CAMERA_ZOOM_BY_DISTANCE) {
        s->WriteFloat(c->farDistance);
        s->WriteFloat(c->nearZoom);
        s->WriteFloat(c->nearDistance);
    }
}

void WriteColourBytes(DataFile* s, const Colour& c) {
    s->WriteByte(c.r);
    s->WriteByte(c.g);
    s->WriteByte(c.b);
    s->WriteByte(c.flags);
}

void WriteTree(DataFile* s, const WindMeshObject* t) {
    s->WriteInt(t->leafTexture);
    s->WriteInt(t->leafRing);
    s->WriteFloat(t->trunkHeight);
    s->WriteFloat(t->trunkRadius);
    s->WriteFloat(t->branchFactor);
    s->WriteInt(t->spread);
    s->WriteInt(t->seed);
    s->WriteInt(t->leafCount);
    s->WriteFloat(t->leafSize);
    s->WriteFloat(t->leafHeight);
    s->WriteFloat(t->baseHeight);
    s->WriteInt(0);
    s->WriteInt(t->treeFlags);
    WriteColourBytes(s, t->trunkColour);
    WriteColourBytes(s, t->leafColour);
}

void WriteCrowd(DataFile* s, const CrowdObject* c) {
    s->WriteInt(c->storedValue);
    s->WriteInt(c->poseGroup);
    for (float v : {c->heading, c->length, c->startHeight, c->endHeight, c->startPose, c->endPose})
        s->WriteFloat(v);
}

void WriteCloth(DataFile* s, const ChainObject* c) {
    s->WriteInt(c->clothFlags);
    s->WriteFloat(c->topHeight);
    s->WriteFloat(c->width);
    s->WriteFloat(c->height);
    s->WriteShort(static_cast<int16_t>(c->material));
    s->WriteShort(0);
}

void WriteGrid(DataFile* s, CurveObject* g) {
    s->WriteInt(static_cast<int32_t>(g->gridFlags));
    s->WriteByte(g->columns);
    s->WriteByte(g->rows);
    s->WriteByte(g->straightRows);
    s->WriteByte(g->firstNumber);
    s->WriteFloat(g->heading);
    s->WriteFloat(g->height);
    s->WriteFloat(g->columnSpacing);
    s->WriteFloat(g->rowSpacing);
    s->WriteFloat(g->stagger);
    if (g->gridFlags & GRID_CURVED) {
        s->WriteInt(g->curveStartX);
        s->WriteInt(g->curveStartY);
        s->WriteFloat(g->curveStartHeading);
    }
}

void WriteMaterial(DataFile* s, const TrackMaterial& m) {
    s->WriteByte(m.flags & static_cast<uint8_t>(~MATF_HAS_LIGHT));  // computed by the colours
    const bool values = m.surfaceValuesPresent != 0;
    s->WriteByte(values ? 1 : 0);
    s->WriteByte(m.twoValues[0]);
    s->WriteByte(m.twoValues[1]);
    s->WriteByte(m.alphaKind);
    s->WriteByte(m.materialKind);
    s->WriteByte(m.environmentKind);
    s->WriteByte(m.value);
    s->WriteInt(static_cast<int32_t>(m.plainColour));
    s->WriteString(m.name, MATERIAL_NAME_BYTES);
    s->WriteString(m.textureName, MATERIAL_NAME_BYTES);
    WriteColour(s, m.colour);
    s->WriteByte(m.kind);
    for (uint8_t b : m.keptBytes) s->WriteByte(b);
    s->WriteByte(m.lightRows);
    s->WriteByte(m.rowsByte);
    s->WriteByte(m.colourEntryCount);
    s->WriteByte(m.lightColumns);
    s->WriteByte(m.textureKind);
    s->WriteByte(m.textureKindByte);
    s->WriteByte(m.alphaMode);
    s->WriteByte(values ? 7 : 0);  // every optional surface value present
    for (uint8_t b : m.relief) s->WriteByte(b);
    if (values) {
        s->WriteInt(m.surfaceInt);
        for (float v : m.surfaceValues) s->WriteFloat(v);
    }
    for (int i = 0; i < m.colourEntryCount; i++) WriteColour(s, m.colourEntries[i]);
    for (int i = 0; i < m.lightColumns; i++) s->WriteInt(m.columnBounds[i]);
    for (int i = 0; i < m.lightRows * m.lightColumns; i++)
        s->WriteInt(static_cast<int32_t>(m.lightValues[i]));
}

void WriteItems(DataFile* s, int32_t count, const uint32_t* items) {
    for (int32_t i = 0; items && i < count; i++) s->WriteInt(static_cast<int32_t>(items[i]));
}

// The mesh objects in object order.
bool IsMeshObject(WorldObject* o) { return o && o->IsMeshObject(); }

bool IsWritableType(int type) {
    return type == WOT_LAYOUT || type == WOT_SPEED_ZONE || type == WOT_POINT_LIST || type == WOT_SHAPE_MESH ||
           type == WOT_CAMERA || type == WOT_CURVE || type == WOT_WIND_MESH || type == WOT_CROWD ||
           type == WOT_CHAIN;
}

bool Finish(DataFile* s, const char** error, const char* text) {
    if (!s->Close()) {
        if (error) *error = text;
        return false;
    }
    return true;
}

}  // namespace

void WriteTrackPath(DataFile* s, const TrackPath* path) {
    const bool slots = (path->flags & PATH_SLOT_DATA) != 0;
    s->WriteInt(static_cast<int32_t>(path->flags));
    s->WriteByte(kPathRevision);
    for (int i = 0; i < 3; i++) s->WriteByte(0);
    s->WriteShort(path->mainCount);
    s->WriteShort(path->side1Count);
    s->WriteShort(path->side2Count);
    s->WriteShort(0);
    WriteChain(s, path->mainNodes, path->mainCount, slots);
    WriteChain(s, path->side1Nodes, path->side1Count, false);
    WriteChain(s, path->side2Nodes, path->side2Count, false);
    WriteIntArray(s, path->baseA);
    WriteIntArray(s, path->baseB);
    s->WriteByte(path->lightMapCount);
    s->WriteByte(1);  // colours stored as one block
    s->WriteByte(0);
    s->WriteByte(0);
    for (int32_t i = 0; i < path->lightMapCount; i++) {
        const PathLightMap& m = path->lightMaps[i];
        s->WriteInt(m.width);
        s->WriteInt(m.height);
        const int64_t items = int64_t(m.width) * m.height;
        if (items <= 0) continue;
        s->WriteBlock(m.pixels, uint32_t(items * 4));
        s->WriteBlock(m.colours, uint32_t(items * 4));
    }
}

void WriteMaterialTable(DataFile* s, const TrackMaterial* materials, int32_t count) {
    s->WriteShort(count);
    s->WriteByte(kMaterialLayout);
    s->WriteByte(0);
    for (int32_t i = 0; i < count; i++) WriteMaterial(s, materials[i]);
}

void WriteEnvironmentPreset(DataFile* s, const EnvironmentPreset* p) {
    s->WriteByte(0);  // the current form
    s->WriteByte(p->timeOfDay);
    s->WriteByte(p->weather);
    s->WriteByte(p->reserved);
    s->WriteString(p->environmentTexture, sizeof p->environmentTexture);
    WriteColour(s, p->ambientColour);
    s->WriteInt(0);
    WriteColour(s, p->sunColour);
    s->WriteFloat(p->sunIntensity);
    s->WriteFloat(p->ambientIntensity);
    s->WriteInt(0);
    s->WriteFloat(p->sunHeading);
    s->WriteFloat(p->sunElevation);
    s->WriteInt(0);
    s->WriteFloat(p->fogDistance);
    s->WriteInt(0);
    WriteColour(s, p->fogColour);
}

void WritePresetLightData(DataFile* s, const PresetLightData* data) {
    const bool present = data && data->present && data->lists;
    s->WriteByte(present ? data->present : 0);
    for (int i = 0; i < 3; i++) s->WriteByte(data ? data->spare[i] : 0);
    if (present) {
        for (int i = 0; i < LIGHT_LISTS; i++) {
            const LightList& l = data->lists[i];
            s->WriteInt(l.countB);
            WriteItems(s, l.countB, l.itemsB);
            s->WriteInt(l.countA);
            WriteItems(s, l.countA, l.itemsA);
            s->WriteInt(l.countC);
            if (l.countC) {
                s->WriteInt(l.valueC);
                WriteItems(s, l.countC, l.itemsC);
            }
        }
    }
    s->WriteFloat(data ? data->lightValue : 0.0f);
}

void WriteLayoutObject(DataFile* s, const LayoutObject* o) {
    s->WriteFloat(o->heading);
    s->WriteFloat(o->pitch);
    s->WriteFloat(o->roll);
    s->WriteFloat(o->height);
    s->WriteShort(o->objectFlags);
    s->WriteByte(o->modelVariant);
    s->WriteByte(0);
    s->WriteShort(o->modelIndex);
    s->WriteByte(o->number);
    s->WriteByte(o->width);
}

bool WriteWorldObject(DataFile* s, WorldObject* o) {
    const int type = o->GetType();
    if (!IsWritableType(type)) return false;
    WriteHeader(s, o, type);
    switch (type) {
        case WOT_LAYOUT: WriteLayoutObject(s, static_cast<LayoutObject*>(o)); break;
        case WOT_SPEED_ZONE: WriteSpeedZone(s, static_cast<SpeedZoneObject*>(o)); break;
        case WOT_POINT_LIST: WritePanel(s, static_cast<PointListObject*>(o)); break;
        case WOT_SHAPE_MESH: WriteShape(s, static_cast<ShapeMeshObject*>(o)); break;
        case WOT_CAMERA: WriteCamera(s, static_cast<TrackCameraObject*>(o)); break;
        case WOT_WIND_MESH: WriteTree(s, static_cast<WindMeshObject*>(o)); break;
        case WOT_CROWD: WriteCrowd(s, static_cast<CrowdObject*>(o)); break;
        case WOT_CHAIN: WriteCloth(s, static_cast<ChainObject*>(o)); break;
        default: WriteGrid(s, static_cast<CurveObject*>(o)); break;
    }
    return true;
}

void WriteVisibilityLists(DataFile* s, const TrackPath* path) {
    s->WriteInt(path->mainCount);
    for (int32_t i = 0; i < path->mainCount; i++) {
        WriteIntArray(s, path->mainNodes[i].listA);
        WriteIntArray(s, path->mainNodes[i].listB);
    }
    WriteIntArray(s, path->baseA);
    WriteIntArray(s, path->baseB);
}

bool WriteWorldFiles(const World* w, const WorldFileNames& names, const char** error) {
    if (error) *error = nullptr;
    const int32_t objects = w->objectCount - w->runTimeObjectCount;
    for (int32_t i = 0; i < objects; i++) {
        if (!IsWritableType(w->objects[i]->GetType())) {
            if (error) *error = "an object of a type that cannot be written";
            return false;
        }
    }
    const bool lights = names.lights != nullptr;
    DataFile world, light;
    if (!world.CreateWriteSafe(nullptr, names.world, "QXWORL", WORLD_FILE_VERSION)) {
        if (error) *error = "the world file cannot be made";
        return false;
    }
    if (lights && !light.CreateWriteSafe(nullptr, names.lights, "QXLGHT", WORLD_FILE_VERSION)) {
        world.Abandon();
        if (error) *error = "the lights file cannot be made";
        return false;
    }
    DataFile* side = lights ? &light : &world;
    uint32_t flags = w->worldFlags | WORLDF_NEW_LIGHT_DATA | WORLDF_COLOURS_AND_STARTS;
    flags &= ~WORLDF_SHORT_AREA_TABLE;  // the long area table is written
    if (names.visibleObjects)
        flags &= ~WORLDF_FIXUPS_APPLIED;
    else
        flags |= WORLDF_FIXUPS_APPLIED;

    world.WriteZeros(12 * 4);
    world.WriteByte(w->configurationCount);
    world.WriteByte(1);  // 32-byte configuration names
    world.WriteByte(lights ? 1 : 0);
    world.WriteByte(WORLD_FILE_SUB_VERSION);
    for (int32_t c = 0; c < w->configurationCount; c++) {
        const WorldConfiguration& k = w->configurations[c];
        world.WriteString(k.name, WORLD_NAME_BYTES);
        TrackPath empty;
        WriteTrackPath(side, k.path ? k.path : &empty);
        world.WriteShort(k.lightBlockWidth);
        world.WriteShort(k.lightBlockHeight);
    }
    world.WriteInt(static_cast<int32_t>(flags));
    WriteMaterialTable(&world, w->materials, w->materialCount);
    for (uint8_t b : w->clockStyle) world.WriteByte(b);
    WriteColour(&world, w->clockColour);
    world.WriteInt(0);
    world.WriteInt(0);
    world.WriteInt(0);  // no object models of the track's own
    world.WriteInt(w->presetCount);
    for (int32_t p = 0; p < w->presetCount; p++) WriteEnvironmentPreset(&world, &w->presets[p]);
    world.WriteInt(objects);
    for (int32_t i = 0; i < objects; i++) WriteWorldObject(&world, w->objects[i]);
    world.WriteInt(w->areaVertexCount);
    for (int32_t i = 0; i < w->areaVertexCount; i++) {
        world.WriteInt(w->areaVertices[i].x);
        world.WriteInt(w->areaVertices[i].y);
    }
    world.WriteInt(w->areaTriangleCount);
    for (int32_t i = 0; i < w->areaTriangleCount; i++) {
        const AreaTriangle& t = w->areaTriangles[i];
        for (uint16_t v : t.vertex) world.WriteInt(v);
        world.WriteInt(t.areaId);
        world.WriteFloat(t.height);
    }
    for (const Colour& c : w->startLightColours) WriteColour(&world, c);
    for (const Colour& c : w->objectColours) WriteColour(&world, c);
    world.WriteInt(0);
    world.WriteInt(0);
    world.WriteFloat(w->crowdFill);
    for (int32_t p = 0; p < w->presetCount; p++) {
        for (int32_t i = 0; i < objects; i++) {
            WorldObject* o = w->objects[i];
            if (!IsMeshObject(o)) continue;
            auto* m = static_cast<MeshObject*>(o);
            WritePresetLightData(side, m->lightData && p < m->lightDataCount ? &m->lightData[p] : nullptr);
        }
    }
    if (!names.visibleObjects) {
        for (int32_t i = 0; i < objects; i++) {
            if (w->objects[i]->GetType() != WOT_CAMERA) continue;
            WriteIntArray(side, static_cast<TrackCameraObject*>(w->objects[i])->cameraList);
        }
    }
    if (names.visibleObjects) {
        DataFile vis;
        if (!vis.CreateWriteSafe(nullptr, names.visibleObjects, "VKRVIS", WORLD_FILE_VERSION)) {
            world.Abandon();
            if (lights) light.Abandon();
            if (error) *error = "the visible-objects file cannot be made";
            return false;
        }
        vis.WriteByte(0);  // format
        for (int i = 0; i < 3; i++) vis.WriteByte(0);
        vis.WriteByte(w->configurationCount);
        vis.WriteByte(0);
        vis.WriteShort(0);
        vis.WriteInt(objects);
        for (int32_t c = 0; c < w->configurationCount; c++) {
            TrackPath empty;
            const TrackPath* path = w->configurations[c].path ? w->configurations[c].path : &empty;
            WriteVisibilityLists(&vis, path);
        }
        for (int32_t i = 0; i < objects; i++) {
            if (w->objects[i]->GetType() != WOT_CAMERA) continue;
            vis.WriteInt(i);
            WriteIntArray(&vis, static_cast<TrackCameraObject*>(w->objects[i])->cameraList);
        }
        vis.WriteInt(-1);
        if (!Finish(&vis, error, "the visible-objects file could not be written")) {
            world.Abandon();
            if (lights) light.Abandon();
            return false;
        }
    }
    if (lights && !Finish(&light, error, "the lights file could not be written")) {
        world.Abandon();
        return false;
    }
    return Finish(&world, error, "the world file could not be written");
}
