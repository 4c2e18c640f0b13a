// The wind, the start lights and the environment presets: wind drift and
// its bounds for a fixed random seed, the start light phases and their
// timing with the random start delay, light packets, the stored preset and
// the lighting copied into the camera.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "base/datafile.h"
#include "base/services.h"
#include "base/view.h"
#include "car/services.h"
#include "engine/texture.h"
#include "layout_fixture.h"
#include "net/sessionstatus.h"
#include "race/gameview.h"
#include "race/session.h"
#include "support/bytewriter.h"
#include "support/session_helpers.h"
#include "world/environment.h"
#include "world/light_standin.h"
#include "world/material.h"
#include "world/world.h"
#include "world/worldobject.h"

namespace {

using testutil::ByteWriter;

constexpr float kPi = 3.14159265358979f;

// The seed whose next shared value is wanted (5 x 52429 = 1 modulo 65536).
uint16_t SeedFor(uint16_t wanted) {
    return static_cast<uint16_t>((static_cast<uint32_t>(wanted) - 1u) * 52429u);
}

struct EnvironmentTest : ::testing::Test {
    void SetUp() override {
        world = std::make_unique<World>();
        CurrentWorld = world.get();
        camera = Camera{};
        CurrentCamera = &camera;
        SharedRandom = 0;
        CurrentRace = nullptr;
        RaceStartsPrepared = 0;
        ResetLocalSession();
    }
    void TearDown() override {
        if (EnvironmentColourTexture) TextureHandle::Release(EnvironmentColourTexture);
        EnvironmentColourTexture = nullptr;
        CurrentCamera = nullptr;
        world.reset();
        CurrentWorld = nullptr;
        CurrentRace = nullptr;
        LightStandIn = LightStandInState{};
    }
    // A race of laps with the countdown and no wind; the current race.
    RaceSession* Race(int countdown, int laps = 5) {
        CurrentRace = race.Reset();
        race.startSeconds = static_cast<uint8_t>(countdown);
        race.laps = static_cast<uint8_t>(laps);
        race.wind = 0;
        return &race;
    }
    void AddPreset(const EnvironmentPreset& p) {
        world->presets = static_cast<EnvironmentPreset*>(std::calloc(1, sizeof(EnvironmentPreset)));
        world->presets[0] = p;
        world->presetCount = 1;
        world->environment = 0;
    }
    // The clock (ms) at which each of the light bits 0..3 came on.
    void RunLights(uint32_t until, uint32_t at[4]) {
        for (int i = 0; i < 4; i++) at[i] = UINT32_MAX;
        while (world->startLightClock <= until) {
            const uint32_t clock = world->startLightClock;
            world->Step();
            for (int i = 0; i < 4; i++) {
                if ((world->startLightBits & (1u << i)) && at[i] == UINT32_MAX) at[i] = clock;
            }
        }
    }
    std::unique_ptr<World> world;
    Camera camera{};
    RaceSession race{};
};

TEST_F(EnvironmentTest, WindDriftsFromTheSharedRandomValue) {
    world->SetWind(4.0f, 0.5f);
    EXPECT_FLOAT_EQ(world->wind[4], 2.0f);  // square root of the base strength
    SharedRandom = 0;                       // draws 1, then 6
    world->Step();
    const double rate = (1.0 / 32768.0 - 1.0) * 4.0 * 0.05;
    const double headingRate = (6.0 / 32768.0 - 1.0) * 3.14159265358979 / 180.0;
    EXPECT_NEAR(world->wind[6], rate, 1e-6);
    EXPECT_NEAR(world->wind[5], 4.0 + rate * 0.01, 1e-6);
    EXPECT_NEAR(world->wind[2], headingRate, 1e-7);
    EXPECT_NEAR(world->wind[1], 0.5 + headingRate * 0.01, 1e-6);
    // The wind blows from its heading: (-sin(pi + h), cos(pi + h)) x strength.
    const double h = world->wind[1], s = world->wind[5];
    EXPECT_NEAR(world->windVector.x, std::sin(h) * s, 1e-5);
    EXPECT_NEAR(world->windVector.y, -std::cos(h) * s, 1e-5);
    EXPECT_EQ(world->windVector.z, 0.0f);
    EXPECT_EQ(SharedRandom, 6);

    // The same seed gives the same wind, bit for bit, after many steps.
    for (int i = 0; i < 299; i++) world->Step();
    auto again = std::make_unique<World>();
    again->SetWind(4.0f, 0.5f);
    SharedRandom = 0;
    for (int i = 0; i < 300; i++) again->Step();
    EXPECT_EQ(std::memcmp(again->wind, world->wind, sizeof world->wind), 0);
    EXPECT_EQ(std::memcmp(&again->windVector, &world->windVector, sizeof(Vec3f)), 0);
}

TEST_F(EnvironmentTest, WindStaysWithinItsBoundsAndStopsAtThem) {
    world->SetWind(4.0f, 1.0f);
    SharedRandom = 12345;
    for (int i = 0; i < 20000; i++) {
        world->Step();
        ASSERT_GE(world->wind[5], 0.667f * 4.0f);
        ASSERT_LE(world->wind[5], 1.333f * 4.0f);
        ASSERT_GE(world->wind[1], 1.0f - kPi / 6.0f);
        ASSERT_LE(world->wind[1], 1.0f + kPi / 6.0f);
    }
    // Pushed past a bound, the value stops at it and its rate becomes 0.
    for (float sign : {1.0f, -1.0f}) {
        world->SetWind(4.0f, 1.0f);
        world->wind[6] = sign * 1000.0f;
        world->wind[2] = sign * 100.0f;
        world->Step();
        EXPECT_EQ(world->wind[5], (sign > 0 ? 1.333f : 0.667f) * 4.0f);
        EXPECT_EQ(world->wind[6], 0.0f);
        EXPECT_EQ(world->wind[1], 1.0f + sign * kPi / 6.0f);
        EXPECT_EQ(world->wind[2], 0.0f);
    }
}

TEST_F(EnvironmentTest, RandomWindBySetting) {
    struct Case {
        uint16_t r;
        int setting;
        float strength;
    } cases[] = {
        {1, 1, 1.0f},  // low wind: at least 1.0
        {65531, 1, 6.6665f * 65531.0f / 65536.0f},
        {0, 2, 6.6665f},                                      // strong: 6.6665 ..
        {65531, 2, 6.6665f + 6.6665f * 65531.0f / 65536.0f},  // .. 13.333
    };
    for (const Case& c : cases) {
        SharedRandom = SeedFor(c.r);
        const uint16_t r2 = static_cast<uint16_t>(c.r * 5u + 1u);
        float strength = 0, heading = 0;
        RandomWind(c.setting, &strength, &heading);
        EXPECT_FLOAT_EQ(strength, c.strength) << c.r << " " << c.setting;
        EXPECT_FLOAT_EQ(heading, (static_cast<float>(r2) - 32767.0f) * kPi / 32768.0f);
    }
}

TEST_F(EnvironmentTest, RaceWithWindGetsARandomWindAndDelay) {
    RaceSession* race = Race(5);
    race->wind = 2;
    SharedRandom = 7;
    world->ResetStartAndWind(race, false);
    EXPECT_GE(world->wind[3], 6.6665f);
    EXPECT_EQ(world->wind[3], world->wind[5]);
    EXPECT_EQ(world->wind[0], world->wind[1]);
    EXPECT_NE(world->windVector.x, 0.0f);
    EXPECT_LT(world->startDelay, 2000u);
    EXPECT_EQ(world->nextPhaseTime, 2000u - world->startDelay);
}

TEST_F(EnvironmentTest, StartLightsComeOnASecondApartAndGoOutAtTheStart) {
    Race(5);
    SharedRandom = SeedFor(3400);  // a delay of 3400 mod 3000 = 400 ms
    FalseStartNotice = 1;
    world->ResetStartAndWind(&race, false);
    EXPECT_EQ(world->startDelay, 400u);
    EXPECT_EQ(world->nextPhaseTime, 1600u);
    EXPECT_EQ(world->startPhase, 0u);
    EXPECT_EQ(world->startLightBits, 0);
    uint32_t at[4];
    RunLights(6000, at);
    EXPECT_EQ(at[0], 1600u);
    EXPECT_EQ(at[1], 2600u);
    EXPECT_EQ(at[2], 3600u);
    EXPECT_EQ(at[3], 5000u);
    // Out: the lights show only bit 3, the cars were released once.
    EXPECT_EQ(world->startPhase, 4u);
    EXPECT_EQ(world->startLightBits, START_LIGHTS_OUT);
    EXPECT_EQ(RaceStartsPrepared, 1);
    EXPECT_EQ(FalseStartNotice, 0);
}

TEST_F(EnvironmentTest, ADelayLongerThanTheTimeLeftIsCut) {
    Race(4);                       // lights due at 1000 ms
    SharedRandom = SeedFor(2500);  // delay 2500 > 1000 left
    world->ResetStartAndWind(&race, false);
    EXPECT_EQ(world->startDelay, 1000u);
    EXPECT_EQ(world->nextPhaseTime, 0u);
    uint32_t at[4];
    RunLights(5000, at);
    EXPECT_EQ(at[0], 0u);  // the first light at once
    EXPECT_EQ(at[1], 1000u);
    EXPECT_EQ(at[2], 2000u);
    EXPECT_EQ(at[3], 4000u);  // still out at the start time
}

TEST_F(EnvironmentTest, ACountdownUnderThreeSecondsStartsTheLightsAtOnce) {
    Race(1);
    world->ResetStartAndWind(&race, false);
    EXPECT_EQ(world->nextPhaseTime, 0u);
    EXPECT_EQ(world->startDelay, 0u);  // the clock is already there: no delay
    world->Step();
    EXPECT_EQ(world->startLightBits, 1);
}

TEST_F(EnvironmentTest, NoRandomDrawsWhereTheDelayDoesNotApply) {
    struct Case {
        const char* what;
        int laps, kind;
        bool multiplayer;
        int wind;
    } cases[] = {
        {"practice without laps", 0, 0, false, 0},
        {"qualifying", 5, 2, false, 0},
        {"multiplayer: the host sets wind and delay", 5, 0, true, 1},
    };
    for (const Case& c : cases) {
        RaceSession* race = Race(5, c.laps);
        Session.raceState = c.kind == 2 ? 2 : 1;
        race->wind = static_cast<uint8_t>(c.wind);
        Session.multiplayer = c.multiplayer;
        SharedRandom = 99;
        world->wind[5] = 3.0f;
        world->ResetStartAndWind(race, false);
        EXPECT_EQ(SharedRandom, 99) << c.what;
        EXPECT_EQ(world->startDelay, 0u) << c.what;
        EXPECT_EQ(world->nextPhaseTime, 2000u) << c.what;
        EXPECT_EQ(world->wind[5], 0.0f) << c.what;
    }
}

TEST_F(EnvironmentTest, ResetWithoutARaceLeavesTheLightsOutAndNoWind) {
    world->SetWind(5.0f, 1.0f);
    world->Step();
    world->trackLightState = 131;
    world->ResetStartAndWind(nullptr, true);
    EXPECT_EQ(world->startPhase, 4u);
    EXPECT_EQ(world->startLightBits, START_LIGHTS_OUT);
    EXPECT_EQ(world->trackLightState, 131);  // kept
    for (float f : world->wind) EXPECT_EQ(f, 0.0f);
    EXPECT_EQ(world->windVector.x, 0.0f);
    EXPECT_EQ(world->windVector.y, 0.0f);
    world->ResetStartAndWind(nullptr, false);
    EXPECT_EQ(world->trackLightState, 0);
    // A race without wind keeps strength 0 while it runs.
    for (int i = 0; i < 100; i++) world->Step();
    EXPECT_EQ(world->wind[5], 0.0f);
}

TEST_F(EnvironmentTest, LightPacketsSetTheTrackLights) {
    LightsRecord on{{0, 0, 0, 0}, LIGHT_COMMAND_ON, LIGHT_MODEL_TRACK, LIGHT_ID_ALL, 3};
    world->OnLightsPacket(&on);
    EXPECT_EQ(world->trackLightState, 131);
    LightsRecord other = on;
    other.command = 6;
    world->OnLightsPacket(&other);
    EXPECT_EQ(world->trackLightState, 0);
    world->OnLightsPacket(&on);
    LightsRecord off{{0, 0, 0, 0}, LIGHT_COMMAND_ALL_OFF, 0, 0, 0};
    world->OnLightsPacket(&off);
    EXPECT_EQ(world->trackLightState, 0);
    world->SetLightBit(2);
    world->SetLightBit(0);
    EXPECT_EQ(world->startLightBits, 5);
    world->ClearLightBits();
    EXPECT_EQ(world->startLightBits, 0);
}

TEST_F(EnvironmentTest, LightPacketsReachTheRunTimeStartLights) {
    // Objects 0..3: a static start light, then run-time start lights with
    // ids 1 and 2 and a run-time object of another model with id 1.
    struct Light {
        int model;
        uint8_t idByte, groups;
        uint32_t configMask;
    } lights[4] = {{149, 1, 2, 0}, {149, 0xC1, 1, ~0u}, {149, 2, 0, ~0u}, {150, 1, 4, ~0u}};
    WorldObject* objects[4];
    for (int i = 0; i < 4; i++) {
        LayoutObjectView view{};
        view.modelIndex = lights[i].model;
        objects[i] = layoutfix::FromView(world.get(), float(i), 0, view);
        objects[i]->configMask = lights[i].configMask;
        LightStandIn.entries[i] = LightStandInEntry{objects[i], lights[i].idByte, 0, lights[i].groups};
    }
    LightStandIn.count = 4;
    world->runTimeObjectCount = 3;
    auto state = [](int i) { return LightStandIn.entries[i].state; };

    LightsRecord all{{0, 0, 0, 0}, LIGHT_COMMAND_ON, LIGHT_MODEL_START_LIGHTS, LIGHT_ID_ALL, 3};
    world->OnLightsPacket(&all);
    EXPECT_EQ(state(0), 0);  // not a run-time object
    EXPECT_EQ(state(1), 131);
    EXPECT_EQ(state(2), 131);
    EXPECT_EQ(state(3), 0);  // another model
    LightsRecord one{{0, 0, 0, 0}, LIGHT_COMMAND_ON, LIGHT_MODEL_START_LIGHTS, 2, 1};
    world->OnLightsPacket(&one);
    EXPECT_EQ(state(1), 131);
    EXPECT_EQ(state(2), 129);
    // Id 1 is the low 6 bits of the id byte 0xC1.
    one.lightId = 1;
    one.command = 6;
    world->OnLightsPacket(&one);
    EXPECT_EQ(state(1), 0);
    EXPECT_EQ(state(2), 129);

    LightStatesRecord states{};
    states.modelIndex = LIGHT_MODEL_START_LIGHTS;
    states.states[1] = 7;
    states.states[2] = 9;
    world->SetLightStates(&states);
    EXPECT_EQ(state(1), 7);
    EXPECT_EQ(state(2), 9);
    EXPECT_EQ(state(0), 0);

    world->trackLightState = 5;
    world->ClearLights();
    EXPECT_EQ(state(1), 0);
    EXPECT_EQ(state(2), 0);
    EXPECT_EQ(world->trackLightState, 0);

    // The light groups of the layout objects present in the configuration.
    world->UpdateLayoutLightMask();
    EXPECT_EQ(world->layoutLightMask, 1 | 4);
}

ByteWriter& PresetBytes(ByteWriter& w, bool old, float heading, float elevation) {
    w.U8(old ? 1 : 0).U8(5).U8(1).U8(0);
    if (old) w.Zeros(12);
    const char name[] = "ENVTEXTURE_LONG6";  // 16 characters, no terminator
    for (int i = 0; i < 16; i++) w.U8(static_cast<uint8_t>(name[i]));
    if (old) w.Zeros(16);
    w.U8(10).U8(20).U8(30).U8(40).I32(-1);  // ambient colour, reserved
    w.U8(200).U8(100).U8(50).U8(0);         // sun colour
    w.F32(1.5f).F32(0.5f).I32(-1);          // sun and ambient intensity
    w.F32(heading).F32(elevation).I32(-1);
    w.F32(800.0f).I32(-1);
    w.U8(90).U8(91).U8(92).U8(93);  // fog colour
    return w;
}

TEST_F(EnvironmentTest, PresetsReadInBothFormsWithWholeDegrees) {
    for (bool old : {false, true}) {
        ByteWriter w(251, "QXWORL");
        PresetBytes(w, old, 0.5f, 1.0f);
        EXPECT_EQ(w.size(), 8u + (old ? 96u : 68u));
        DataFile s;
        int32_t version = 0;
        ASSERT_TRUE(s.OpenMemory(w.bytes.data(), w.size(), &version));
        EnvironmentPreset p{};
        ASSERT_TRUE(EnvironmentPreset::Read(&p, &s, 251)) << old;
        EXPECT_EQ(s.BytesLeft(), 0);
        EXPECT_EQ(p.oldForm, old ? 1 : 0);
        EXPECT_EQ(p.timeOfDay, 5);
        EXPECT_EQ(p.weather, 1);
        EXPECT_EQ(std::string(p.environmentTexture, sizeof p.environmentTexture), "ENVTEXTURE_LONG6");
        EXPECT_EQ(p.ambientColour.b, 30);
        EXPECT_EQ(p.sunColour.r, 200);
        EXPECT_FLOAT_EQ(p.sunIntensity, 1.5f);
        EXPECT_FLOAT_EQ(p.ambientIntensity, 0.5f);
        EXPECT_FLOAT_EQ(p.sunHeading, 29.0f * kPi / 180.0f);    // 28.65 degrees
        EXPECT_FLOAT_EQ(p.sunElevation, 57.0f * kPi / 180.0f);  // 57.30 degrees
        EXPECT_FLOAT_EQ(p.fogDistance, 800.0f);
        EXPECT_EQ(p.fogColour.flags, 93);
        s.Close();
    }
    ByteWriter cut(251, "QXWORL");
    PresetBytes(cut, true, 0.0f, 0.0f).Cut(1);
    DataFile s;
    int32_t version = 0;
    ASSERT_TRUE(s.OpenMemory(cut.bytes.data(), cut.size(), &version));
    EnvironmentPreset p{};
    EXPECT_FALSE(EnvironmentPreset::Read(&p, &s, 251));
    s.Close();
}

TEST_F(EnvironmentTest, EnvironmentNames) {
    EnvironmentPreset p{};
    p.weather = 1;
    p.timeOfDay = 5;
    AddPreset(p);
    char text[32];
    EXPECT_EQ(world->FormatEnvironmentName(text, 0), 1);
    EXPECT_STREQ(text, "Cloudy Sunset");
    std::memset(text, 'x', sizeof text);
    EXPECT_EQ(world->FormatEnvironmentName(text, 1), 0);
    for (char c : text) EXPECT_EQ(c, 0);
    // An index that names no weather or time of day gives an empty name.
    world->presets[0].weather = 9;
    EXPECT_EQ(world->FormatEnvironmentName(text, 0), 1);
    EXPECT_STREQ(text, " Sunset");
}

EnvironmentPreset LitPreset() {
    EnvironmentPreset p{};
    p.weather = 0;
    p.sunColour = Colour{200, 100, 50, 0};
    p.sunIntensity = 1.5f;
    p.ambientColour = Colour{100, 80, 60, 0};
    p.ambientIntensity = 0.5f;
    p.sunHeading = 0.0f;
    p.sunElevation = kPi / 6.0f;
    return p;
}

TEST_F(EnvironmentTest, ApplyingAPresetLightsTheCamera) {
    AddPreset(LitPreset());
    static Colour entries[1] = {Colour{120, 160, 200, 0}};
    static TrackMaterial material{};
    material.colourEntries = entries;
    material.colourEntryCount = 1;
    world->materials = &material;
    world->materialCount = 1;
    world->ApplyEnvironment();
    world->materials = nullptr;
    world->materialCount = 0;

    EXPECT_EQ(camera.sunColourRecord.r, 200);
    EXPECT_EQ(camera.sunLight[0], 300);
    EXPECT_EQ(camera.sunLight[1], 150);
    EXPECT_EQ(camera.sunLight[2], 75);
    EXPECT_EQ(camera.ambientColour.g, 80);
    EXPECT_EQ(camera.ambientLight[0], 50);
    EXPECT_EQ(camera.ambientLight[1], 40);
    EXPECT_EQ(camera.ambientLight[2], 30);
    EXPECT_EQ(camera.sunDirection.x, 0);
    EXPECT_EQ(camera.sunDirection.y, 56756);  // cos 30 degrees
    EXPECT_EQ(camera.sunDirection.z, 32768);  // sin 30 degrees
    EXPECT_EQ(camera.skyColour.b, 200);
    // (c x (a x 255 / 200) + z x s x c / 65536) / 256 in whole numbers.
    EXPECT_EQ(camera.clearColour.r, 99);
    EXPECT_EQ(camera.clearColour.g, 78);
    EXPECT_EQ(camera.clearColour.b, 58);
    EXPECT_TRUE(SunShadows);
    EXPECT_FLOAT_EQ(SunHeadingCos, 1.0f);
    EXPECT_EQ(World::GetSunElevation(), 5461);
}

TEST_F(EnvironmentTest, ClearColourOfABrightSunIsCappedAndDarkSkyHasNone) {
    EnvironmentPreset p = LitPreset();
    p.sunColour = Colour{255, 255, 255, 0};
    p.sunIntensity = 3.0f;
    p.sunElevation = kPi / 2.0f;
    p.weather = 2;
    AddPreset(p);
    static Colour entries[1] = {Colour{255, 255, 255, 0}};
    static TrackMaterial material{};
    material.colourEntries = entries;
    material.colourEntryCount = 1;
    world->materials = &material;
    world->materialCount = 1;
    world->ApplyEnvironment();
    EXPECT_EQ(camera.clearColour.r, 255);  // 765 x 255 x 65536 needs 64 bits
    EXPECT_FALSE(SunShadows);              // overcast
    // A world without materials gives a black sky instead of reading none.
    world->materials = nullptr;
    world->materialCount = 0;
    world->ApplyEnvironment();
    EXPECT_EQ(camera.skyColour.r, 0);
    EXPECT_EQ(camera.clearColour.r, 0);
}

TEST_F(EnvironmentTest, SunElevation) {
    EXPECT_EQ(World::GetSunElevation(), 8192);  // no presets
    EnvironmentPreset p = LitPreset();
    p.sunElevation = kPi / 4.0f;
    AddPreset(p);
    EXPECT_EQ(World::GetSunElevation(), 8192);
    world->presets[0].sunElevation = 0.1f;
    EXPECT_EQ(World::GetSunElevation(), 1043);
    world->loadState = 3;
    EXPECT_EQ(World::GetSunElevation(), 8192);
    CurrentWorld = nullptr;
    EXPECT_EQ(World::GetSunElevation(), 8192);
}

TEST_F(EnvironmentTest, ColourTextureTakesHalfTheSunAndGoesWithTheLightMaps) {
    AddPreset(LitPreset());
    CreateEnvironmentColourTexture();
    ASSERT_NE(EnvironmentColourTexture, nullptr);
    const Texture* t = EnvironmentColourTexture->texture;
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->width, 16);
    ASSERT_GE(t->pixels.size(), 16u * 16u * 4u);
    uint32_t px;
    std::memcpy(&px, t->pixels.data() + 4 * 37, 4);
    EXPECT_EQ(px, 0xFF964B25u);  // 300 / 2, 150 / 2, 75 / 2
    TextureHandle* first = EnvironmentColourTexture;
    CreateEnvironmentColourTexture();  // one exists: nothing new
    EXPECT_EQ(EnvironmentColourTexture, first);
    world->ResetLightMaps();
    EXPECT_EQ(EnvironmentColourTexture, nullptr);
}

}  // namespace
