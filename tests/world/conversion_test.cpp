// Old content conversion: file models replaced by catalogue models, the
// per-track path and object corrections, and old layout records.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "shape_fixture.h"
#include "shell/messages.h"
#include "world/conversion.h"
#include "world/layoutobject.h"
#include "world/path.h"
#include "world/sceneryobjects.h"

using namespace shapefix;

namespace {

// A model table of names and present bytes kept by the test.
struct FakeTable {
    std::vector<std::string> names;
    std::vector<uint8_t> present;
};
FakeTable g_table;

const char* Name(World*, int32_t m) {
    return m < int32_t(g_table.names.size()) ? g_table.names[m].c_str() : "";
}
void SetName(World*, int32_t m, const char* n) { g_table.names[m] = n; }
uint8_t* Present(World*, int32_t m) {
    return m < int32_t(g_table.present.size()) ? &g_table.present[m] : nullptr;
}
int Kind(World*, int32_t) { return 1; }
uint8_t* NoFlags(World*, int32_t) { return nullptr; }
void NoClear(World*, int32_t) {}
const char* Catalogue(int32_t k) {
    return k == 7 ? "cone" : k == 9 ? "barrier" : k == 12 ? "tyre white" : nullptr;
}
bool Remove(World* w, int32_t m) {
    const int32_t last = int32_t(g_table.names.size()) - 1;
    g_table.names[m] = g_table.names[last];
    g_table.present[m] = g_table.present[last];
    g_table.names.pop_back();
    g_table.present.pop_back();
    for (int32_t i = 0; i < w->objectCount; i++) {
        int32_t* ref = ModelObjectModelIndex(w->objects[i]);
        if (ref && *ref == last) *ref = m;
    }
    return true;
}
int32_t Count(World*) { return int32_t(g_table.names.size()); }
uint32_t NoObjectFlags(World*, int32_t) { return 0; }
bool NoObject(World*, int32_t) { return false; }
const ModelAccess kAccess = {Name,      SetName, Present, Kind,          Kind,    NoFlags,
                             NoClear,   Catalogue, Remove, Count, NoObjectFlags, NoObject};

class ConversionTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_table = FakeTable{};
        for (int i = 0; i < CATALOGUE_MODELS; i++) {
            g_table.names.push_back("");
            g_table.present.push_back(0);
        }
        std::memset(TrackCodes, 0, sizeof TrackCodes);
        ClearShownMessages();
    }
    void TearDown() override { std::memset(TrackCodes, 0, sizeof TrackCodes); }
    void FileModel(const char* name, uint8_t present) {
        g_table.names.push_back(name);
        g_table.present.push_back(present);
    }
    ModelObject* User(int32_t fileModel) {
        auto* o = new ModelObject(0, 0);
        o->modelIndex = fileModel;  // as stored: counted from the first file model
        tw.world->AppendObject(o);
        return o;
    }
    TestWorld tw;
};

TEST_F(ConversionTest, FileModelsNamedLikeCatalogueModelsGiveWayAndTheLastIsExaminedInTurn) {
    FileModel("cone", 1);        // 192 -> catalogue 7
    FileModel("shed", 1);        // 193: no target, only its present byte cleared
    FileModel("tyre white", 1);  // 194: tyres never by name
    FileModel("barrier", 1);     // 195: moves into 192 and is examined there -> catalogue 9;
                                 // then the tyre, last, moves into 192 in its turn
    ModelObject* cone = User(0);
    ModelObject* shed = User(1);
    ModelObject* tyre = User(2);
    ModelObject* barrier = User(3);
    ConvertFileModels(tw.world, kAccess, DefaultConversionContent());
    EXPECT_EQ(cone->modelIndex, 7);
    EXPECT_EQ(barrier->modelIndex, 9);
    EXPECT_EQ(shed->modelIndex, 193);
    EXPECT_EQ(tyre->modelIndex, 192);
    ASSERT_EQ(g_table.names.size(), size_t(CATALOGUE_MODELS + 2));
    EXPECT_EQ(g_table.names[193], "shed");
    EXPECT_EQ(g_table.present[193], 0);
    EXPECT_EQ(g_table.names[192], "tyre white");
    EXPECT_EQ(g_table.present[192], 0);
}

TEST_F(ConversionTest, TrackMappingsReachTyresAndRenamesComeFirst) {
    std::memcpy(TrackCodes[4], "WE", 3);
    std::memcpy(tw.world->shortName, "WE", 3);  // track index 5
    FileModel("tyre red", 1);
    FileModel("tyre_stack_old", 0);
    ModelObject* red = User(0);
    ModelObject* stack = User(1);
    const ModelMapping maps[] = {{5, "tyre red", 12, nullptr, 1},
                                 {5, "tyre stack old", 7, nullptr, 0},
                                 {4, "tyre red", 9, nullptr, 0}};
    const ModelRename renames[] = {{5, 1, "tyre_", false, true, nullptr}};
    ConversionContent content{};
    content.mappings = maps;
    content.mappingCount = 3;
    content.renames = renames;
    content.renameCount = 1;
    ConvertFileModels(tw.world, kAccess, content);
    EXPECT_EQ(red->modelIndex, 12);
    EXPECT_EQ(stack->modelIndex, 7);
    EXPECT_EQ(g_table.names.size(), size_t(CATALOGUE_MODELS));
}

TEST_F(ConversionTest, PathCorrectionsOnlyWhereTheNodesExistAndOnlyOnKnownTracks) {
    auto path = [](int nodes) {
        auto* p = new TrackPath();
        p->mainCount = nodes;
        p->mainNodes = new PathNode[nodes]{};
        for (int i = 0; i < nodes; i++) p->mainNodes[i].flags = 4;
        return p;
    };
    WorldConfiguration configs[5] = {};
    configs[0].path = path(10);  // configuration 1: no node 14
    configs[2].path = path(6);   // configuration 3
    configs[4].path = path(20);  // configuration 5
    tw.world->configurations = configs;
    tw.world->configurationCount = 5;

    std::memcpy(tw.world->shortName, "XX", 3);  // not a known track: nothing
    ApplyTrackFixups(tw.world, DefaultConversionContent());
    EXPECT_EQ(configs[2].path->mainNodes[0].flags, 4);

    std::memcpy(TrackCodes[1], "XX", 3);  // now track index 2
    ApplyTrackFixups(tw.world, DefaultConversionContent());
    for (int i = 0; i < 10; i++) EXPECT_EQ(configs[0].path->mainNodes[i].flags, 4) << i;
    for (int i = 0; i < 6; i++) EXPECT_EQ(configs[2].path->mainNodes[i].flags, 0) << i;
    for (int i = 0; i < 20; i++)
        EXPECT_EQ(configs[4].path->mainNodes[i].flags, (i >= 7 && i <= 14) ? 12 : 4) << i;

    for (WorldConfiguration& c : configs) delete c.path;  // with its nodes
    tw.world->configurations = nullptr;
    tw.world->configurationCount = 0;
}

TEST_F(ConversionTest, ObjectCorrectionsMatchTypeAndExactPosition) {
    std::memcpy(TrackCodes[2], "KY", 3);
    std::memcpy(tw.world->shortName, "KY", 3);  // track index 3
    auto* zone = new SpeedZoneObject(Fix(10), Fix(20));
    auto* near = new SpeedZoneObject(Fix(10) + 1, Fix(20));
    auto* model = new ModelObject(Fix(10), Fix(20));
    model->modelIndex = 40;
    for (WorldObject* o : {static_cast<WorldObject*>(zone), static_cast<WorldObject*>(near),
                           static_cast<WorldObject*>(model)}) {
        o->cellRadius = 50;
        tw.world->AppendObject(o);
    }
    const ObjectCorrection fixes[] = {
        {3, WOT_SPEED_ZONE, Fix(10), Fix(20), FIX_CLEAR_CONFIGS, 0x6, 0},
        {3, WOT_SPEED_ZONE, Fix(10), Fix(20), FIX_NO_CELL_RADIUS, 0, 0},
        {3, WOT_MODEL, Fix(10), Fix(20), FIX_DETACH_MODEL, 0, 0},
        {2, WOT_MODEL, Fix(10), Fix(20), FIX_CONFIG_ZERO_ONLY, 0, 0},  // another track's
    };
    ConversionContent content{};
    content.corrections = fixes;
    content.correctionCount = 4;
    ApplyTrackFixups(tw.world, content);
    EXPECT_EQ(zone->configMask, ~0x6u);
    EXPECT_EQ(zone->cellRadius, 0);
    EXPECT_EQ(near->configMask, 0xFFFFFFFFu);
    EXPECT_EQ(near->cellRadius, 50);
    EXPECT_EQ(model->modelIndex, 0xFFFF);
    EXPECT_EQ(model->configMask, 0xFFFFFFFFu);
}

TEST_F(ConversionTest, OldLayoutRecordsConvertThroughTheirTable) {
    const LayoutConversionRow rows[] = {{5, 60, 0x21, 0x80}, {5, 61, 0, 0}, {9, 70, 3, 0x10}};
    ConversionContent content{};
    content.tables[2] = rows;
    content.tableRows[2] = 3;
    uint8_t record[8] = {1, 2, 3, 4, 8, 0, 5, 0xC0};
    ASSERT_TRUE(ConvertLayoutRecord(record, 2, content));
    EXPECT_EQ(record[6], 60);  // the first matching row
    EXPECT_EQ(record[5], 0x21);
    EXPECT_EQ(record[7], 0x40);  // heading wraps
    EXPECT_EQ(record[0], 1);
    EXPECT_EQ(ShownMessageCount(), 0);

    uint8_t unknown[8] = {0, 0, 0, 0, 0, 7, 33, 9};
    ASSERT_TRUE(ConvertLayoutRecord(unknown, 2, content));
    EXPECT_EQ(unknown[6], 0);  // the control object
    EXPECT_STREQ(LastShownMessage(), "COULD NOT CONVERT OBJECT (33)");
    EXPECT_FALSE(ConvertLayoutRecord(unknown, 7, content));
}

// The model table of the loader's old sub-version steps: source kind 0
// (an Object3D) for even models, its object flags, whether it has one, its
// physics kind, and the material clears asked for.
int g_clears = 0;
int EvenKind(World*, int32_t m) { return m % 2 == 0 ? 0 : 1; }
uint32_t FlagsOf(World*, int32_t m) { return m == 4 || m == 5 ? 4u : 0u; }
bool HasObject(World*, int32_t m) { return m != 8; }
int PhysicsOf(World*, int32_t m) { return m == 6 ? 2 : 0; }
void CountClear(World*, int32_t) { ++g_clears; }
int32_t Twelve(World*) { return 12; }
const ModelAccess kOld = {Name,      SetName,  Present, PhysicsOf, EvenKind, NoFlags,
                          CountClear, Catalogue, Remove, Twelve,   FlagsOf,  HasObject};

TEST_F(ConversionTest, OldSubVersionsClearMaterialFlagsAndDropLightDataByTheirRules) {
    // Sub-versions 0 and 1 clear the material flags of Object3D models.
    struct Clear {
        int subVersion;
        int32_t model;
        int clears;
    } clears[] = {{0, 2, 1}, {1, 2, 1}, {2, 2, 0}, {0, 3, 0}};
    for (const Clear& c : clears) {
        g_clears = 0;
        ConvertOldFileModel(tw.world, c.model, c.subVersion, 0, kOld);
        EXPECT_EQ(g_clears, c.clears) << c.subVersion << " " << c.model;
    }
    // Below sub-version 5 the light data of an Object3D model with flag bit
    // 2 are dropped.
    struct Drop {
        int subVersion;
        int32_t model;
        bool dropped;
    } drops[] = {{4, 4, true}, {5, 4, false}, {4, 5, false}, {4, 2, false}, {4, 0xFFFF, false}};
    for (const Drop& d : drops) {
        ModelObject o(0, 0);
        o.modelIndex = d.model;
        EXPECT_EQ(DropsOldPresetLight(tw.world, &o, d.subVersion, kOld), d.dropped)
            << d.subVersion << " " << d.model;
    }
}

// The name rules of old sub-versions come with the track content: on the
// track they name, sub-version 0 sets a model's flag bits by its name, and
// the keep list spares a model's material flags; another track, a later
// sub-version or another name is left alone.
uint8_t g_flags[12];
uint8_t* FlagsByte(World*, int32_t m) { return m >= 0 && m < 12 ? &g_flags[m] : nullptr; }
const ModelAccess kNamed = {Name,       SetName,   Present, PhysicsOf, EvenKind, FlagsByte,
                            CountClear, Catalogue, Remove,  Twelve,    FlagsOf,  HasObject};

TEST_F(ConversionTest, OldModelNameRulesOfTheTrackSetFlagsAndKeepMaterialFlags) {
    g_table.names = {"", "", "pit board", "armco", "extinguisher", "pit board"};
    g_table.present.assign(g_table.names.size(), 0);
    const ModelNameRule flags[] = {{2, "pit board", 1}, {2, "armco", 4}};
    const ModelNameRule keep[] = {{5, "extinguisher", 0}};
    ConversionContent content{};
    content.flagRules = flags;
    content.flagRuleCount = 2;
    content.keepMaterialRules = keep;
    content.keepMaterialRuleCount = 1;
    struct Case {
        int subVersion, track;
        int32_t model;
        uint8_t flags;
        int clears;
    } const cases[] = {
        {0, 2, 2, 1, 1},  // named, an Object3D: flag bit 0, material flags cleared
        {0, 2, 3, 4, 0},  // bit 2; not an Object3D, so nothing to clear
        {1, 2, 2, 0, 1},  // sub-version 1: no flags
        {0, 3, 2, 0, 1},  // another track
        {0, 5, 4, 0, 0},  // kept on its track
        {0, 2, 4, 0, 1},  // not kept on another
        {2, 5, 4, 0, 0},  // sub-version 2: nothing at all
    };
    // The loader's step, with the content installed.
    UseConversionContent(&content);
    for (const Case& c : cases) {
        std::memset(g_flags, 0, sizeof g_flags);
        g_clears = 0;
        ConvertOldFileModel(tw.world, c.model, c.subVersion, c.track, kNamed);
        EXPECT_EQ(g_flags[c.model], c.flags) << c.subVersion << " " << c.track << " " << c.model;
        EXPECT_EQ(g_clears, c.clears) << c.subVersion << " " << c.track << " " << c.model;
    }
    UseConversionContent(nullptr);
    std::memset(g_flags, 0, sizeof g_flags);
    ConvertOldFileModel(tw.world, 5, 0, 2, kNamed);
    EXPECT_EQ(g_flags[5], 0) << "the default content names no model";
}

// World files without flags bit 4 rebuild every layout object of a static
// model that has a 3D object, and no other object.
TEST_F(ConversionTest, OldFilesRebuildTheLayoutObjectsOfStaticModelsWithAnObject) {
    struct Case {
        int32_t model;
        bool rebuilt;
    } const cases[] = {{2, true}, {3, true}, {6, false}, {8, false}, {12, false}, {-1, false}};
    std::vector<MeshObject*> objects;
    for (const Case& c : cases) {
        auto* o = new LayoutObject(0, 0);
        o->modelIndex = c.model;
        objects.push_back(o);
    }
    for (MeshObject* o : objects) {
        o->drawKind = 2;
        tw.world->AppendObject(o);
    }
    // A scenery object of a static model is no layout object: left alone.
    auto* scenery = new ModelObject(0, 0);
    scenery->modelIndex = 2;
    tw.world->AppendObject(scenery);
    RebuildOldLayoutObjects(tw.world, kOld);
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(objects[i]->drawKind == 0, cases[i].rebuilt) << cases[i].model;
    EXPECT_EQ(scenery->modelIndex, 2);
}

}  // namespace
