#pragma once
// Conversion of old track content while it loads: file models of older
// world files renumbered behind the catalogue and replaced by catalogue
// models, model flags that old sub-versions take from model names, per-track
// corrections of path node flags and of single objects, and the conversion
// of old layout records through their tables.
//
// The name lists, mappings, correction lists and table rows are track
// content that comes with the tracks; the lists here are empty, so the
// mechanisms run and change nothing they do not name.
#include <cstdint>

#include "base/types.h"

struct World;
struct ObjectModelEntry;
class WorldObject;

constexpr int32_t CATALOGUE_MODELS = 192;  // the catalogue's entries come first in the model table
constexpr int LAYOUT_CONVERSION_TABLES = 7;

// What the conversions read and change of the object model table. The
// default access (DefaultModelAccess) goes through the table's own module.
struct ModelAccess {
    const char* (*name)(World* w, int32_t model);  // "" for none
    void (*setName)(World* w, int32_t model, const char* name);
    uint8_t* (*present)(World* w, int32_t model);  // none for a model outside the table
    int (*physicsKind)(World* w, int32_t model);
    int (*sourceKind)(World* w, int32_t model);
    uint8_t* (*modelFlags)(World* w, int32_t model);
    void (*clearMaterialFlags)(World* w, int32_t model);
    const char* (*catalogueName)(int32_t index);   // 1..191; none when unnamed
    bool (*removeModel)(World* w, int32_t model);  // the last model moves into the slot
    int32_t (*modelCount)(World* w);
    uint32_t (*objectFlags)(World* w, int32_t model);  // the 3D object's flags; 0 without one
    bool (*hasObject3D)(World* w, int32_t model);
};
const ModelAccess& DefaultModelAccess();

// A fixed mapping of one track: a file model name to a catalogue model
// (target >= 1) or to the file model bearing targetName, with a colour index.
struct ModelMapping {
    int track;
    const char* name;
    int32_t target;          // catalogue index, or -1 to use targetName
    const char* targetName;  // a file model's name
    int colourIndex;
};
// A renaming before the matching: file models of a physics kind whose
// present byte is clear and whose name is match (or empty when matchEmpty)
// get newName; with prefix the name must only begin with match, and its
// underscores become spaces. The present byte is then set.
struct ModelRename {
    int track;
    int physicsKind;
    const char* match;
    bool matchEmpty;
    bool prefix;
    const char* newName;  // none with prefix
};

// The object corrections of one track.
enum ObjectCorrectionKind : int {
    FIX_LAYOUT_HEIGHT = 0,  // value: height (16.16)
    FIX_CLEAR_CONFIGS = 1,  // value: mask bits to clear
    FIX_ALL_CONFIGS = 2,
    FIX_CONFIG_ZERO_ONLY = 3,  // bits 0 and 16
    FIX_DETACH_MODEL = 4,      // model index 0xFFFF
    FIX_NO_CELL_RADIUS = 5,
    FIX_OBJECT_FLAG_1 = 6,
    FIX_LAYOUT_FLAG_0 = 7,
    FIX_OWN_VALUE = 8,  // value: the replacement, at field (its 32-bit word index)
};
struct ObjectCorrection {
    int track;
    int type;
    int32_t x, y;  // 16.16, exact
    int kind;
    uint32_t value;
    int field;
};

// The two-letter site codes of the old layouts' conversion tables: the
// site numbered n (1..7) converts through table n - 1.
constexpr int LAYOUT_CONVERSION_SITES = 7;
// The rows of a layout conversion table.
struct LayoutConversionRow {
    uint8_t oldIndex, newIndex, flags, headingOffset;
};
static_assert(sizeof(LayoutConversionRow) == 4);

// The content lists (empty here).
// A name rule of old sub-versions for one track's file models: a model of
// the name gets the model flag bits (sub-version 0), or keeps its material
// flags (sub-versions 0 and 1) in the keep list.
struct ModelNameRule {
    int track;
    const char* name;
    uint8_t flagBits;  // the flag rules' bits; unused in the keep list
};

struct ConversionContent {
    const ModelMapping* mappings;
    int mappingCount;
    const ModelRename* renames;
    int renameCount;
    const ObjectCorrection* corrections;
    int correctionCount;
    const LayoutConversionRow* tables[LAYOUT_CONVERSION_TABLES];
    int tableRows[LAYOUT_CONVERSION_TABLES];
    const char* sites[LAYOUT_CONVERSION_SITES];  // none: no site
    const ModelNameRule* flagRules;
    int flagRuleCount;
    const ModelNameRule* keepMaterialRules;
    int keepMaterialRuleCount;
};
const ConversionContent& DefaultConversionContent();
// The content the loader and the layout reader use (none: the empty lists);
// the track content that comes with old tracks is installed here.
void UseConversionContent(const ConversionContent* content);

// Old world files (world flags bit 4 clear, physics version above 15, game
// version above 14): every layout and model object's model index moves 192
// up; file models of set present bytes are matched to catalogue models by
// name (never names beginning "tyre") or through the track's mappings; a
// matched model's users take the target (and the mapping's colour index)
// and the model is removed, the model moved into its slot examined next;
// an unmatched one only has its present byte cleared.
void ConvertFileModels(World* w, const ModelAccess& access, const ConversionContent& content);
// The path corrections of track indices 2, 3 and 7 and the track's object
// corrections.
void ApplyTrackFixups(World* w, const ConversionContent& content);
// One correction applied to an object (true when it changed something).
bool ApplyObjectCorrection(WorldObject* object, const ObjectCorrection& fix);
// Converts one old layout record's model index (byte 6), flags (byte 5) and
// heading (byte 7) through table t; without a row, "COULD NOT CONVERT OBJECT
// (%d)" and model index 0 (the control object). A table number outside 0..6
// converts nothing (false).
bool ConvertLayoutRecord(uint8_t record[8], int table, const ConversionContent& content);
// Sub-version 0: the model flag bits of the content's flag rules of the
// track (track index 2: bit 0 or 2 by fixed names); and sub-versions 0 and
// 1: a source-kind-0 model's material flags cleared except for the names
// of the track's keep list (tracks 2, 5 and 7).
void ApplyOldModelFlags(World* w, int32_t model, int trackIndex, const ModelAccess& access,
                        const ConversionContent& content = DefaultConversionContent());
void ClearOldModelMaterialFlags(World* w, int32_t model, int trackIndex, const ModelAccess& access,
                                const ConversionContent& content = DefaultConversionContent());

// What the loader does for old sub-versions: after each file model read
// (sub-version 0 the model flags by name, sub-versions 0 and 1 the
// material flags); whether a mesh object's light data of a preset are
// dropped again (below sub-version 5, a model of an Object3D whose flags
// have bit 2); and, for world files without flags bit 4, the rebuild of
// every layout object of a static model with a 3D object.
void ConvertOldFileModel(World* w, int32_t model, int subVersion, int trackIndex, const ModelAccess& access);
bool DropsOldPresetLight(World* w, WorldObject* object, int subVersion, const ModelAccess& access);
void RebuildOldLayoutObjects(World* w, const ModelAccess& access);
// The conversion table of an old layout record on the loaded track: the
// table of the site whose code is the world's track prefix, -1 when the
// track is none of them.
int LayoutConversionTable(const World* w, const ConversionContent& content);
// The colour index of a layout object (none for other objects).
uint8_t* LayoutObjectColourIndex(WorldObject* object);
