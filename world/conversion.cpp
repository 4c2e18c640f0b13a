// Old track content converted while it loads.
#include "world/conversion.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "base/colour.h"
#include "base/services.h"
#include "world/meshobject.h"
#include "world/panel.h"
#include "world/path.h"
#include "world/shapemesh.h"
#include "world/world.h"
#include "world/worldobject.h"

namespace {

const ConversionContent g_content = {};  // no track's content is delivered with this program
const ConversionContent* g_active = &g_content;

bool StartsWithTyre(const char* name) { return std::strncmp(name, "tyre", 4) == 0; }

int32_t FindFileModelNamed(World* w, const ModelAccess& a, const char* name) {
    const int32_t n = a.modelCount(w);
    for (int32_t m = CATALOGUE_MODELS; m < n; m++)
        if (std::strcmp(a.name(w, m), name) == 0) return m;
    return -1;
}

// The target of a file model: its mapping on this track, else the
// catalogue model of its name; -1 none.
int32_t TargetOf(World* w, int32_t model, int track, const ModelAccess& a, const ConversionContent& c,
                 int* colour) {
    const char* name = a.name(w, model);
    *colour = -1;
    for (int i = 0; i < c.mappingCount; i++) {
        const ModelMapping& m = c.mappings[i];
        if (m.track != track || !m.name || std::strcmp(m.name, name) != 0) continue;
        *colour = m.colourIndex;
        if (m.target >= 1) return m.target;
        const int32_t t = m.targetName ? FindFileModelNamed(w, a, m.targetName) : -1;
        return t == model ? -1 : t;
    }
    if (!name[0] || StartsWithTyre(name)) return -1;
    for (int32_t k = 1; k < CATALOGUE_MODELS; k++) {
        const char* cat = a.catalogueName(k);
        if (cat && std::strcmp(cat, name) == 0) return k;
    }
    return -1;
}

void Rename(World* w, int track, const ModelAccess& a, const ConversionContent& c) {
    const int32_t n = a.modelCount(w);
    for (int i = 0; i < c.renameCount; i++) {
        const ModelRename& r = c.renames[i];
        if (r.track != track) continue;
        for (int32_t m = CATALOGUE_MODELS; m < n; m++) {
            uint8_t* present = a.present(w, m);
            if (!present || a.physicsKind(w, m) != r.physicsKind) continue;
            const char* name = a.name(w, m);
            if (r.prefix) {
                if (!r.match || std::strncmp(name, r.match, std::strlen(r.match)) != 0) continue;
                char fixed[64];
                std::snprintf(fixed, sizeof fixed, "%s", name);
                for (char* p = fixed; *p; p++)
                    if (*p == '_') *p = ' ';
                a.setName(w, m, fixed);
                *present = 1;
                continue;
            }
            if (*present) continue;
            const bool hit = r.matchEmpty ? name[0] == 0 : (r.match && std::strcmp(name, r.match) == 0);
            if (hit && r.newName) {
                a.setName(w, m, r.newName);
                *present = 1;
            }
        }
    }
}

void ClearMainFlag(TrackPath* path, uint8_t bit) {
    if (!path || !path->mainNodes) return;
    for (int32_t i = 0; i < path->mainCount; i++) path->mainNodes[i].flags &= static_cast<uint8_t>(~bit);
}

TrackPath* PathOf(World* w, int configuration) {
    if (!w->configurations || configuration < 1 || configuration > w->configurationCount) return nullptr;
    return w->configurations[configuration - 1].path;
}

}  // namespace

const ConversionContent& DefaultConversionContent() { return *g_active; }

void UseConversionContent(const ConversionContent* content) { g_active = content ? content : &g_content; }

void ConvertFileModels(World* w, const ModelAccess& a, const ConversionContent& c) {
    if (!w) return;
    for (int32_t i = 0; i < w->objectCount; i++) {
        WorldObject* o = w->objects[i];
        const int type = o ? o->GetType() : 0;
        int32_t* ref = type == WOT_LAYOUT  ? LayoutObjectModelIndex(o)
                       : type == WOT_MODEL ? ModelObjectModelIndex(o)
                                           : nullptr;
        if (ref) *ref += CATALOGUE_MODELS;
    }
    const int track = w->GetTrackIndex();
    Rename(w, track, a, c);
    for (int32_t m = CATALOGUE_MODELS; m < a.modelCount(w);) {
        uint8_t* present = a.present(w, m);
        if (!present || !*present) {
            m++;
            continue;
        }
        int colour = -1;
        const int32_t target = TargetOf(w, m, track, a, c, &colour);
        if (target < 0) {
            *present = 0;
            m++;
            continue;
        }
        for (int32_t i = 0; i < w->objectCount; i++) {
            WorldObject* o = w->objects[i];
            if (!o) continue;
            const int type = o->GetType();
            int32_t* ref = type == WOT_LAYOUT  ? LayoutObjectModelIndex(o)
                           : type == WOT_MODEL ? ModelObjectModelIndex(o)
                                               : nullptr;
            if (!ref || *ref != m) continue;
            *ref = target;
            if (type == WOT_LAYOUT && colour >= 0) {
                if (uint8_t* ci = LayoutObjectColourIndex(o)) *ci = static_cast<uint8_t>(colour);
            }
        }
        // The model moved into slot m (the last one) is examined next.
        if (!a.removeModel(w, m)) break;
    }
}

bool ApplyObjectCorrection(WorldObject* o, const ObjectCorrection& fix) {
    if (!o) return false;
    switch (fix.kind) {
        case FIX_CLEAR_CONFIGS: o->configMask &= ~fix.value; return true;
        case FIX_ALL_CONFIGS: o->configMask = 0xFFFFFFFFu; return true;
        case FIX_CONFIG_ZERO_ONLY: o->configMask = CONFIG_MASK_OPEN_BITS; return true;
        case FIX_DETACH_MODEL: {
            int32_t* ref = WorldObjectModelIndex(o);
            if (!ref) return false;
            *ref = 0xFFFF;
            return true;
        }
        case FIX_NO_CELL_RADIUS: o->cellRadius = 0; return true;
        case FIX_OBJECT_FLAG_1: o->flags |= 2; return true;
        case FIX_LAYOUT_FLAG_0:
            if (o->GetType() != WOT_LAYOUT) return false;
            static_cast<MeshObject*>(o)->modelFlags |= 1;
            return true;
        default:
            // A layout object's height and own-data values live in the records
            // of their own modules: no correction of those kinds is listed.
            return false;
    }
}

void ApplyTrackFixups(World* w, const ConversionContent& c) {
    if (!w) return;
    const int track = w->GetTrackIndex();
    if (track != 2 && track != 3 && track != 5 && track != 7) return;
    if (track == 2) {
        ClearMainFlag(PathOf(w, 3), 4);
        for (int conf : {1, 5}) {
            TrackPath* p = PathOf(w, conf);
            if (!p || !p->mainNodes || p->mainCount <= 14) continue;
            for (int n = 7; n <= 14; n++) p->mainNodes[n].flags |= 8;
        }
    } else if (track == 3 || track == 7) {
        for (int conf = 1; conf <= w->configurationCount; conf++) ClearMainFlag(PathOf(w, conf), 4);
    }
    for (int32_t i = 0; i < w->objectCount; i++) {
        WorldObject* o = w->objects[i];
        if (!o) continue;
        int32_t ox = o->x, oy = o->y;
        if (o->GetType() == WOT_SHAPE_MESH) {
            const ShapeMeshObject* s = static_cast<const ShapeMeshObject*>(o);
            if (s->startProfile && s->endProfile) {
                ox = static_cast<int32_t>((int64_t(s->startProfile->x) + s->endProfile->x) / 2);
                oy = static_cast<int32_t>((int64_t(s->startProfile->y) + s->endProfile->y) / 2);
            }
        }
        for (int k = 0; k < c.correctionCount; k++) {
            const ObjectCorrection& f = c.corrections[k];
            if (f.track == track && f.type == o->GetType() && f.x == ox && f.y == oy)
                ApplyObjectCorrection(o, f);
        }
    }
}

bool ConvertLayoutRecord(uint8_t record[8], int table, const ConversionContent& c) {
    if (table < 0 || table >= LAYOUT_CONVERSION_TABLES) return false;
    const LayoutConversionRow* rows = c.tables[table];
    for (int i = 0; rows && i < c.tableRows[table]; i++) {
        if (rows[i].oldIndex != record[6]) continue;
        record[6] = rows[i].newIndex;
        record[5] = rows[i].flags;
        record[7] = static_cast<uint8_t>(record[7] + rows[i].headingOffset);
        return true;
    }
    MsgF("COULD NOT CONVERT OBJECT (%d)", record[6], InterfacePalette[PAL_BLACK]);
    record[6] = 0;
    return true;
}

namespace {

// The first rule of the track that names the model, none without one.
const ModelNameRule* FindNameRule(const ModelNameRule* rules, int count, int track, const char* name) {
    if (!rules || !name || !name[0]) return nullptr;
    for (int i = 0; i < count; i++)
        if (rules[i].track == track && rules[i].name && std::strcmp(rules[i].name, name) == 0) return &rules[i];
    return nullptr;
}

}  // namespace

// The fixed names of these rules are track content, delivered with the old
// tracks (the default content names none).
void ApplyOldModelFlags(World* w, int32_t model, int track, const ModelAccess& a, const ConversionContent& c) {
    if (track == 0) return;
    const ModelNameRule* rule = FindNameRule(c.flagRules, c.flagRuleCount, track, a.name(w, model));
    if (!rule) return;
    if (uint8_t* flags = a.modelFlags(w, model)) *flags |= rule->flagBits;
}

void ClearOldModelMaterialFlags(World* w, int32_t model, int track, const ModelAccess& a,
                                const ConversionContent& c) {
    if (a.sourceKind(w, model) != 0) return;
    if (track != 0 && FindNameRule(c.keepMaterialRules, c.keepMaterialRuleCount, track, a.name(w, model))) return;
    a.clearMaterialFlags(w, model);
}

namespace {
// The model object flag whose light data an old world file does not carry.
constexpr uint32_t kObjectUnlitFlag = 4;
constexpr int32_t kNoModel = 0xFFFF;
}  // namespace

void ConvertOldFileModel(World* w, int32_t model, int subVersion, int trackIndex, const ModelAccess& a) {
    if (subVersion == 0) ApplyOldModelFlags(w, model, trackIndex, a);
    if (subVersion <= 1) ClearOldModelMaterialFlags(w, model, trackIndex, a);
}

bool DropsOldPresetLight(World* w, WorldObject* object, int subVersion, const ModelAccess& a) {
    if (subVersion >= 5 || !object) return false;
    const int32_t* ref = WorldObjectModelIndex(object);
    if (!ref || *ref == kNoModel || *ref < 0 || *ref >= a.modelCount(w)) return false;
    return a.sourceKind(w, *ref) == 0 && (a.objectFlags(w, *ref) & kObjectUnlitFlag) != 0;
}

void RebuildOldLayoutObjects(World* w, const ModelAccess& a) {
    if (!w) return;
    for (int32_t i = 0; i < w->objectCount; i++) {
        WorldObject* o = w->objects[i];
        if (!o || o->GetType() != WOT_LAYOUT) continue;
        const int32_t* ref = LayoutObjectModelIndex(o);
        if (!ref || *ref == kNoModel || *ref < 0 || *ref >= a.modelCount(w)) continue;
        if (a.physicsKind(w, *ref) != 0 || !a.hasObject3D(w, *ref)) continue;
        static_cast<MeshObject*>(o)->Rebuild(true);
    }
}

int LayoutConversionTable(const World* w, const ConversionContent& c) {
    if (!w || !w->shortName[0]) return -1;
    for (int i = 0; i < LAYOUT_CONVERSION_SITES; i++)
        if (c.sites[i] && std::strncmp(c.sites[i], w->shortName, 2) == 0) return i;
    return -1;
}

