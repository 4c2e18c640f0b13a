#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/arrays.h"
#include "base/services.h"
#include "layout_fixture.h"
#include "path_fixture.h"
#include "race/session.h"
#include "screens/tracktable.h"
#include "world/configsetup.h"
#include "world/path.h"
#include "world/services.h"
#include "world/world.h"
#include "world/worldobject.h"

namespace {

// An object of any type with given open-variant mode and mask.
class MaskObject : public WorldObject {
public:
    MaskObject(int type, uint8_t mode, uint32_t mask) : WorldObject(0, 0), type_(type) {
        flags = mode;
        configMask = mask;
    }
    bool Read(DataFile*, int32_t) override { return true; }
    void GetPosition(FixVec* p, float* h) override { GetPositionOnly(p, h); }
    void SetPosition(const FixVec* p, float) override { SetPositionOnly(p); }
    int GetType() override { return type_; }
    void ComputeBounds() override {}

private:
    int type_;
};

// Bit c: configuration c normal; the open bits set as the loader leaves them.
constexpr uint32_t OnlyIn(int c) { return (1u << c) | CONFIG_MASK_OPEN_BITS; }

class VariantsTest : public ::testing::Test {
protected:
    VariantsTest() : tw(5) {
        CurrentRace = nullptr;
        savedRaceLength = RaceLengthByte;
        savedGraphics = GraphicsEnabled;
        GraphicsEnabled = 0;
        std::memcpy(savedTable, TrackTable, sizeof TrackTable);
        w = tw.world;
        for (int c = 1; c <= 5; ++c) {
            pathfix::LayStraight(tw.Path(c), 4, 10.0f, 0);
            std::snprintf(w->configurations[c - 1].name, WORLD_NAME_BYTES, "Cfg%d", c);
            w->configurations[c - 1].lightBlockWidth = 2;
            w->configurations[c - 1].lightBlockHeight = 1;
        }
    }
    ~VariantsTest() override {
        CurrentRace = nullptr;
        RaceLengthByte = savedRaceLength;
        GraphicsEnabled = savedGraphics;
        std::memcpy(TrackTable, savedTable, sizeof TrackTable);
    }

    MaskObject* Add(int type, uint8_t mode, uint32_t mask) {
        auto* o = new MaskObject(type, mode, mask);
        w->AppendObject(o);
        return o;
    }
    WorldObject* AddLayout(uint32_t objectFlags, bool keep, uint32_t mask) {
        LayoutObject* o =
            layoutfix::FromView(w, 0, 0, LayoutObjectView{objectFlags, 0, -1, 0.0f, 0.0f, keep});
        o->configMask = mask;
        return o;
    }

    pathfix::TestWorld tw;
    World* w;
    uint8_t savedRaceLength;
    int32_t savedGraphics;
    TrackTableEntry savedTable[TRACK_TABLE_ENTRIES];
};

std::vector<int32_t> NodeYs(const TrackPath* p) {
    std::vector<int32_t> ys;
    for (int i = 0; i < p->mainCount; ++i) ys.push_back(p->mainNodes[i].y);
    return ys;
}

}  // namespace

TEST_F(VariantsTest, ConfigurationIsClampedAndARepeatedRequestChangesNothing) {
    w->configuration = 3;
    w->SetConfiguration(0, 0);
    EXPECT_EQ(w->configuration, 1);
    EXPECT_EQ(w->currentPath, tw.Path(1));
    w->startLightBits = 5;
    w->SetConfiguration(20, 0);
    EXPECT_EQ(w->configuration, 5);
    EXPECT_EQ(w->startLightBits, 0);
    EXPECT_EQ(w->currentPath, tw.Path(5));

    // The same request again: nothing is rebuilt, not even the mesh build.
    w->checkpointCount = 99;
    w->loadState = LOAD_IDLE;
    w->currentPath = nullptr;
    w->SetConfiguration(5, 0);
    w->SetConfiguration(77, 0);  // clamps to 5 as well
    EXPECT_EQ(w->checkpointCount, 99);
    EXPECT_EQ(w->currentPath, nullptr);
    EXPECT_EQ(w->loadState, LOAD_IDLE);
}

TEST_F(VariantsTest, WorldWithoutConfigurationsIgnoresTheRequest) {
    w->configurationCount = 0;
    w->configuration = 0;
    w->SetConfiguration(2, 1);
    EXPECT_EQ(w->configuration, 0);
    EXPECT_EQ(w->variant, 0u);
    w->configurationCount = 5;  // so the fixture frees the paths
}

TEST_F(VariantsTest, RouteWithoutClosedLapSetsTheRaceToOneLap) {
    RaceLengthByte = 12;
    static RaceSession race;
    CurrentRace = race.Reset();
    race.laps = 12;
    tw.Path(2)->flags = PATH_ROUTE;
    w->SetConfiguration(2, 0);
    EXPECT_EQ(w->routePath, tw.Path(2));
    EXPECT_EQ(w->lapPath, nullptr);
    EXPECT_EQ(RaceLengthByte, 1);
    EXPECT_EQ(race.laps, 1);

    // A closed-lap route leaves the race length alone.
    RaceLengthByte = 12;
    tw.Path(3)->flags = PATH_ROUTE | PATH_CLOSED_LAP;
    w->SetConfiguration(3, 0);
    EXPECT_EQ(w->lapPath, tw.Path(3));
    EXPECT_EQ(RaceLengthByte, 12);
}

TEST_F(VariantsTest, ReversalIsUndoneBeforeTheNextConfiguration) {
    TrackPath* p = tw.Path(2);
    p->flags = PATH_REVERSIBLE;
    p->baseA.count = 1;
    p->baseA.items = static_cast<int32_t*>(std::malloc(sizeof(int32_t)));
    p->baseA.items[0] = 0x00010000;  // byte 2 bit 0
    p->lightMapCount = 1;
    p->lightMaps = new PathLightMap[1];
    p->lightMaps[0] = PathLightMap{3, 2, new uint32_t[6], new Colour[6]};
    for (int i = 0; i < 6; ++i) {
        p->lightMaps[0].pixels[i] = uint32_t(i);
        p->lightMaps[0].colours[i] = Colour{uint8_t(i), 0, 0, 0};
    }
    const std::vector<int32_t> normal = NodeYs(p);

    w->SetConfiguration(2, VARIANT_REVERSED);
    EXPECT_EQ(w->variant, VARIANT_REVERSED);
    EXPECT_EQ(w->ConfigMask(), 1u << 18);
    EXPECT_EQ(NodeYs(p), std::vector<int32_t>(normal.rbegin(), normal.rend()));
    EXPECT_EQ(p->baseA.items[0], 0x00800000);
    // Reversed, then the first block (2 x 1 items) moved to the end.
    const uint32_t expected[6] = {3, 2, 1, 0, 5, 4};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(p->lightMaps[0].pixels[i], expected[i]) << i;
        EXPECT_EQ(p->lightMaps[0].colours[i].r, expected[i]) << i;
    }

    w->SetConfiguration(3, 0);
    EXPECT_EQ(w->variant, 0u);
    EXPECT_EQ(NodeYs(p), normal);
    EXPECT_EQ(p->baseA.items[0], 0x00010000);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(p->lightMaps[0].pixels[i], uint32_t(i)) << i;
}

TEST_F(VariantsTest, LightMapSmallerThanItsBlockIsOnlyReversed) {
    TrackPath* p = tw.Path(2);
    p->flags = PATH_REVERSIBLE;
    w->configurations[1].lightBlockWidth = 24;
    w->configurations[1].lightBlockHeight = 6;
    p->lightMapCount = 2;
    p->lightMaps = new PathLightMap[2];
    p->lightMaps[0] = PathLightMap{0, 5, nullptr, nullptr};  // empty: skipped
    p->lightMaps[1] = PathLightMap{5, 1, new uint32_t[5]{0, 1, 2, 3, 4}, new Colour[5]{}};
    w->SetConfiguration(2, VARIANT_REVERSED);
    const uint32_t reversed[5] = {4, 3, 2, 1, 0};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(p->lightMaps[1].pixels[i], reversed[i]) << i;
    w->SetConfiguration(2, 0);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(p->lightMaps[1].pixels[i], uint32_t(i)) << i;
}

TEST_F(VariantsTest, ReversalRequestWithoutReversalDataIsDropped) {
    const std::vector<int32_t> normal = NodeYs(tw.Path(4));
    w->SetConfiguration(4, VARIANT_REVERSED);
    EXPECT_EQ(w->configuration, 4);
    EXPECT_EQ(w->variant, 0u);
    EXPECT_EQ(NodeYs(tw.Path(4)), normal);
}

TEST_F(VariantsTest, OpenVariantRewritesTheOpenBitsByObjectKind) {
    struct Case {
        const char* what;
        WorldObject* object;
        bool visibleInTwo;    // open "X" with configuration 2 chosen
        bool visibleInThree;  // open "X" with configuration 3 chosen
    };
    const uint32_t onlyTwo = OnlyIn(2);
    const Case cases[] = {
        {"speed zone", Add(WOT_SPEED_ZONE, 0, onlyTwo), true, false},
        {"start grid", Add(WOT_CURVE, 0, onlyTwo), true, false},
        {"layout flag bit 5", AddLayout(1u << 5, false, onlyTwo), true, false},
        {"layout flag bit 6", AddLayout(1u << 6, false, onlyTwo), true, false},
        {"layout keep", AddLayout(0, true, onlyTwo), true, false},
        {"mode 3", Add(WOT_MODEL, WOF_OPEN_AS_CURRENT, onlyTwo), true, false},
        {"plain layout", AddLayout(0, false, onlyTwo), false, false},
        {"mode 0 missing somewhere", Add(WOT_MODEL, WOF_OPEN_BY_MASK, onlyTwo), false, false},
        {"mode 0 everywhere", Add(WOT_MODEL, WOF_OPEN_BY_MASK, 0xFFFFFFFFu), true, true},
        {"mode 1", Add(WOT_MODEL, WOF_OPEN_NEVER, 0xFFFFFFFFu), false, false},
        {"mode 2", Add(WOT_MODEL, WOF_OPEN_ALWAYS, onlyTwo), true, true},
    };

    w->SetConfiguration(2, VARIANT_OPEN);
    EXPECT_EQ(w->variant, VARIANT_OPEN);
    EXPECT_EQ(w->ConfigMask(), 1u);
    EXPECT_EQ(w->currentPath, nullptr);
    for (const Case& c : cases) EXPECT_EQ((c.object->configMask & 1u) != 0, c.visibleInTwo) << c.what;

    w->SetConfiguration(3, VARIANT_OPEN);
    for (const Case& c : cases) EXPECT_EQ((c.object->configMask & 1u) != 0, c.visibleInThree) << c.what;

    // Closing the open variant gives every object its open bits back.
    w->SetConfiguration(3, 0);
    EXPECT_EQ(w->variant, 0u);
    EXPECT_EQ(w->currentPath, tw.Path(3));
    for (const Case& c : cases) {
        EXPECT_EQ(c.object->configMask & CONFIG_MASK_OPEN_BITS, CONFIG_MASK_OPEN_BITS) << c.what;
    }
}

TEST_F(VariantsTest, OpenVariantYTakesTheReversedBit) {
    tw.Path(2)->flags = PATH_REVERSIBLE;
    MaskObject* reversedOnly = Add(WOT_SPEED_ZONE, 0, (1u << 18) | CONFIG_MASK_OPEN_BITS);
    w->SetConfiguration(2, VARIANT_OPEN | VARIANT_REVERSED);
    EXPECT_EQ(w->variant, 3u);
    EXPECT_EQ(w->ConfigMask(), 1u << 16);
    EXPECT_EQ(reversedOnly->configMask & CONFIG_MASK_OPEN_BITS, 1u << 16);
}

TEST_F(VariantsTest, OpeningVariantIsAppliedOnce) {
    tw.Path(2)->flags = PATH_REVERSIBLE;
    const std::vector<int32_t> normal = NodeYs(tw.Path(2));
    w->configuration = 2;
    w->variant = VARIANT_REVERSED;
    w->ApplyOpeningVariant();
    EXPECT_EQ(w->variant, VARIANT_REVERSED);
    EXPECT_EQ(NodeYs(tw.Path(2)), std::vector<int32_t>(normal.rbegin(), normal.rend()));

    // Without reversal data the request is dropped.
    w->configuration = 4;
    w->variant = VARIANT_REVERSED;
    w->ApplyOpeningVariant();
    EXPECT_EQ(w->variant, 0u);

    // Neither requested: a closed-lap route becomes the lap path.
    tw.Path(5)->flags = PATH_ROUTE | PATH_CLOSED_LAP;
    w->configuration = 5;
    w->lapPath = nullptr;
    w->ApplyOpeningVariant();
    EXPECT_EQ(w->lapPath, tw.Path(5));
}

TEST_F(VariantsTest, NamesSuffixesAndLookups) {
    const struct {
        uint32_t variant;
        const char* suffix;
    } suffixes[] = {{0, ""}, {1, "reversed"}, {2, "X"}, {3, "Y"}};
    for (const auto& s : suffixes) {
        w->variant = s.variant;
        EXPECT_STREQ(w->GetVariantSuffix(), s.suffix) << s.variant;
    }
    w->variant = 0;

    // The track table's names first, within the entry's count; the
    // record's own name else.
    std::strcpy(w->trackName, "Testring");
    std::strcpy(TrackTable[3].name, "Testring");
    TrackTable[3].configurationCount = 1;
    TrackTable[3].configurationNames[0] = "Grand Loop";
    w->configuration = 1;
    EXPECT_STREQ(w->GetConfigurationName(), "Grand Loop");
    w->configuration = 2;
    EXPECT_STREQ(w->GetConfigurationName(), "Cfg2");
    std::strcpy(w->trackName, "Elsewhere");
    w->configuration = 1;
    EXPECT_STREQ(w->GetConfigurationName(), "Cfg1");

    EXPECT_EQ(w->GetConfiguration().path, tw.Path(1));
    EXPECT_STREQ(w->GetConfiguration().name, "Cfg1");
    w->configuration = 0;
    const WorldConfiguration none = w->GetConfiguration();
    EXPECT_EQ(none.path, nullptr);
    EXPECT_STREQ(none.name, "");
    EXPECT_STREQ(w->GetConfigurationName(), "");

    WorldConfiguration* array = nullptr;
    EXPECT_EQ(w->FindConfigurationOfPath(tw.Path(3), &array), 2);
    EXPECT_EQ(array, w->configurations);
    TrackPath stranger;
    EXPECT_EQ(w->FindConfigurationOfPath(&stranger, nullptr), 5);
}

TEST_F(VariantsTest, EnvironmentIsClampedAndRestartsTheMeshBuildOnlyOnChange) {
    // No presets: nothing.
    w->SetEnvironment(1);
    EXPECT_EQ(w->environment, 0);

    w->presetCount = 3;
    w->presets = static_cast<EnvironmentPreset*>(std::calloc(3, sizeof(EnvironmentPreset)));
    w->SetEnvironment(7);
    EXPECT_EQ(w->environment, 2);
    EXPECT_EQ(w->loadState, LOAD_IDLE);  // no graphics: no mesh build
    w->SetEnvironment(-4);
    EXPECT_EQ(w->environment, 0);

    GraphicsEnabled = 1;
    w->layoutLightMask = 5;
    w->SetEnvironment(1);
    EXPECT_EQ(w->environment, 1);
    EXPECT_EQ(w->loadState, LOAD_BUILDING_MESHES);
    EXPECT_EQ(w->meshBuildState, 1);
    EXPECT_EQ(w->layoutLightMask, 0);
    EXPECT_EQ(w->meshCount, 0);

    // The current preset again: no rebuild.
    w->loadState = LOAD_IDLE;
    w->SetEnvironment(1);
    EXPECT_EQ(w->loadState, LOAD_IDLE);
}
