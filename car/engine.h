#pragma once
// The engine of a car as a torque source, its clutch, and the engine record
// with its file form.
//
// Every car embeds one CarEngine: parameters (read from car data and engine
// files), values derived from them by CarEngine::Setup, the running state,
// the damage, and the description of the engine's sound. Engine speeds are
// rad/s, torques N m, powers W, angles rad.
//
// How the car step drives the engine: once per 10 ms step it writes
// engagement, throttle and clutchPedal and presets its limiter value to 1.0;
// then in each of its 20 sub-steps of 0.5 ms it calls UpdateClutch and Step
// with the sub-step's dt. In its coarse mode (one 10 ms step) it calls
// UpdateClutch and then StepLocked when a gear is engaged and the clutch
// pedal is below 0.5, otherwise Step followed by clutchAngle = crankAngle.
// Step's net torque acts on the car body about the crankshaft's axis; its
// power output feeds the fuel use. The engine reads nothing of the car
// itself: the car hands in these inputs and the vehicle class number.
//
// The record is plain data and may be copied, but it owns the samples of its
// eight sound waves: exactly one copy may keep them, and CarEngine::Release
// frees them when the car goes.
//
// The engine record, as written (inner version 14), little-endian:
//   0  u32  flags AND 15 (bits 2 and 3 always set in what is written)
//   4  u8   inner version 14, then three zero bytes
//   8  f32  displacement; 12 u8 cylinders; 13 u8 layout; 14 two zero bytes
//   16 f32  maximum boost, turbo lag factor, torque factor, width factor,
//           torque limit, maximum speed, peak speed factor
//   44      the sound part: eight wave blocks, then the 29 sound values
// Older records (inner versions 0..13) lack fields or hold others that are
// skipped; CarEngine::Read converts every one of them. A record without
// flags bit 3 has no version byte and is version 0.
//
// Engine files are "data\engine\<name>.eng" (a car's fallback
// "data\engine\<code>_default.eng"): the header "VKRENG" with version 251,
// then one engine record with its sound part.
#include <cstddef>
#include <cstdint>

#include "car/services.h"

struct DataFile;
struct ScreenProcess;

constexpr int ENGINE_WAVE_COUNT = 8;
constexpr int ENGINE_SOUND_NAME_SIZE = 32;
constexpr int ENGINE_FIRING_ORDER_SIZE = 12;
constexpr int ENGINE_INNER_VERSION = 14;  // the newest engine record
constexpr int32_t ENGINE_FILE_VERSION = 251;
// Litres of fuel the engine burns per joule of its work (the car step's
// fuel use, and the computer drivers' plans made from it).
constexpr float ENGINE_FUEL_PER_JOULE = 1.75f * 3.3333333e-08f;
constexpr const char* ENGINE_FILE_MAGIC = "VKRENG";

// Flags of the engine.
constexpr uint32_t ENGINE_TURBO = 1u << 0;            // turbocharged
constexpr uint32_t ENGINE_V8_SECOND_ORDER = 1u << 1;  // second firing order of a V8
constexpr uint32_t ENGINE_HAS_WIDTH_SPEED = 1u << 2;  // record holds width factor and maximum speed
constexpr uint32_t ENGINE_HAS_VERSION = 1u << 3;      // record holds its inner version byte

// Layouts.
constexpr int32_t ENGINE_INLINE = 0;
constexpr int32_t ENGINE_FLAT = 1;
constexpr int32_t ENGINE_V = 2;

// The parameters CarEngine::Init gives, which also stand in for stored
// values that are not numbers.
constexpr float ENGINE_DEFAULT_DISPLACEMENT = 2800.0f;  // cc
constexpr float ENGINE_DEFAULT_MAX_BOOST = 1.0f;
constexpr float ENGINE_DEFAULT_TORQUE_FACTOR = 1.0f;
constexpr float ENGINE_DEFAULT_WIDTH_FACTOR = 1.0f;
constexpr float ENGINE_DEFAULT_PEAK_SPEED_FACTOR = 1.0f;

// Constants of the engine model.
constexpr float ENGINE_LIMITER_START = 0.99f;  // share of the maximum speed
constexpr float ENGINE_LIMITER_SLOPE = 100.0f;
constexpr float ENGINE_TURBO_FULL_SPEED = 15708.0f;  // rad/s (150000 rpm)
constexpr float ENGINE_TURBO_DRIVE = 6.711e-7f;      // per watt
constexpr float ENGINE_TURBO_ACCELERATION = 3000.0f;
constexpr float ENGINE_WASTEGATE_START = 0.95f;  // share of the maximum boost

// The 29 sound values, in their stored order.
enum EngineSoundValue : int {
    SND_EXHAUST_PIPE_TONE,
    SND_SECOND_VALUE,
    SND_SILENCERS,
    SND_UNEVENNESS,
    SND_EXHAUST_PULSE_TONE,
    SND_OFF_POWER_TONE,
    SND_OFF_POWER_VOLUME,
    SND_IDLE_VOLUME_BOOST,
    SND_TURBO_RECORDED_RPM,
    SND_TURBO_VOLUME,
    SND_TURBO_MUFFLER,
    SND_DUMP_VALVE_VOLUME,
    SND_DUMP_VALVE_MUFFLER,
    SND_GEAR_WHINE_RECORDED_RPM,
    SND_GEAR_WHINE_VOLUME,
    SND_GEAR_WHINE_MUFFLER,
    SND_AIR_INTAKE_VOLUME,
    SND_AIR_INTAKE_MUFFLER,
    SND_GEAR_SHIFT_VOLUME,
    SND_GEAR_SHIFT_MUFFLER,
    SND_STARTER_VOLUME,
    SND_STARTER_MUFFLER,
    SND_EXHAUST_VOLUME,
    SND_COCKPIT_MUFFLING,
    SND_WIND_VOLUME,
    SND_SKID_VOLUME,
    SND_HEADER_MIX,
    SND_COLLECTOR_MIX,
    SND_TAIL_MIX,
    ENGINE_SOUND_VALUE_COUNT
};

// One sound value as the sound editor shows it: its default, the editor's
// row pattern (null for the value without a row) and range.
struct EngineSoundValueInfo {
    float defaultValue;
    const char* editorRow;
    float minimum;
    float maximum;
};
extern const EngineSoundValueInfo EngineSoundValueTable[ENGINE_SOUND_VALUE_COUNT];

// The engine's sound description (read by the car sound code).
struct CarEngineSound {
    char name[ENGINE_SOUND_NAME_SIZE];  // cleared by every read of the sound part
    float values[ENGINE_SOUND_VALUE_COUNT];
    uint8_t soundBytes[3];               // never stored in a file
    WaveBlock waves[ENGINE_WAVE_COUNT];  // waves 1 and 5 are the turbo's sounds
};

// The dial of the rev counter.
struct RevCounterScale {
    int32_t top;
    int32_t step;
    int32_t ticks;
};

struct CarEngine {
    uint32_t flags;
    int32_t spareIndex;         // -1 when constructed; not used by the engine
    float frictionCoefficient;  // k of the speed-squared friction (derived)
    float inertia;              // kg m^2 (derived)
    float idleSpeed;            // rad/s, from the vehicle class (derived)
    float displacement;         // cc
    int32_t cylinders;
    int32_t layout;        // ENGINE_INLINE, ENGINE_FLAT, ENGINE_V
    float maxBoost;        // 0..3
    float turboLagFactor;  // 0: the vehicle class's default
    float torqueFactor;
    float widthFactor;
    float torqueLimit;          // cap on boosted torque plus friction; 0 = none
    float clutchStiffness;      // N m per rad of twist (derived)
    float engagement;           // overall drive ratio of the engaged gear, 0 in neutral (input)
    int32_t clutchSlipping;     // 1 while the clutch slipped in the last update
    float clutchTorque;         // N m
    float peakTorque;           // height of the torque curve (derived)
    float maxSpeed;             // rad/s; the limiter acts just below it
    float peakSpeedFactor;      // places the torque peak
    float inertiaFactor;        // 1.0; not stored in files
    float peakTorqueSpeed;      // rad/s (derived)
    float curveWidth;           // rad/s (derived)
    float turboPowerReference;  // (derived)
    float turboInertia;         // (derived)
    float turboDrag;            // (derived)
    float maxPower;             // W, full boost, friction included (derived)
    float maxPowerSpeed;        // (derived)
    float maxTorque;            // N m, full boost, friction included (derived)
    float maxTorqueSpeed;       // (derived)
    float clutchCapacity;       // N m (derived)
    float health;               // 1.0 sound, falls towards 0 when over-revved
    float clutchHeat;           // 0 cold; reduces the clutch's grip
    float clutchPedal;          // 0 released .. 1 pressed (input)
    float clutchAngle;          // rad, clutch side of the torsion spring
    float engineSpeed;          // rad/s
    float smoothedSpeed;        // engine speed followed at a rate of 20 per second
    float throttle;             // 0..1 (input); 0.05 after a reset
    float crankAngle;           // rad, within -32 pi .. 32 pi
    int32_t running;            // 1 while the ignition is on
    int32_t reserved;
    float turboSpeed;        // rad/s; ENGINE_TURBO_FULL_SPEED is full speed
    float manifoldValue;     // (1 + boost ratio) x throttle - 1
    float smoothedManifold;  // the car step follows manifoldValue with it
    float boostRatio;
    uint8_t firingOrder[ENGINE_FIRING_ORDER_SIZE];  // counted from 1 for the listed cylinders
    CarEngineSound sound;

    // Zero-fills the record; spare index -1.
    CarEngine();

    // Defaults: flags 0, sound defaults, inertia and peak speed factors 1,
    // engagement 1, 2800 cc, 4 cylinders inline, maximum boost 1, torque and
    // width factors 1, no torque limit; then ResetState and ResetDamage.
    static void Init(CarEngine* e);
    // Stops everything that moves; throttle 0.05.
    static void ResetState(CarEngine* e);
    // Health 1, clutch cold.
    static void ResetDamage(CarEngine* e);
    // Frees the samples of the eight waves; with clear, also zeroes the blocks.
    static void FreeWaves(CarEngine* e, bool clear);
    // FreeWaves without clearing; when the car goes.
    static void Release(CarEngine* e);

    // Clamps the parameters to the vehicle class and derives every derived
    // field. Parameters that are not finite numbers take their defaults
    // first. An unknown class number changes nothing (result false).
    static bool Setup(CarEngine* e, int32_t vehicleClass);

    static float Torque(const CarEngine* e, float speed);
    static float TorqueLimited(const CarEngine* e, float speed);
    static float FrictionTorque(const CarEngine* e, float speed);  // never positive

    // Advances a free-running engine by dt; returns the net torque on the
    // crank. *power is the curve's power output; *limiter is set to the
    // limiter's factor when it acts (0 when the engine delivers nothing).
    static float Step(CarEngine* e, float dt, float* power, float* limiter);
    // Updates an engine whose speed the drivetrain dictates (dt unused).
    static void StepLocked(CarEngine* e, float dt, float* power, float* limiter);
    // Clutch torque and slip from the twist between crank and clutch angles.
    static void UpdateClutch(CarEngine* e);
    // The per-step cooling of the clutch.
    static void CoolClutch(CarEngine* e);

    // Running; raises the speed to a quarter of the idle speed when below it
    // (result 1 when it did).
    static int Start(CarEngine* e);
    static void StartAtIdle(CarEngine* e);
    static void Stop(CarEngine* e);

    static void GetRevCounterScale(const CarEngine* e, RevCounterScale* out);
    static float GetMass(const CarEngine* e);  // kg
    // The engine block's box (m); transverse swaps the first two sizes.
    static void GetBlockSize(const CarEngine* e, float size[3], bool transverse);
    // The three lines of the engine's description, each cut to size bytes.
    static void Describe(const CarEngine* e, char* line1, char* line2, char* line3, size_t size);

    // The defaults of the 29 sound values and the three sound bytes (the
    // name and the waves stay).
    static void SetSoundDefaults(CarEngine* e);

    // Reads an engine record of any inner version: the parameters into e and
    // the sound part into soundDest (which may be e). With skipSound a record
    // of inner version 8 or later ends before its sound part (car data).
    // Result 1; or 0 with a message when the record is newer than this
    // program knows, a wave block is bad or the stream ends inside the
    // record: then neither e nor soundDest is changed. Values that are not
    // finite numbers take their defaults (a maximum speed keeps the value it
    // had).
    static int Read(CarEngine* e, DataFile* file, int32_t streamVersion, CarEngine* soundDest,
                    bool skipSound);
    // Reads the sound part of that inner version into dest; fields the
    // version does not carry keep their values. Result 1, or 0 (dest
    // unchanged) when a wave block is bad or the stream ends short.
    static int ReadSound(CarEngine* dest, DataFile* file, int32_t streamVersion, int32_t innerVersion);
    // Writes the record at inner version 14; unless parametersOnly also the
    // sound part (an engine without a turbo first loses waves 1 and 5).
    static void Write(CarEngine* e, DataFile* file, bool parametersOnly);
};

// "data\engine\<name>.eng" and a car's "data\engine\<code>_default.eng"
// into out; false (out empty) when the path does not fit in size bytes.
bool EngineFilePath(char* out, size_t size, const char* name);
bool DefaultEngineFilePath(char* out, size_t size, const char* carCode);

// Reads the engine file at path into engine (parameters) and soundDest (the
// sound part). Open and header failures are shown over report (none: not
// shown); a bad record shows its own message. Result 1 on success; on
// failure 0 and nothing is changed.
int ReadEngineFile(CarEngine* engine, const char* path, ScreenProcess* report, CarEngine* soundDest);
// Writes engine with its sound part to path through a temporary file that
// replaces path only when complete; failures are shown over report (none:
// not shown) and leave the old file as it was. Result 1 when the file was
// written.
int WriteEngineFile(CarEngine* engine, const char* path, ScreenProcess* report);
