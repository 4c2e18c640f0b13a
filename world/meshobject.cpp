#include "world/meshobject.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "base/datafile.h"
#include "base/fixmath.h"
#include "world/material.h"
#include "world/services.h"
#include "world/world.h"

bool LoaderCreatingObjects = false;
Colour ProgramObjectColours[4] = {
    {255, 255, 255, 0}, {255, 255, 255, 0}, {255, 255, 255, 0}, {255, 255, 255, 0}};
uint8_t WorldLampSets[2] = {0, 0};

namespace {

constexpr float kFixToMetres = 1.0f / 65536.0f;

void FreeList(LightList* list) {
    std::free(list->itemsA);
    std::free(list->itemsB);
    std::free(list->itemsC);
    std::memset(list, 0, sizeof *list);
}

// Reads count items of 4 bytes as one block into a new array; false when the
// count is negative or the stream does not hold the items.
bool ReadItems(DataFile* s, int32_t count, uint32_t** items) {
    *items = nullptr;
    if (count < 0 || !s->Holds(count, 4)) return false;
    if (!count) return true;
    *items = static_cast<uint32_t*>(std::malloc(size_t(count) * 4));
    if (!*items) return false;
    s->ReadBlock(*items, static_cast<uint32_t>(count) * 4);
    return true;
}

}  // namespace

int TrackMaterialDrawKind(const TrackMaterial* m) {
    if (!m) return 0;
    if (m->materialKind == MATERIAL_KIND_ENVIRONMENT) return 3;
    switch (m->alphaKind) {
        case 1: return 1;
        case 2: return 2;
        case 3: return 4;
        default: return 0;
    }
}

// ---- Light data -------------------------------------------------------------

bool PresetLightData::Free(PresetLightData* data) {
    bool had = data->lists != nullptr || data->present;
    if (data->lists) {
        for (int i = 0; i < LIGHT_LISTS; ++i) FreeList(&data->lists[i]);
        std::free(data->lists);
        data->lists = nullptr;
    }
    data->present = 0;
    return had;
}

bool PresetLightData::Read(PresetLightData* data, DataFile* s, int32_t) {
    Free(data);
    int present = s->ReadByte();
    for (uint8_t& b : data->spare) b = static_cast<uint8_t>(s->ReadByte());
    if (present < 0) return false;
    if (present) {
        data->lists = static_cast<LightList*>(std::calloc(LIGHT_LISTS, sizeof(LightList)));
        if (!data->lists) return false;
        data->present = static_cast<uint8_t>(present);
        int items = 0;
        for (int i = 0; i < LIGHT_LISTS; ++i) {
            LightList& l = data->lists[i];
            bool ok = s->Holds(1, 4);
            l.countB = s->ReadInt();
            ok = ok && ReadItems(s, l.countB, &l.itemsB) && s->Holds(1, 4);
            if (ok) l.countA = s->ReadInt();
            ok = ok && ReadItems(s, l.countA, &l.itemsA) && s->Holds(1, 4);
            if (ok) l.countC = s->ReadInt();
            if (ok && l.countC) {
                ok = l.countC > 0 && s->Holds(1, 4);
                if (ok) l.valueC = s->ReadInt();
                ok = ok && ReadItems(s, l.countC, &l.itemsC);
            }
            if (!ok) {
                Free(data);
                return false;
            }
            items += l.countA + l.countB + l.countC;
        }
        if (!items) Free(data);
    }
    if (!s->Holds(1, 4)) {
        Free(data);
        return false;
    }
    data->lightValue = s->ReadFloat();
    return true;
}

// ---- Built geometry ---------------------------------------------------------

void LitMeshObject::Free() {
    std::free(vertices);
    std::free(triangles);
    std::free(parts);
    vertices = nullptr;
    triangles = nullptr;
    parts = nullptr;
    vertexCount = triangleCount = partCount = 0;
}

bool LitMeshObject::PassTakesKind(int pass, int flag, int kind) {
    switch (kind) {
        case 0:
        case 1: return pass == 0;
        case 2:
        case 4: return pass == 1 || (pass == 2 && flag == 0);
        case 3: return pass != 1;
        default: return false;
    }
}

void LitMeshObject::Draw(int pass, int flag) {
    int firstVertex = 0, firstTriangle = 0;
    const bool shadowed = EnginePrelitColourSet() == 1;
    const float envFactor = EngineEnvironmentFactor();
    for (int p = 0; p < partCount; ++p) {
        const LitMeshPart& part = parts[p];
        int vFirst = firstVertex, tFirst = firstTriangle;
        firstVertex += part.vertexCount;
        firstTriangle += part.triangleCount;
        if (vFirst + part.vertexCount > vertexCount || tFirst + part.triangleCount > triangleCount) break;
        const TrackMaterial* m = part.material;
        if (!PassTakesKind(pass, flag, TrackMaterialDrawKind(m))) continue;
        if (part.triangleCount > LIT_PART_TRIANGLE_LIMIT || part.triangleCount <= 0) continue;
        const TextureHandle* texture = m ? m->texture : nullptr;
        bool twoLayers = m && (m->twoValues[0] || m->twoValues[1]);
        if (twoLayers ? !EngineLitBatchBegin(texture, part.vertexCount, part.triangleCount)
                      : !EngineWorldBatchBegin(texture, part.vertexCount, part.triangleCount))
            continue;
        for (int i = 0; i < part.vertexCount; ++i) {
            const LitMeshVertex& v = vertices[vFirst + i];
            float px = static_cast<float>(v.position[0]) * kFixToMetres;
            float py = static_cast<float>(v.position[1]) * kFixToMetres;
            float pz = static_cast<float>(v.position[2]) * kFixToMetres;
            uint32_t colour = shadowed ? v.shadowedColour : v.litColour;
            if (twoLayers)
                EngineLitBatchVertex(px, py, pz, v.u, v.v, v.normal[0] * envFactor, v.normal[1] * envFactor,
                                     colour);
            else
                EngineWorldBatchVertex(px, py, pz, v.u, v.v, colour);
        }
        for (int i = 0; i < part.triangleCount; ++i) {
            const LitMeshTriangle& t = triangles[tFirst + i];
            int a = t.vertex[0] - vFirst, b = t.vertex[1] - vFirst, c = t.vertex[2] - vFirst;
            if (twoLayers)
                EngineLitBatchTriangle(a, b, c);
            else
                EngineWorldBatchTriangle(a, b, c);
        }
        if (twoLayers)
            EngineLitBatchFlush();
        else
            EngineWorldBatchFlush();
    }
}

void MeshLod::Clear(MeshLod* lod) {
    lod->worldMesh = MESH_LOD_NO_WORLD_MESH;
    lod->element = 0;
    lod->greatestDistance = 0;
    lod->subdivisions = 0;
    lod->ownGeometry = 0;
    lod->lampMask = 0;
    lod->built = nullptr;
}

// ---- Mesh object --------------------------------------------------------------

MeshObject::MeshObject() {
    for (MeshLod& lod : levels) MeshLod::Clear(&lod);
    World* w = CurrentWorld;
    if (!LoaderCreatingObjects && w && w->presetCount > 0) {
        lightData = static_cast<PresetLightData*>(std::calloc(w->presetCount, sizeof(PresetLightData)));
        if (lightData) lightDataCount = w->presetCount;
    }
}

void MeshObject::FreeData() {
    FreeLods();
    FreeLightData();
    std::free(lightData);
    lightData = nullptr;
    lightDataCount = 0;
}

void MeshObject::FreeLods() {
    for (MeshLod& lod : levels) {
        if (!lod.built) continue;
        lod.built->Free();
        delete lod.built;
        lod.built = nullptr;
    }
}

bool MeshObject::FreePresetLight(int preset) {
    if (!lightData || preset < 0 || preset >= lightDataCount) return false;
    return PresetLightData::Free(&lightData[preset]);
}

void MeshObject::FreeLightData() {
    for (int i = 0; i < lightDataCount; ++i) FreePresetLight(i);
}

LightList* MeshObject::GetLightList(int level) {
    const World* w = CurrentWorld;
    if (!w || !lightData || level < 0 || level >= LIGHT_LISTS) return nullptr;
    int preset = w->environment;
    if (preset < 0 || preset >= lightDataCount) return nullptr;
    PresetLightData& d = lightData[preset];
    if (!d.present || !d.lists) return nullptr;
    return &d.lists[level];
}

bool MeshObject::Rebuild(bool recompute) {
    FreeLods();
    drawDirect = 1;
    drawKind = 0;
    sorted = 0;
    chosenLevel = 0;
    bool freed = false;
    for (int i = 0; i < lightDataCount; ++i)
        if (FreePresetLight(i)) freed = true;
    if (recompute) ComputeBounds();
    return freed;
}

void MeshObject::EnsureLods() {
    int count = distanceLevels ? levelCount : (levelCount ? 1 : 0);
    for (int i = 0; i < count && i < MESH_LODS; ++i)
        if (!levels[i].built) BuildLod(i, 0);
}

LitMeshObject* MeshObject::BuildUnlitLod0() {
    const World* w = CurrentWorld;
    PresetLightData* d = nullptr;
    if (w && lightData && w->environment >= 0 && w->environment < lightDataCount)
        d = &lightData[w->environment];
    uint8_t present = d ? d->present : 0;
    if (d) d->present = 0;
    BuildLod(0, 0);
    if (d) d->present = present;
    return levels[0].built;
}

uint8_t MeshObject::GetLampSet() const {
    if (lampSet) return lampSet;
    return WorldLampSets[0] ? WorldLampSets[0] : WorldLampSets[1];
}

void MeshObject::SetDrawKindsFromGeometry() {
    drawDirect = 0;
    drawKind = 0;
    sorted = 0;
    const LitMeshObject* g = levels[0].built;
    if (!g) return;
    for (int i = 0; i < g->partCount; ++i) {
        int kind = TrackMaterialDrawKind(g->parts[i].material);
        if (kind == 0 || kind == 1) drawDirect = 1;
        if (kind == 2 || kind == 4) drawKind = DRAW_KIND_ALPHA;
        if (kind == 3) sorted = 1;
    }
}

void MeshObject::AddToWorldMesh(Mesh* builder, int meshIndex, int level) {
    if (!builder || level < 0 || level >= levelCount) return;
    MeshLod& lod = levels[level];
    int build = EngineMeshBeginBuild(builder);
    lod.worldMesh = static_cast<uint16_t>(meshIndex);
    lod.element = static_cast<int16_t>(build);
    lod.lampMask = 0;
    const LitMeshObject* g = lod.built;
    int firstVertex = 0, firstTriangle = 0;
    for (int p = 0; g && p < g->partCount; ++p) {
        const LitMeshPart& part = g->parts[p];
        int vFirst = firstVertex, tFirst = firstTriangle;
        firstVertex += part.vertexCount;
        firstTriangle += part.triangleCount;
        if (part.triangleCount <= 0 || part.vertexCount <= 0) continue;
        if (vFirst + part.vertexCount > g->vertexCount || tFirst + part.triangleCount > g->triangleCount)
            break;
        MeshPart* target = EngineMeshFindPart(builder, part.material);
        if (!target) continue;
        int* index = static_cast<int*>(std::malloc(sizeof(int) * part.vertexCount));
        if (!index) continue;
        for (int i = 0; i < part.vertexCount; ++i) {
            const LitMeshVertex& v = g->vertices[vFirst + i];
            Vec3f pos{static_cast<float>(v.position[0]) * kFixToMetres,
                      static_cast<float>(v.position[1]) * kFixToMetres,
                      static_cast<float>(v.position[2]) * kFixToMetres};
            Vec3f normal{v.normal[0], v.normal[1], v.normal[2]};
            index[i] = EngineMeshAddVertex(target, pos, normal, v.litColour, v.shadowedColour, v.u, v.v);
        }
        for (int i = 0; i < part.triangleCount; ++i) {
            const LitMeshTriangle& t = g->triangles[tFirst + i];
            int a = t.vertex[0] - vFirst, b = t.vertex[1] - vFirst, c = t.vertex[2] - vFirst;
            if (a < 0 || b < 0 || c < 0 || a >= part.vertexCount || b >= part.vertexCount ||
                c >= part.vertexCount)
                continue;
            if (index[a] < 0 || index[b] < 0 || index[c] < 0) continue;
            EngineMeshAddTriangle(target, index[a], index[c], index[b]);
        }
        std::free(index);
    }
    EngineMeshEndBuild(builder);
}

int MeshObject::ChooseLevel(int32_t d, float lodScale) const {
    int32_t scaled = distanceLevels ? RoundToInt32(static_cast<float>(d) * lodScale) : 0;
    int level = 0;
    while (scaled != 0 && level < levelCount && scaled > levels[level].greatestDistance) ++level;
    return level < levelCount ? level : -1;
}

void MeshObject::DrawLevelElement(const MeshLod& lod, int pass, bool withExtra) {
    World* w = CurrentWorld;
    if (!w || lod.worldMesh >= w->meshCount || lod.worldMesh >= WORLD_MAX_MESHES) return;
    Mesh* mesh = w->meshes[lod.worldMesh];
    if (!mesh) return;
    auto drawOne = [&](int element, bool extra) {
        if (pass == 2)
            EngineMeshDrawElementBlended(mesh, element, drawKind == DRAW_KIND_ALPHA, sorted != 0);
        else if (extra && extraDrawValue && pass == 0)
            EngineMeshSetElementValue(mesh, element, static_cast<int32_t>(extraDrawValue));
        else
            EngineMeshMarkVisible(mesh, element);
    };
    drawOne(lod.element, withExtra);
    if (!lod.lampMask) return;
    uint8_t lamps = lod.lampMask & GetLampSet();
    for (int i = 0; i < 4; ++i)
        if (lamps & (1u << i)) drawOne(lod.element + 1 + i, false);
}

void MeshObject::DrawLod(int32_t d, int pass) {
    int32_t scaled = distanceLevels ? RoundToInt32(static_cast<float>(d) * EngineLodDistanceScale()) : 0;
    int level = ChooseLevel(d, EngineLodDistanceScale());
    if (level < 0) return;
    chosenLevel = static_cast<uint8_t>(level);
    MeshLod& lod = levels[level];
    if (lod.worldMesh != MESH_LOD_NO_WORLD_MESH) {
        DrawLevelElement(lod, pass, true);
        return;
    }
    if (!lod.built) BuildLod(level, 0);
    if (!lod.built) return;
    if (pass) {
        lod.built->Draw(pass, drawKind >= DRAW_KIND_DEFERRED1);
        return;
    }
    bool deferred = drawKind == DRAW_KIND_DEFERRED1 || drawKind == DRAW_KIND_DEFERRED2;
    if (!drawDirect && !sorted) {
        if (deferred) WorldDeferredListAdd(drawKind - DRAW_KIND_DEFERRED1, this, scaled);
        return;
    }
    WorldFrameDrawAdd(this);
    if (deferred) WorldDeferredListAdd(drawKind - DRAW_KIND_DEFERRED1, this, scaled);
}

void MeshObject::Draw(int32_t cx, int32_t cy, int32_t cz) {
    if (hidden) return;
    int32_t d = 0;
    if (drawKind == DRAW_KIND_ALPHA || sorted || distanceLevels ||
        levels[0].worldMesh == MESH_LOD_NO_WORLD_MESH) {
        float fx = static_cast<float>(cx), fy = static_cast<float>(cy), fz = static_cast<float>(cz);
        float len = std::sqrt(fx * fx + fy * fy + fz * fz) - static_cast<float>(radius);
        d = len > 0.0f ? RoundToInt32(len) : 0;
    }
    FixVec centre{centreX, centreY, centreZ};
    if (drawKind <= DRAW_KIND_ALPHA) {
        if (drawKind == DRAW_KIND_ALPHA || sorted) WorldDrawTreeAdd(this, d, radius, &centre);
        if (drawDirect || sorted) DrawLod(d, 0);
    } else {
        DrawLod(d, 0);
        if (sorted) WorldDrawTreeAdd(this, d, radius, &centre);
    }
}

void MeshObject::DrawPass2() {
    if (chosenLevel >= MESH_LODS) return;
    LitMeshObject* g = levels[chosenLevel].built;
    if (g) g->Draw(0, 0);
}

void WorldFrameDrawAdd(WorldObject* object) {
    World* w = CurrentWorld;
    if (!w || w->frameDrawCount < 0 || w->frameDrawCount >= WORLD_MAX_OBJECTS) return;
    w->frameDrawList[w->frameDrawCount++] = object;
}

// ---- Model variants -----------------------------------------------------------------

ModelVariantPlan PlanModelVariant(int model, int variant, uint32_t worldFlags) {
    ModelVariantPlan plan{ModelVariantPlan::NoColour, 0, false, false, -1};
    if (model >= 48 && model <= 55) {
        int colour = variant & 7;
        if (colour >= 6) colour = 0;
        plan.source = ModelVariantPlan::WorldColour;
        plan.colour = colour;
        plan.special = colour == 0;
    } else if (model >= 4 && model <= 13) {
        plan.source = ModelVariantPlan::ObjectColour;
        plan.colour = variant & 3;
    } else if (model >= 172 && model <= 179) {
        plan.applyOptions = (worldFlags & WORLDF_COLOURS_AND_STARTS) != 0;
    } else if (model >= 192 && model != MESH_NO_MODEL) {
        plan.tildeVariant = variant & 63;
    }
    return plan;
}

void MeshObject::ApplyModelVariant(Object3D* object, bool* special, bool* adjustable) {
    *special = false;
    *adjustable = false;
    const World* w = CurrentWorld;
    if (!object) return;
    ModelVariantPlan plan = PlanModelVariant(modelIndex, modelVariant, w ? w->worldFlags : 0);
    if (plan.source == ModelVariantPlan::WorldColour && w) {
        if (plan.special) {
            *special = true;
            ModelSetFirstMaterialMarks(object, true);
        }
        ModelSetPartColours(object, w->objectColours[plan.colour]);
    } else if (plan.source == ModelVariantPlan::ObjectColour) {
        ModelSetPartColours(object, ProgramObjectColours[plan.colour]);
    }
    if (plan.applyOptions) *adjustable = ApplyLayoutOptions(object, modelIndex, modelVariant, false);
    if (plan.tildeVariant >= 0 && ModelHasTildeParts(object)) ModelLinkTildeParts(object, plan.tildeVariant);
}

void MeshObject::EndModelVariant(Object3D* object, bool special, bool adjustable) {
    if (!object) return;
    if (special) ModelSetFirstMaterialMarks(object, false);
    if (adjustable) ApplyLayoutOptions(object, modelIndex, modelVariant, true);
}
