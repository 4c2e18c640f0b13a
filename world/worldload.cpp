// Loading a track world step by step: the opener reads the world file into
// memory, and every call of World::LoadStep advances one state (the object
// and texture states work in time slices). A file that breaks anywhere is
// refused whole: the contents read so far are freed on the next call.
#include "world/worldload.h"
#include "world/conversion.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/colour.h"
#include "base/datafile.h"
#include "base/services.h"
#include "car/physics.h"
#include "platform/clock.h"
#include "world/layoutobject.h"
#include "world/material.h"
#include "world/meshobject.h"
#include "world/panel.h"
#include "world/path.h"
#include "world/services.h"
#include "world/shapemesh.h"
#include "world/world.h"
#include "world/worldobject.h"

char LoadStatusText[LOAD_STATUS_BYTES] = "";
int32_t GameVersion = 20;

void SetLoadStatus(const char* text) {
    std::snprintf(LoadStatusText, sizeof LoadStatusText, "%s", text ? text : "");
}

int LoadPercent(int32_t done, int32_t total) {
    if (total <= 0) return 100;
    return int((int64_t(done) * 200 / total + 1) / 2);
}

void SetLoadProgress(const char* text, int percent) {
    std::snprintf(LoadStatusText, sizeof LoadStatusText, "%s %d%%", text ? text : "", percent);
}

namespace {

constexpr int32_t kOldestVersion = 250;
constexpr int32_t kHighestVersion = 251;
constexpr int kHighestSubVersion = 5;
// Below this sub-version the track with this index reads its visible
// objects after its light data.
constexpr int kVisibleObjectsSubVersion = 3;
constexpr int kSeparateVisibleObjectsTrack = 6;
constexpr int kNameBytesShort = 16;
constexpr int kNameBytesLong = 32;
constexpr int kPresetStoredBytes = 68;  // the smallest preset record
constexpr int kObjectHeaderBytes = 4;   // the smallest object record
// Objects name their model in 16 bits; the catalogue comes first.
constexpr int32_t kMaxFileModels = 32767 - OBJECT_MODEL_CATALOGUE;
constexpr int kOldPresetTimeOfDay = 3;
constexpr int kTrackCodeLetters = 2;
const Colour kOldClockColour = {200, 100, 0, 0};
const Colour kDefaultObjectColours[WORLD_OBJECT_COLOURS] = {{160, 160, 160, 0}, {148, 148, 148, 0},
                                                            {137, 61, 40, 0},   {27, 69, 124, 0},
                                                            {50, 86, 57, 0},    {145, 121, 47, 0}};

bool Expired(uint32_t deadline) { return int32_t(plat::TimeMs() - deadline) >= 0; }

void ReadColourFrom(DataFile* s, Colour* c) {
    c->r = uint8_t(s->ReadByte());
    c->g = uint8_t(s->ReadByte());
    c->b = uint8_t(s->ReadByte());
    c->flags = uint8_t(s->ReadByte());
}

// Zero or negative area: not counter-clockwise.
bool CounterClockwise(const World* w, const AreaTriangle& t) {
    const AreaVertex& a = w->areaVertices[t.vertex[0]];
    const AreaVertex& b = w->areaVertices[t.vertex[1]];
    const AreaVertex& c = w->areaVertices[t.vertex[2]];
    const __int128 cross = static_cast<__int128>(int64_t(b.x) - a.x) * (int64_t(c.y) - a.y) -
                           static_cast<__int128>(int64_t(b.y) - a.y) * (int64_t(c.x) - a.x);
    return cross > 0;
}

}  // namespace

namespace {

// Marks the load failed after a refusal of the file: the message names the
// part that broke; the next LoadStep frees what was read.
bool Refuse(World* w, const char* part) {
    ReportCorruptWorldFile(part);
    w->loadFailed = 1;
    return false;
}

void FreeLoadedContents(World* w) {
    LoaderCreatingObjects = false;
    w->FreeObjects();
    TrackMaterial::FreeAll(w->materials, w->materialCount);
    w->materials = nullptr;
    w->materialCount = 0;
    w->areaVertexCount = w->areaTriangleCount = 0;
    w->worldStream.Close();
    w->lightsStream.Close();
    w->loadState = LOAD_IDLE;
    w->loadFailed = 0;
}

// The stream of the paths, light data and camera lists.
DataFile* SideStream(World* w) { return w->lightsStream.IsOpen() ? &w->lightsStream : &w->worldStream; }

}  // namespace

namespace {

// State 5: the objects (time-sliced, at least one per call), then the area
// table, the colours and the tail; the shapes' profiles and the linked
// panels must name objects of the file.
bool LoadObjectsStep(World* w, uint32_t deadline) {
    DataFile* s = &w->worldStream;
    LoaderCreatingObjects = true;
    while (w->loadCounter > 0) {
        const char* error = nullptr;
        WorldObject* o = CreateWorldObject(s, w->fileVersion, &error);
        if (!o || !w->AppendObject(o)) {
            if (o) DestroyWorldObject(o);
            LoaderCreatingObjects = false;
            return Refuse(w, error ? error : "objects");
        }
        w->loadCounter--;
        if (Expired(deadline)) break;
    }
    LoaderCreatingObjects = false;
    if (w->loadCounter > 0) return false;

    if (w->worldFlags & WORLDF_SHORT_AREA_TABLE) {
        const int32_t vertices = s->ReadShort();
        const int32_t triangles = s->ReadShort();
        if (!CountFits(s, vertices, WORLD_MAX_AREA_VERTICES, 8) ||
            !CountFits(s, triangles, WORLD_MAX_AREA_TRIANGLES, 12) ||
            !s->Holds(int64_t(vertices) * 8 + int64_t(triangles) * 12, 1))
            return Refuse(w, "area table");
        w->areaVertexCount = vertices;
        for (int32_t i = 0; i < vertices; i++) {
            w->areaVertices[i].x = s->ReadInt();
            w->areaVertices[i].y = s->ReadInt();
        }
        w->areaTriangleCount = triangles;
        for (int32_t i = 0; i < triangles; i++) {
            AreaTriangle& t = w->areaTriangles[i];
            for (uint16_t& v : t.vertex) v = uint16_t(s->ReadShort());
            t.areaId = uint16_t(s->ReadShort());
            t.height = s->ReadFloat();
        }
    } else {
        const int32_t vertices = s->ReadInt();
        if (!CountFits(s, vertices, WORLD_MAX_AREA_VERTICES, 8)) return Refuse(w, "area table");
        w->areaVertexCount = vertices;
        for (int32_t i = 0; i < vertices; i++) {
            w->areaVertices[i].x = s->ReadInt();
            w->areaVertices[i].y = s->ReadInt();
        }
        const int32_t triangles = s->ReadInt();
        if (!CountFits(s, triangles, WORLD_MAX_AREA_TRIANGLES, 20)) return Refuse(w, "area table");
        w->areaTriangleCount = triangles;
        for (int32_t i = 0; i < triangles; i++) {
            AreaTriangle& t = w->areaTriangles[i];
            for (uint16_t& v : t.vertex) v = uint16_t(s->ReadInt());
            t.areaId = uint16_t(s->ReadInt());
            t.height = s->ReadFloat();
        }
        w->worldFlags |= WORLDF_SHORT_AREA_TABLE;
    }
    for (int32_t i = 0; i < w->areaTriangleCount; i++) {
        for (uint16_t v : w->areaTriangles[i].vertex)
            if (v >= w->areaVertexCount) return Refuse(w, "area triangle");
    }
    if (!s->Holds(WORLD_START_LIGHTS, 4)) return Refuse(w, "start light colours");
    for (Colour& c : w->startLightColours) ReadColourFrom(s, &c);
    if (!(w->worldFlags & WORLDF_COLOURS_AND_STARTS)) {
        for (int i = 0; i < WORLD_OBJECT_COLOURS; i++) w->objectColours[i] = kDefaultObjectColours[i];
        const int track = w->GetTrackIndex();
        if (track == 2) w->objectColours[2] = Colour{136, 64, 52, 0};
        if (track == 5) w->objectColours[2] = Colour{100, 50, 41, 0};
    } else {
        if (!s->Holds(WORLD_OBJECT_COLOURS, 4)) return Refuse(w, "object colours");
        for (Colour& c : w->objectColours) ReadColourFrom(s, &c);
    }
    if (!s->Holds(3, 4)) return Refuse(w, "tail");
    s->Skip(8);
    w->crowdFill = s->ReadFloat();

    for (int32_t i = 0; i < w->objectCount; i++) {
        WorldObject* o = w->objects[i];
        if (o->GetType() == WOT_SHAPE_MESH && !static_cast<ShapeMeshObject*>(o)->ResolveProfiles())
            return Refuse(w, "shape profile");
        if (o->GetType() == WOT_POINT_LIST && !static_cast<PointListObject*>(o)->LinksResolve())
            return Refuse(w, "linked panel");
    }
    if (!(w->worldFlags & WORLDF_COLOURS_AND_STARTS) && PhysicsVersion > 15 && GameVersion > 14)
        ConvertFileModels(w, DefaultModelAccess(), DefaultConversionContent());
    if (PhysicsVersion > 14 && !(w->worldFlags & WORLDF_FIXUPS_APPLIED)) {
        ApplyTrackFixups(w, DefaultConversionContent());
        // Area triangles that are not counter-clockwise go; the last one
        // takes the place and is checked in turn.
        for (int32_t i = 0; i < w->areaTriangleCount;) {
            if (CounterClockwise(w, w->areaTriangles[i])) {
                i++;
                continue;
            }
            w->areaTriangles[i] = w->areaTriangles[--w->areaTriangleCount];
        }
    }
    SetLoadStatus(Tx(TX_3a_prglgtin));
    w->loadState = 6;
    return false;
}

// State 6: per-preset light data of every mesh object, the visible objects
// or the camera lists, then the requested variant.
bool LoadLightingStep(World* w) {
    DataFile* side = SideStream(w);
    for (int32_t i = 0; i < w->objectCount; i++) {
        WorldObject* o = w->objects[i];
        if (!o->IsMeshObject()) continue;
        auto* m = static_cast<MeshObject*>(o);
        m->FreeLightData();
        if (w->presetCount <= 0) continue;
        m->lightData =
            static_cast<PresetLightData*>(std::calloc(size_t(w->presetCount), sizeof(PresetLightData)));
        if (!m->lightData) return Refuse(w, "light data");
        m->lightDataCount = w->presetCount;
    }
    for (int32_t p = 0; p < w->presetCount; p++) {
        for (int32_t i = 0; i < w->objectCount; i++) {
            WorldObject* o = w->objects[i];
            if (!o->IsMeshObject()) continue;
            auto* m = static_cast<MeshObject*>(o);
            if (!PresetLightData::Read(&m->lightData[p], side, w->fileVersion))
                return Refuse(w, "light data");
            // Older files stored light data for models that take none.
            if (DropsOldPresetLight(w, o, w->subVersion, DefaultModelAccess())) m->FreePresetLight(p);
        }
    }
    if (!(w->worldFlags & WORLDF_COLOURS_AND_STARTS)) {
        RebuildOldLayoutObjects(w, DefaultModelAccess());
        if (PhysicsVersion > 15 && GameVersion > 14) w->worldFlags |= WORLDF_COLOURS_AND_STARTS;
    }
    bool visibleRead = false;
    if (!(w->worldFlags & WORLDF_FIXUPS_APPLIED)) {
        w->LoadVisibleObjects();
        visibleRead = true;
        w->worldFlags |= WORLDF_FIXUPS_APPLIED;
    } else {
        for (int32_t i = 0; i < w->objectCount; i++) {
            if (w->objects[i]->GetType() != WOT_CAMERA) continue;
            if (!static_cast<TrackCameraObject*>(w->objects[i])->cameraList.Read(*side))
                return Refuse(w, "camera list");
        }
    }
    w->worldStream.Close();
    w->lightsStream.Close();
    // The oldest files of one track kept their visible objects apart.
    if (w->subVersion < kVisibleObjectsSubVersion && !visibleRead &&
        w->GetTrackIndex() == kSeparateVisibleObjectsTrack)
        w->LoadVisibleObjects();
    w->ApplyOpeningVariant();
    w->loadCounter = 0;
    SetLoadStatus(Tx(TX_3a_prgbmptx));
    w->loadState = 7;
    return false;
}

}  // namespace

void World::LoadVisibleObjects() {
    const Colour& colour = InterfacePalette[PAL_BLACK];
    char name[64];
    std::snprintf(name, sizeof name, "data\\wld\\%s.vis", shortName);
    DataFile s;
    int32_t version = 0;
    if (!s.OpenRead(nullptr, name, "VKRVIS", &version, kHighestVersion, false)) {
        Msg("Could not open visible objects file", colour);
        return;
    }
    auto stop = [&](const char* text) {
        Msg(text, colour);
        s.Close();
    };
    if (s.ReadByte() != 0) return stop("VIS: Unknown version");
    s.Skip(3);
    const int c = s.ReadByte();
    const int flags = s.ReadByte();
    if (c < 0 || flags < 0) return stop("VIS: Wrong number of configurations");
    if (c < 128 && c != configurationCount) return stop("VIS: Wrong number of configurations");
    if (c >= 128 && ((c & 127) < configurationCount || (c & 127) > WORLD_MAX_CONFIGURATIONS))
        return stop("VIS: Invalid number of configurations");
    s.Skip(2);
    const int32_t fileObjects = s.ReadInt();
    if (!(flags & 1) && fileObjects != objectCount) return stop("VIS: Wrong number of objects");
    if (c < 128) {
        for (int32_t k = 0; k < configurationCount; k++) {
            TrackPath* path = configurations[k].path;
            if (!path || !path->ReadVisibilityLists(&s, version)) {
                char text[96];
                std::snprintf(text, sizeof text, "^1VIS: Wrong visible objects in %s",
                              configurations[k].name);
                return stop(text);
            }
        }
    } else {
        // The file's own configurations replace the world's; they are read
        // whole first, so a broken record changes nothing.
        const int n = c & 127;
        auto* fresh = static_cast<WorldConfiguration*>(std::calloc(size_t(n), sizeof(WorldConfiguration)));
        if (!fresh) return stop("VIS: Invalid number of configurations");
        bool ok = true;
        for (int k = 0; ok && k < n; k++) {
            ok = s.ReadBlock(fresh[k].name, WORLD_NAME_BYTES) != 0;
            fresh[k].name[WORLD_NAME_BYTES - 1] = 0;
            fresh[k].path = new TrackPath();
            ok = ok && fresh[k].path->Read(&s, version) && s.Holds(2, 2);
            if (ok) {
                fresh[k].lightBlockWidth = s.ReadShort();
                fresh[k].lightBlockHeight = s.ReadShort();
            }
        }
        if (!ok) {
            for (int k = 0; k < n; k++) delete fresh[k].path;
            std::free(fresh);
            ReportCorruptWorldFile(name);
            s.Close();
            return;
        }
        for (int k = 0; k < configurationCount; k++) DestroyTrackPath(configurations[k].path);
        std::free(configurations);
        configurations = fresh;
        configurationCount = n;
        currentPath = lapPath = routePath = nullptr;
        if (configuration > n) configuration = n;
    }
    for (;;) {
        if (!s.Holds(1, 4)) break;
        const int32_t index = s.ReadInt();
        if (index == -1) break;
        if (index < 0 || index >= objectCount) return stop("VIS: Invalid camera index");
        if (objects[index]->GetType() != WOT_CAMERA) return stop("VIS: Not a camera");
        if (!static_cast<TrackCameraObject*>(objects[index])->cameraList.Read(s)) break;
    }
    s.Close();
}

int World::OpenWorldFile(const char* track, const char* code, int withMeshes, int32_t newConfiguration,
                         uint32_t newVariant, int32_t newEnvironment) {
    std::memset(shortName, 0, sizeof shortName);
    std::snprintf(shortName, sizeof shortName, "%.2s", code ? code : "");
    std::memset(trackName, 0, sizeof trackName);
    std::snprintf(trackName, sizeof trackName, "%s", track ? track : "");
    const int index = FindTrack(trackName);
    if (index < 0) {
        Msg(Tx(TX_3a_trckunkn), InterfacePalette[PAL_ERROR]);
        return 0;
    }
    char name[64];
    std::snprintf(name, sizeof name, "data\\wld\\%s.wld", trackName);
    worldStream.Close();
    int32_t version = 0;
    if (!worldStream.OpenRead(nullptr, name, "QXWORL", &version, kHighestVersion, false)) {
        Msg(Tx(TX_3a_trcknofn), InterfacePalette[PAL_ERROR]);
        return 0;
    }
    if (version < kOldestVersion) {
        worldStream.Close();
        Msg(Tx(TX_3a_trckobso), InterfacePalette[PAL_ERROR]);
        return 0;
    }
    // A track whose content is known exactly is checked by its length.
    const uint32_t expected = TrackTableWorldFileLength(index);
    if (expected != 0 && worldStream.size != expected) {
        worldStream.Close();
        Msg(Tx(TX_3a_trckunkn), InterfacePalette[PAL_ERROR]);
        return 0;
    }
    // Leftovers of an earlier load go (the open world file stays).
    FreeObjects();
    TrackMaterial::FreeAll(materials, materialCount);
    materials = nullptr;
    materialCount = 0;
    areaVertexCount = areaTriangleCount = 0;
    fileVersion = version;
    buildMeshes = GraphicsEnabled ? withMeshes : 0;
    configuration = newConfiguration;
    variant = newVariant;
    environment = newEnvironment;
    loadFailed = 0;
    CurrentWorld = this;
    SetLoadStatus(Tx(TX_3a_prgpaths));
    loadState = 1;
    loadCounter = 0;
    return 1;
}

bool World::LoadStep() {
    if (loadFailed) {
        FreeLoadedContents(this);
        return true;
    }
    const uint32_t deadline = plat::TimeMs() + LOAD_TIME_BUDGET_MS;
    DataFile* s = &worldStream;
    switch (loadState) {
        case 1: {
            s->Skip(12 * 4);
            const int count = s->ReadByte();
            const int nameFlag = s->ReadByte();
            const int lights = s->ReadByte();
            const int sub = s->ReadByte();
            if (count < 0 || (count & 0xF0) || nameFlag < 0 || (nameFlag & 0xFE) || lights < 0 ||
                lights > 1 || sub < 0 || sub > kHighestSubVersion) {
                loadFailed = 1;
                return false;
            }
            subVersion = uint8_t(sub);
            if (lights) {
                char name[64];
                std::snprintf(name, sizeof name, "data\\wld\\%s.lgh", shortName);
                int32_t v = 0;
                if (!lightsStream.OpenRead(nullptr, name, "QXLGHT", &v, kHighestVersion, false)) {
                    loadFailed = 1;
                    worldStream.Close();
                    MsgWarnBeep("WLD : MISSING FILE");
                    return false;
                }
            }
            configurations =
                static_cast<WorldConfiguration*>(std::calloc(count ? count : 1, sizeof(WorldConfiguration)));
            if (!configurations) return Refuse(this, "configurations");
            configurationCount = count;
            const int nameBytes = (nameFlag & 1) ? kNameBytesLong : kNameBytesShort;
            for (int c = 0; c < count; c++) {
                WorldConfiguration& k = configurations[c];
                k.lightBlockWidth = 24;
                k.lightBlockHeight = 6;
                if (!s->ReadBlock(k.name, uint32_t(nameBytes))) return Refuse(this, "configuration name");
                k.name[WORLD_NAME_BYTES - 1] = 0;
                k.path = new TrackPath();
                if (!k.path->Read(SideStream(this), fileVersion)) return Refuse(this, "configuration path");
                if (!s->Holds(2, 2)) return Refuse(this, "configuration");
                k.lightBlockWidth = s->ReadShort();
                k.lightBlockHeight = s->ReadShort();
            }
            if (configuration > configurationCount) configuration = configurationCount;
            if (configuration < 1) configuration = configurationCount > 0 ? 1 : 0;
            SetLoadStatus(Tx(TX_3a_prgcolrs));
            loadState = 2;
            return false;
        }
        case 2: {
            if (!s->Holds(1, 4)) return Refuse(this, "world flags");
            worldFlags = uint32_t(s->ReadInt());
            if (!(worldFlags & WORLDF_NEW_LIGHT_DATA)) {
                worldFlags |= WORLDF_NEW_LIGHT_DATA;
                oldLighting = 1;
            }
            if (!TrackMaterial::ReadAll(s, fileVersion, &materials, &materialCount))
                return Refuse(this, "materials");
            if (subVersion == 0) {
                clockColour = kOldClockColour;
            } else {
                if (!s->Holds(2, 4)) return Refuse(this, "clock");
                for (uint8_t& b : clockStyle) b = uint8_t(s->ReadByte());
                ReadColourFrom(s, &clockColour);
            }
            SetLoadStatus(Tx(TX_3a_prgdupli));
            loadState = 3;
            return false;
        }
        case 3: {
            if (!s->Holds(3, 4)) return Refuse(this, "object models");
            s->Skip(8);
            const int32_t n = s->ReadInt();
            // Each stored model takes at least its 28-byte head.
            if (!CountFits(s, n, kMaxFileModels, 28)) return Refuse(this, "object models");
            const bool catalogue = PhysicsVersion >= 16 && GameVersion >= 15;
            const int32_t first = catalogue ? OBJECT_MODEL_CATALOGUE : 0;
            models = static_cast<ObjectModelEntry**>(
                std::calloc(size_t(first + n ? first + n : 1), sizeof(ObjectModelEntry*)));
            if (!models) return Refuse(this, "object models");
            modelCount = first + n;
            for (int32_t i = 0; i < modelCount; i++)
                if (!(models[i] = NewObjectModelEntry())) return Refuse(this, "object models");
            // Without the catalogue file its models stay absent: layout records
            // of them are refused, the track itself still loads.
            if (catalogue) LoadObjectModelFile(models, nullptr);
            const int track = GetTrackIndex();
            for (int32_t i = 0; i < n; i++) {
                if (!ObjectModelEntry::Read(models[first + i], s, fileVersion))
                    return Refuse(this, "object models");
                // Old sub-versions named some model properties only by the
                // model's name.
                if (catalogue) ConvertOldFileModel(this, first + i, subVersion, track, DefaultModelAccess());
            }
            SetLoadStatus(Tx(TX_3a_prglgtsc));
            loadState = 4;
            return false;
        }
        case 4: {
            if (subVersion < 4 && !s->Skip(4)) return Refuse(this, "presets");
            const int32_t count = s->ReadInt();
            if (!CountFits(s, count, 255, kPresetStoredBytes)) return Refuse(this, "presets");
            presets =
                static_cast<EnvironmentPreset*>(std::calloc(count ? count : 1, sizeof(EnvironmentPreset)));
            if (!presets) return Refuse(this, "presets");
            presetCount = count;
            const int entry = fileVersion < 251 ? TrackTableFindCode(shortName) : -1;
            for (int32_t i = 0; i < count; i++) {
                EnvironmentPreset& p = presets[i];
                if (!EnvironmentPreset::Read(&p, s, fileVersion)) return Refuse(this, "presets");
                if (fileVersion < 251 && p.oldForm) {
                    p.oldForm = 0;
                    p.timeOfDay = kOldPresetTimeOfDay;
                    p.weather = 0;
                    p.reserved = 0;
                    uint8_t t = 0, wx = 0;
                    if (entry >= 0 && TrackTablePresetDefaults(entry, i, &t, &wx)) {
                        p.timeOfDay = t;
                        p.weather = wx;
                    }
                }
                if (p.weather == 2) {  // overcast: the light comes from straight above
                    p.sunHeading = 0.0f;
                    p.sunElevation = 1.5707963267948966f;
                }
            }
            if (environment > presetCount - 1) environment = presetCount - 1;
            if (environment < 0) environment = 0;
            ResetLightMaps();
            const int32_t objects = s->ReadInt();
            if (!CountFits(s, objects, WORLD_MAX_OBJECTS, kObjectHeaderBytes))
                return Refuse(this, "object count");
            loadCounter = objects;  // objects still to read
            SetLoadStatus(Tx(TX_3a_prgrdobs));
            loadState = 5;
            return false;
        }
        case 5: return LoadObjectsStep(this, deadline);
        case 6: return LoadLightingStep(this);
        case 7:
            BuildBumpTable();
            BuildRidgeProfile();
            SetLoadStatus(Tx(TX_3a_prginicl));
            loadState = 8;
            return false;
        case 8:
            TrackMaterial::InitColours(materials, materialCount, oldLighting != 0);
            SetLoadStatus(Tx(TX_3a_prgchpts));
            loadState = 9;
            return false;
        case 9:
            CountCheckpoints();
            SetLoadStatus(Tx(TX_3a_prgextra));
            loadState = 10;
            return false;
        case 10:
            ComputeObjectBounds(1);
            SetLoadStatus(Tx(TX_3a_prgstobs));
            loadState = 11;
            return false;
        case 11:
            SetupConfiguration();
            SetLoadStatus(Tx(TX_3a_prgmapsq));
            loadState = 12;
            return false;
        case 12:
            BuildStaticCells();
            BuildSphereTable();
            SetLoadStatus(Tx(TX_3a_prgpthin));
            loadState = 13;
            return false;
        case 13:
            ResetStartAndWind(nullptr, false);
            SetLoadProgress(Tx(TX_3a_prgldtex), 0);
            loadCounter = 0;
            loadState = 14;
            return false;
        case 14:
            do {
                if (loadCounter >= materialCount) break;
                TrackMaterial::LoadTexture(&materials[loadCounter++]);
            } while (!Expired(deadline));
            if (loadCounter < materialCount) {
                SetLoadProgress(Tx(TX_3a_prgldtex), LoadPercent(loadCounter, materialCount));
                return false;
            }
            loadCounter = 0;
            SetLoadStatus(Tx(TX_3a_prgpthad));
            loadState = 15;
            return false;
        case 15:
            if (currentPath)
                currentPath->SetupLapTiming();
            else
                SetMapCircleFromPaths();
            if (buildMeshes) {
                StartMeshBuild();
                return false;
            }
            break;
        case LOAD_BUILDING_MESHES:
            BuildMeshesStep();
            if (meshBuildState != 0) return false;
            break;
        default: break;
    }
    SetLoadStatus(Tx(TX_3a_fnshload));
    loadState = LOAD_IDLE;
    return true;
}
