#pragma once
// The wind, the start lights and the environment presets of the World.
//
// The wind drifts around its base strength and heading once per 10 ms step;
// the start lights count down in four phases and release the cars; the
// presets are the lighting schemes of the track, of which the World's
// environment index names the current one. Their operations are World
// methods (world/world.h); this header holds the program-wide values and the
// free functions around them.
#include <cstdint>

#include "base/types.h"

struct World;
struct DataFile;
struct EnvironmentPreset;
struct TextureHandle;
struct RaceSession;
class WorldObject;
class ModelObject;

// The base wind strength of a random wind (m/s): 13.333 x 0.5.
constexpr float BASE_WIND_STRENGTH = 6.6665f;
// Light bit 3: the lights are out and the race is on.
constexpr uint8_t START_LIGHTS_OUT = 1u << 3;
// The model indices of light records: the layout's start lights and the
// track's own lights.
constexpr int LIGHT_MODEL_START_LIGHTS = 149;
constexpr int LIGHT_MODEL_TRACK = 240;
constexpr int LIGHT_ID_ALL = 255;
// Light commands of a lights record.
constexpr int LIGHT_COMMAND_ALL_OFF = 4;
constexpr int LIGHT_COMMAND_ON = 5;

// The lights game packet's record: byte 4 command, byte 5 model index,
// byte 6 light id (255 all), byte 7 light bits.
struct LightsRecord {
    uint8_t header[4];
    uint8_t command;
    uint8_t modelIndex;
    uint8_t lightId;
    uint8_t lightBits;
};
static_assert(sizeof(LightsRecord) == 8);

// The light states record of a joining guest: byte 1 the model index, from
// byte 4 one state per light id (0..63).
constexpr int LIGHT_STATE_IDS = 64;
struct LightStatesRecord {
    uint8_t header0;
    uint8_t modelIndex;
    uint8_t header2[2];
    uint8_t states[LIGHT_STATE_IDS];
};
static_assert(sizeof(LightStatesRecord) == 4 + LIGHT_STATE_IDS);

// Set by ApplyEnvironment from the current preset: the cosine and sine of
// the sun heading, and whether the sun casts shadows (weather not overcast).
extern float SunHeadingCos;
extern float SunHeadingSin;
extern bool SunShadows;

// The 16 x 16 texture of the current sun colour; none until made.
extern TextureHandle* EnvironmentColourTexture;

// A random wind for a race's wind setting (1 low, 2 strong): strength
// 6.6665 x r / 65536, plus 6.6665 when strong, otherwise at least 1.0;
// heading (r2 - 32767) x pi / 32768 from the next value.
void RandomWind(int windSetting, float* strength, float* heading);

// When none exists and graphics are enabled: the environment applied (with
// a world), then the 16 x 16 texture of the current sun colour with each
// component halved (at most 255).
void CreateEnvironmentColourTexture();

// The current preset of the world, or none (no presets, or an environment
// index outside them).
const EnvironmentPreset* CurrentEnvironmentPreset(const World* world);

// The stored form of a preset is 68 bytes, 96 in the old form.
// Sun and ambient intensities are kept within 0..PRESET_INTENSITY_LIMIT when
// read (anything not a number is 0): sixteen times a full colour channel is
// white many times over, and the lighting sums stay well inside 64 bits.
constexpr float PRESET_INTENSITY_LIMIT = 16.0f;
constexpr int PRESET_STORED_BYTES = 68;
constexpr int PRESET_OLD_STORED_BYTES = 96;

// ---- Provided by the modules of the layout objects and the model objects -------
// (Which objects are layout objects, and their model index, the
// configuration set-up's LayoutObjectViewOf tells, world/configsetup.h.)
// The light fields of a start-light layout object (model 149): its light id
// (the low 6 bits of its id byte) and its light state byte (bit 7 on, bits
// 0..6 the lights to show); none for other objects.
int LayoutObjectLightId(WorldObject* object);
uint8_t* LayoutObjectLightState(WorldObject* object);
// The light-group bits of a layout object (0 for other objects).
uint8_t LayoutObjectLightGroups(WorldObject* object);
// Refreshes a model object's lighting after the environment changed.
void RefreshModelObjectLighting(ModelObject* object);
