// The wind, the start lights and the environment presets of the World.
#include "world/environment.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/colour.h"
#include "base/datafile.h"
#include "base/language.h"
#include "base/services.h"
#include "base/view.h"
#include "car/services.h"
#include "world/configsetup.h"
#include "world/material.h"
#include "world/meshobject.h"
#include "world/path.h"
#include "world/sceneryobjects.h"
#include "world/services.h"
#include "world/world.h"
#include "world/worldobject.h"

float SunHeadingCos = 1.0f;
float SunHeadingSin = 0.0f;
bool SunShadows = true;
TextureHandle* EnvironmentColourTexture = nullptr;

namespace {

constexpr float kPi = 3.14159265358979f;

// The wind fields of the World, by position.
enum WindField : int {
    WIND_BASE_HEADING = 0,
    WIND_HEADING = 1,
    WIND_HEADING_RATE = 2,
    WIND_BASE_STRENGTH = 3,
    WIND_SQRT_BASE = 4,
    WIND_STRENGTH = 5,
    WIND_STRENGTH_RATE = 6,
};

void UpdateWindVector(World* w) {
    const float heading = w->wind[WIND_HEADING];
    const float strength = w->wind[WIND_STRENGTH];
    w->windVector.x = -std::sin(kPi + heading) * strength;
    w->windVector.y = std::cos(kPi + heading) * strength;
    w->windVector.z = 0.0f;
}

// The run-time objects are the last runTimeObjectCount objects of the list.
int FirstRunTimeObject(const World* w) {
    int count = w->runTimeObjectCount;
    if (count < 0) count = 0;
    if (count > w->objectCount) count = w->objectCount;
    return w->objectCount - count;
}

// The light state byte of a run-time layout object of the given model, or
// none.
uint8_t* RunTimeLightState(WorldObject* object, int model) {
    LayoutObjectView view{};
    if (!object || !LayoutObjectViewOf(object, &view) || view.modelIndex != model) return nullptr;
    return LayoutObjectLightState(object);
}

const char* TimeOfDayName(int index) {
    static const LangId names[8] = {TX_3g_dt_dawn_, TX_3g_dt_sunri, TX_3g_dt_morni, TX_3g_dt_day__,
                                    TX_3g_dt_after, TX_3g_dt_sunse, TX_3g_dt_dusk_, TX_3g_dt_night};
    return index >= 0 && index < 8 ? Tx(names[index]) : "";
}

const char* WeatherName(int index) {
    static const LangId names[3] = {TX_3g_wth_clea, TX_3g_wth_clou, TX_3g_wth_over};
    return index >= 0 && index < 3 ? Tx(names[index]) : "";
}

// A colour channel times a light factor (16.16), shifted back.
int32_t LightComponent(uint8_t channel, int64_t factor) {
    return static_cast<int32_t>((static_cast<int64_t>(channel) * factor) >> 16);
}

uint8_t ClampByte(int64_t v) {
    if (v < 0) return 0;
    if (v > 255) return 255;
    return static_cast<uint8_t>(v);
}

float IntensityInRange(float v) {
    if (!(v > 0.0f)) return 0.0f;  // negative or not a number
    return v < PRESET_INTENSITY_LIMIT ? v : PRESET_INTENSITY_LIMIT;
}

float RoundToWholeDegrees(float radians) {
    if (!std::isfinite(radians)) return 0.0f;
    const double pi = 3.14159265358979323846;
    return static_cast<float>(std::nearbyint(static_cast<double>(radians) * 180.0 / pi) * pi / 180.0);
}

}  // namespace

// ---- Presets --------------------------------------------------------------------

bool EnvironmentPreset::Read(EnvironmentPreset* p, DataFile* s, int32_t version) {
    std::memset(p, 0, sizeof(*p));
    if (!s->Holds(4, 1)) return false;
    p->oldForm = static_cast<uint8_t>(s->ReadByte());
    p->timeOfDay = static_cast<uint8_t>(s->ReadByte());
    p->weather = static_cast<uint8_t>(s->ReadByte());
    p->reserved = static_cast<uint8_t>(s->ReadByte());
    const bool old = p->oldForm != 0;
    if (!s->Holds(1, (old ? PRESET_OLD_STORED_BYTES : PRESET_STORED_BYTES) - 4)) return false;
    if (old) s->Skip(12);
    // All 16 bytes are the name: a name of 16 characters has no end byte.
    s->ReadBlock(p->environmentTexture, sizeof(p->environmentTexture));
    if (old) s->Skip(16);
    ReadColour(*s, p->ambientColour);
    s->ReadInt();
    ReadColour(*s, p->sunColour);
    p->sunIntensity = IntensityInRange(s->ReadFloat());
    p->ambientIntensity = IntensityInRange(s->ReadFloat());
    s->ReadInt();
    p->sunHeading = RoundToWholeDegrees(s->ReadFloat());
    p->sunElevation = RoundToWholeDegrees(s->ReadFloat());
    s->ReadInt();
    p->fogDistance = s->ReadFloat();
    s->ReadInt();
    ReadColour(*s, p->fogColour);
    (void)version;
    return true;
}

const EnvironmentPreset* CurrentEnvironmentPreset(const World* world) {
    if (!world || !world->presets || world->presetCount <= 0) return nullptr;
    if (world->environment < 0 || world->environment >= world->presetCount) return nullptr;
    return &world->presets[world->environment];
}

int World::FormatEnvironmentName(char* out, int presetIndex) const {
    std::memset(out, 0, 32);
    if (!presets || presetIndex < 0 || presetIndex >= presetCount) return 0;
    const EnvironmentPreset& p = presets[presetIndex];
    const char* weatherName = WeatherName(p.weather);
    const char* timeName = TimeOfDayName(p.timeOfDay);
    const bool nounFirst = std::strcmp(Tx(TX_tx_noun_adj), "na") == 0;
    std::snprintf(out, 32, "%s %s", nounFirst ? timeName : weatherName, nounFirst ? weatherName : timeName);
    return 1;
}

// ---- Wind -----------------------------------------------------------------------

void RandomWind(int windSetting, float* strength, float* heading) {
    const uint16_t r = NextSharedRandom();
    float s = BASE_WIND_STRENGTH * static_cast<float>(r) / 65536.0f;
    if (windSetting == 2) {
        s += BASE_WIND_STRENGTH;
    } else if (s <= 1.0f) {
        s = 1.0f;
    }
    const uint16_t r2 = NextSharedRandom();
    *strength = s;
    *heading = static_cast<float>(static_cast<int32_t>(r2) - 32767) * kPi / 32768.0f;
}

void World::SetWind(float strength, float heading) {
    wind[WIND_BASE_STRENGTH] = strength;
    wind[WIND_STRENGTH] = strength;
    wind[WIND_STRENGTH_RATE] = 0.0f;
    wind[WIND_HEADING_RATE] = 0.0f;
    wind[WIND_BASE_HEADING] = heading;
    wind[WIND_HEADING] = heading;
    wind[WIND_SQRT_BASE] = std::sqrt(strength);
}

void World::Step() {
    // Strength: a random push on its rate, kept within a third of the base.
    const float base = wind[WIND_BASE_STRENGTH];
    uint16_t r = NextSharedRandom();
    wind[WIND_STRENGTH_RATE] += (static_cast<float>(r) / 32768.0f - 1.0f) * base * 0.05f;
    wind[WIND_STRENGTH] += wind[WIND_STRENGTH_RATE] * 0.01f;
    if (wind[WIND_STRENGTH] < 0.667f * base) {
        wind[WIND_STRENGTH] = 0.667f * base;
        wind[WIND_STRENGTH_RATE] = 0.0f;
    } else if (wind[WIND_STRENGTH] > 1.333f * base) {
        wind[WIND_STRENGTH] = 1.333f * base;
        wind[WIND_STRENGTH_RATE] = 0.0f;
    }
    // Heading: the same within 30 degrees of the base heading.
    r = NextSharedRandom();
    wind[WIND_HEADING_RATE] += (static_cast<float>(r) / 32768.0f - 1.0f) * kPi / 180.0f;
    wind[WIND_HEADING] += wind[WIND_HEADING_RATE] * 0.01f;
    const float low = wind[WIND_BASE_HEADING] - kPi / 6.0f;
    const float high = wind[WIND_BASE_HEADING] + kPi / 6.0f;
    if (wind[WIND_HEADING] < low) {
        wind[WIND_HEADING] = low;
        wind[WIND_HEADING_RATE] = 0.0f;
    } else if (wind[WIND_HEADING] > high) {
        wind[WIND_HEADING] = high;
        wind[WIND_HEADING_RATE] = 0.0f;
    }
    UpdateWindVector(this);

    // Start lights: three lights a second apart, the last held for the
    // start delay, then out.
    if (startPhase < 4 && startLightClock >= nextPhaseTime) {
        switch (startPhase) {
            case 0:
                startPhase = 1;
                SetLightBit(0);
                nextPhaseTime += 1000;
                break;
            case 1:
                startPhase = 2;
                SetLightBit(1);
                nextPhaseTime += 1000;
                break;
            case 2:
                startPhase = 3;
                SetLightBit(2);
                nextPhaseTime += startDelay + 1000;
                break;
            default: ResetStartLights(CurrentRaceSession()); break;
        }
    }
    startLightClock += 10;
}

// ---- Start lights ----------------------------------------------------------------

void World::ResetStartAndWind(RaceSession* race, bool keepLights) {
    startDelay = 0;
    startLightClock = 0;
    if (race) {
        startPhase = 0;
        // A countdown under three seconds starts the lights at once (it
        // would otherwise fall below zero and the lights would never come).
        const int64_t first = static_cast<int64_t>(RaceStartCountdownSeconds(race)) * 1000 - 3000;
        nextPhaseTime = first > 0 ? static_cast<uint32_t>(first) : 0;
        startLightBits = 0;
    } else {
        ResetStartLights(nullptr);
    }
    if (!keepLights) ClearLights();
    for (int i = 0; i < 7; i++) wind[i] = 0.0f;
    if (race && !InMultiplayer()) {
        const int setting = RaceWindSetting(race);
        if (setting != 0) {
            float strength = 0.0f, heading = 0.0f;
            RandomWind(setting, &strength, &heading);
            SetWind(strength, heading);
        }
        RandomiseStartDelay();
    }
    UpdateWindVector(this);
}

void World::RandomiseStartDelay() {
    const RaceSession* race = CurrentRaceSession();
    if (!race) return;
    if (RaceLapCount(race) == 0 || RaceSessionKind(race) == 2) return;
    if (LayoutHasStartPosition() || IsPointToPoint()) return;
    if (startLightClock >= nextPhaseTime) return;
    uint32_t delay = NextSharedRandom() % 3000u;
    const uint32_t left = nextPhaseTime - startLightClock;
    if (delay > left) delay = left;
    startDelay = delay;
    nextPhaseTime -= delay;
}

void World::ResetStartLights(RaceSession* race) {
    FalseStartNotice = 0;
    startPhase = 4;
    nextPhaseTime = 0;
    startLightBits = START_LIGHTS_OUT;
    if (race) RacePrepareCarsForStart(race);
}

void World::SetLightBit(int n) {
    if (n < 0 || n > 7) return;
    startLightBits = static_cast<uint8_t>(startLightBits | (1u << n));
}

void World::ClearLightBits() { startLightBits = 0; }

void World::OnLightsPacket(const LightsRecord* record) {
    if (!record) return;
    if (record->command == LIGHT_COMMAND_ALL_OFF) {
        ClearLights();
        return;
    }
    const uint8_t state = record->command == LIGHT_COMMAND_ON ? static_cast<uint8_t>(record->lightBits | 128)
                                                              : 0;
    if (record->modelIndex == LIGHT_MODEL_START_LIGHTS) {
        for (int i = FirstRunTimeObject(this); i < objectCount; i++) {
            uint8_t* light = RunTimeLightState(objects[i], LIGHT_MODEL_START_LIGHTS);
            if (!light) continue;
            if (record->lightId == LIGHT_ID_ALL || LayoutObjectLightId(objects[i]) == record->lightId) {
                *light = state;
            }
        }
    } else if (record->modelIndex == LIGHT_MODEL_TRACK) {
        trackLightState = state;
    }
}

void World::SetLightStates(const LightStatesRecord* record) {
    if (!record) return;
    for (int i = FirstRunTimeObject(this); i < objectCount; i++) {
        uint8_t* light = RunTimeLightState(objects[i], record->modelIndex);
        if (!light) continue;
        const int id = LayoutObjectLightId(objects[i]) & (LIGHT_STATE_IDS - 1);
        *light = record->states[id];
    }
}

void World::ClearLights() {
    trackLightState = 0;
    for (int i = FirstRunTimeObject(this); i < objectCount; i++) {
        uint8_t* light = RunTimeLightState(objects[i], LIGHT_MODEL_START_LIGHTS);
        if (light) *light = 0;
    }
}

void World::UpdateLayoutLightMask() {
    const uint32_t mask = ConfigMask();
    uint8_t bits = 0;
    for (int i = 0; i < objectCount; i++) {
        WorldObject* object = objects[i];
        LayoutObjectView view{};
        if (!object || !LayoutObjectViewOf(object, &view)) continue;
        if ((object->configMask & mask) == 0) continue;
        bits = static_cast<uint8_t>(bits | LayoutObjectLightGroups(object));
    }
    layoutLightMask = bits;
}

// ---- Lighting --------------------------------------------------------------------

void World::ApplyEnvironment() {
    LoadEnvironmentTexture();
    const EnvironmentPreset* p = CurrentEnvironmentPreset(this);
    if (!p) return;
    Camera* view = CurrentCamera;

    const int64_t sunFactor = std::llrint(static_cast<double>(p->sunIntensity) * 65536.0);
    const int64_t ambientFactor = std::llrint(static_cast<double>(p->ambientIntensity) * 65536.0);
    const uint8_t sunBytes[3] = {p->sunColour.r, p->sunColour.g, p->sunColour.b};
    const uint8_t ambientBytes[3] = {p->ambientColour.r, p->ambientColour.g, p->ambientColour.b};
    int32_t sun[3], ambient[3];
    for (int i = 0; i < 3; i++) {
        sun[i] = LightComponent(sunBytes[i], sunFactor);
        ambient[i] = LightComponent(ambientBytes[i], ambientFactor);
    }

    const float h = p->sunHeading, e = p->sunElevation;
    SunHeadingCos = std::cos(h);
    SunHeadingSin = std::sin(h);
    SunShadows = p->weather != 2;

    const float ce = std::cos(e);
    const FixVec direction{static_cast<int32_t>(std::lrint(-std::sin(h) * ce * 65536.0f)),
                           static_cast<int32_t>(std::lrint(std::cos(h) * ce * 65536.0f)),
                           static_cast<int32_t>(std::lrint(std::sin(e) * 65536.0f))};

    // The sky takes the first colour of the first material; the screen is
    // cleared to it lit by the ambient light and the sun's height.
    Colour sky{0, 0, 0, 0};
    if (materials && materialCount > 0 && materials[0].colourEntries && materials[0].colourEntryCount > 0) {
        sky = materials[0].colourEntries[0];
    }
    const uint8_t skyBytes[3] = {sky.r, sky.g, sky.b};
    uint8_t clear[3];
    for (int i = 0; i < 3; i++) {
        const int64_t c = skyBytes[i];
        const int64_t a = ambient[i], s = sun[i];
        const int64_t v = (c * (a * 255 / 200) + (direction.z * (s * c)) / 65536) / 256;
        clear[i] = ClampByte(v);
    }

    if (!view) return;
    view->sunColourRecord = p->sunColour;
    view->ambientColour = p->ambientColour;
    for (int i = 0; i < 3; i++) {
        view->sunLight[i] = sun[i];
        view->ambientLight[i] = ambient[i];
    }
    view->sunDirection = direction;
    view->skyColour = sky;
    view->clearColour = Colour{clear[0], clear[1], clear[2], sky.flags};
    Camera::ComputeLightColours(view);
}

void World::RelightObjects() {
    ResetEnvironmentMap();
    for (int i = 0; i < objectCount; i++) {
        WorldObject* object = objects[i];
        if (!object) continue;
        if (object->IsMeshObject()) {
            static_cast<MeshObject*>(object)->FreeLods();
        } else if (object->GetType() == WOT_MODEL) {
            RefreshModelObjectLighting(static_cast<ModelObject*>(object));
        }
    }
}

void World::LoadEnvironmentTexture() {
    if (!GraphicsEnabled || environmentTexture) return;
    const EnvironmentPreset* p = CurrentEnvironmentPreset(this);
    if (!p || p->environmentTexture[0] == 0) return;
    char name[sizeof(p->environmentTexture) + 1] = {};
    std::memcpy(name, p->environmentTexture, sizeof(p->environmentTexture));
    environmentTexture = RequestEnvironmentTexture(name);
}

void World::ForgetEnvironmentTexture() { environmentTexture = nullptr; }

void World::ReleaseEnvironmentTexture() {
    if (environmentTexture) ReleaseTextureRequest(environmentTexture);
    environmentTexture = nullptr;
}

void World::ReloadEnvironment() {
    ForgetEnvironmentTexture();
    LoadEnvironmentTexture();
    if (materials) TrackMaterial::LoadAllTextures(materials, materialCount);
}

void World::ResetLightMaps() {
    ReleaseEnvironmentMap();
    if (EnvironmentColourTexture) ReleaseTextureRequest(EnvironmentColourTexture);
    EnvironmentColourTexture = nullptr;
    if (!configurations) return;
    for (int i = 0; i < configurationCount; i++) {
        if (configurations[i].path) configurations[i].path->ReleaseLightMap();
    }
}

void World::ForgetLightMaps() {
    EnvironmentColourTexture = nullptr;
    if (!configurations) return;
    for (int i = 0; i < configurationCount; i++) {
        if (configurations[i].path) configurations[i].path->lightMapSet = nullptr;
    }
}

void CreateEnvironmentColourTexture() {
    if (EnvironmentColourTexture || !GraphicsEnabled) return;
    if (CurrentWorld) CurrentWorld->ApplyEnvironment();
    uint8_t rgb[3] = {0, 0, 0};
    if (CurrentCamera) {
        for (int i = 0; i < 3; i++) rgb[i] = ClampByte(CurrentCamera->sunLight[i] / 2);
    }
    static uint32_t pixels[16 * 16];
    const uint32_t argb = 0xFF000000u | static_cast<uint32_t>(rgb[0]) << 16 |
                          static_cast<uint32_t>(rgb[1]) << 8 | rgb[2];
    for (uint32_t& px : pixels) px = argb;
    EnvironmentColourTexture = CreatePixelTexture16("ENVCOLOUR~T", pixels);
}

int32_t World::GetSunElevation() {
    const World* w = CurrentWorld;
    const EnvironmentPreset* p = CurrentEnvironmentPreset(w);
    if (!p || (w->loadState >= 1 && w->loadState <= 4)) return 8192;
    return static_cast<int32_t>(std::lrint(p->sunElevation * 10430.0f) & 0xFFFF);
}
