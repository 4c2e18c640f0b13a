#pragma once
// The car setup: everything a driver may adjust on a car, held in one fixed
// 120-byte record that is copied byte for byte into setup files, player car
// choices, replays and packets. Also the ranges every setup keeps, the
// operations that check, clamp, compare and mirror a setup, and the setup
// file "QXSETT" with the conversion of its older layouts.
//
// The record is a 40-byte common part, then the rear axle part, then the
// front axle part (40 bytes each). Multi-byte fields are little-endian; the
// in-memory record is the stored form, so it may be copied with memcpy.
#include <bit>
#include <cstddef>
#include <cstdint>

struct DataFile;

// Flag bits of CarSetup::flags.
constexpr uint8_t SETUP_SYMMETRIC = 0x01;  // left and right values of each axle kept equal
constexpr uint8_t SETUP_TRACTION_CONTROL = 0x02;
constexpr uint8_t SETUP_ANTI_LOCK = 0x04;
constexpr uint8_t SETUP_CURRENT_LAYOUT = 0x80;  // clear: read back as an old setup and converted

// Differential types (CarSetupAxle::diffType).
constexpr uint8_t DIFF_OPEN = 0;
constexpr uint8_t DIFF_LOCKED = 1;
constexpr uint8_t DIFF_VISCOUS = 2;
constexpr uint8_t DIFF_CLUTCH_PACK = 3;
constexpr int DIFF_TYPE_COUNT = 4;
// "OPEN DIFF", "LOCKED DIFF", "VISCOUS LSD", "CLUTCH PACK LSD"; "" out of range.
const char* DiffTypeName(int type);

// Tyre types (CarSetupAxle::tyreType); the same index selects the rows of the
// tyre and grip tables. Types 6 and 7 are the rallycross tyres.
constexpr uint8_t TYRE_SLICK_R1 = 0;
constexpr uint8_t TYRE_SLICK_R2 = 1;
constexpr uint8_t TYRE_SLICK_R3 = 2;
constexpr uint8_t TYRE_SLICK_R4 = 3;
constexpr uint8_t TYRE_ROAD_SUPER = 4;
constexpr uint8_t TYRE_ROAD_NORMAL = 5;
constexpr uint8_t TYRE_HYBRID = 6;
constexpr uint8_t TYRE_KNOBBLY = 7;
// "SLICK_R1" .. "KNOBBLY"; "" out of range.
const char* TyreTypeName(int type);
// The optimum running temperature of a tyre type in degrees Celsius (the
// temperature a setup's tyre warmer defaults to); 0 out of range.
float TyreTypeOptimumTemperature(int type);

// Tyre manufacturers (CarSetup::tyreManufacturer), names shown in the garage.
constexpr int TYRE_MANUFACTURER_COUNT = 7;
const char* TyreManufacturerName(int index);  // "" out of range

// Passengers (CarSetup::passengers): four 2-bit fields, bits 0-1 the front
// seat, 2-3 rear left, 4-5 rear middle, 6-7 rear right.
constexpr int PASSENGER_NONE = 0;
constexpr int PASSENGER_MAN = 1;
constexpr int PASSENGER_WOMAN = 2;
int SetupPassenger(uint8_t passengers, int seat);  // seat 0..3
// "none", "man", "woman"; "" for any other value.
const char* PassengerName(int kind);

struct CarSetupAxle {
    float rideHeightReduction;      //  0 m, may be negative
    float springStiffness;          //  4 N/m
    float bumpDamping;              //  8 N s/m
    float reboundDamping;           // 12 N s/m (the one damping value of cars with one per axle)
    float antiRollStiffness;        // 16 N/m
    float reserved;                 // 20 always written as 0
    uint8_t toeIn;                  // 24 tenths of a degree, 9 = 0 (0..18)
    uint8_t caster;                 // 25 tenths of a degree (0..240)
    uint8_t tyreType;               // 26 0..7
    uint8_t tyreWarmerTemperature;  // 27 degrees Celsius (20..120)
    uint8_t camberLeft;             // 28 tenths of a degree, 45 = 0 (0..90)
    uint8_t camberRight;            // 29
    uint8_t reserved2;              // 30 always 0
    uint8_t diffPreload;            // 31 tens of N m (0..80)
    uint8_t diffType;               // 32 DIFF_...
    uint8_t viscousTorque;          // 33 1..20
    uint8_t lockingPower;           // 34 percent (10..80), clutch-pack differential
    uint8_t lockingCoast;           // 35 percent (10..80)
    uint16_t pressureLeft;          // 36 kPa, not clamped here
    uint16_t pressureRight;         // 38 kPa
};

constexpr int SETUP_GEAR_COUNT = 7;

struct CarSetup {
    uint8_t flags;                          //  0 SETUP_... bits
    uint8_t spare;                          //  1 carried unchanged
    uint8_t addedMassPosition;              //  2 percent towards the front (0..100)
    uint8_t tyreManufacturer;               //  3 0..6
    float maxBrakeTorque;                   //  4 per wheel, N m
    uint8_t rearWingAngle;                  //  8 degrees (0..30)
    uint8_t frontWingAngle;                 //  9 degrees (0..30)
    uint8_t addedMass;                      // 10 kg (0..200)
    uint8_t intakeRestriction;              // 11 percent (0..50)
    uint8_t maxSteeringLock;                // 12 whole degrees (9..45)
    uint8_t parallelSteer;                  // 13 percent (0..100)
    uint8_t brakeBalance;                   // 14 percent at the front (5..95)
    uint8_t engineBrakeReduction;           // 15 percent (0..100)
    uint8_t centreDiffType;                 // 16 0 open, 1 viscous
    uint8_t centreViscousTorque;            // 17 1..20
    uint8_t reserved18;                     // 18 always 0
    uint8_t frontTorqueSplit;               // 19 percent of drive to the front (5..95)
    uint16_t gearRatios[SETUP_GEAR_COUNT];  // 20 gears 1..7, see SetupRatio
    uint16_t finalDrive;                    // 34 see SetupRatio
    uint8_t passengers;                     // 36 four 2-bit seats
    uint8_t configuration;                  // 37 car configuration in use (0..16)
    uint8_t tcSlip;                         // 38 traction control slip, tenths of a percent (20..200)
    uint8_t tcMinSpeed;                     // 39 traction control minimum speed, m/s (5..20)
    CarSetupAxle rear;                      // 40
    CarSetupAxle front;                     // 80
};

static_assert(std::endian::native == std::endian::little,
              "the setup record is its stored little-endian form");
static_assert(sizeof(CarSetupAxle) == 40);
static_assert(sizeof(CarSetup) == 120);
static_assert(offsetof(CarSetup, maxBrakeTorque) == 4);
static_assert(offsetof(CarSetup, rearWingAngle) == 8);
static_assert(offsetof(CarSetup, frontTorqueSplit) == 19);
static_assert(offsetof(CarSetup, gearRatios) == 20);
static_assert(offsetof(CarSetup, finalDrive) == 34);
static_assert(offsetof(CarSetup, passengers) == 36);
static_assert(offsetof(CarSetup, tcMinSpeed) == 39);
static_assert(offsetof(CarSetup, rear) == 40);
static_assert(offsetof(CarSetup, front) == 80);
static_assert(offsetof(CarSetupAxle, reserved) == 20);
static_assert(offsetof(CarSetupAxle, toeIn) == 24);
static_assert(offsetof(CarSetupAxle, lockingCoast) == 35);
static_assert(offsetof(CarSetupAxle, pressureLeft) == 36);
static_assert(offsetof(CarSetupAxle, pressureRight) == 38);

// A setup with its name, as the car data stores its default setups: a
// 16-byte zero-terminated name, then the setup.
constexpr int SETUP_NAME_LEN = 16;
struct NamedCarSetup {
    char name[SETUP_NAME_LEN];
    CarSetup setup;
};
static_assert(sizeof(NamedCarSetup) == 136);
static_assert(offsetof(NamedCarSetup, setup) == 16);

// The ratio a gear or final drive word stands for: 0.5 + value x 7 / 65534
// (0 gives 0.5, 65534 gives 7.5).
float SetupRatio(uint16_t value);

// 1 when a field of the common part lies outside its range (bytes 2, 3,
// 8..19, 37, 38, 39), else 0. The flags, the spare byte, the brake torque,
// the gear words, the passengers and both axle parts are not checked.
int ValidateSetup(const CarSetup& setup);
// Forces every field into its range (never refuses); NaN and infinite
// floats become 0, negative ones 0 except the ride height reduction. The
// pressures and the passengers are left alone. Then mirrors the sides when
// the setup is symmetric.
void ClampSetup(CarSetup& setup);
// For both axles: camber left to camber right, pressure left to pressure right.
void MirrorSetupSides(CarSetup& setup);
// 1 when any of the 120 bytes differ, else 0.
int SetupsDiffer(const CarSetup& a, const CarSetup& b);
// The number of axles (0..2) on rallycross tyres (tyre types 6 and 7).
int CountSpecialTyreAxles(const CarSetup& setup);

float FiniteOrZero(float value);
float FiniteNonNegativeOrZero(float value);

// Setup files: magic "QXSETT", version 251 written; versions 248..251 read.
constexpr const char* SETUP_FILE_MAGIC = "QXSETT";
constexpr int32_t SETUP_FILE_VERSION = 251;
constexpr int32_t SETUP_FILE_OLDEST_VERSION = 248;
constexpr int SETUP_BODY_SIZE = 124;  // the body of the current layout
// The garage's setup files: car code, then setup name.
constexpr const char* SETUP_FILE_NAME_FORMAT = "data\\setups\\%s_%s.set";
// Formats the garage's file name of a setup into out (cut to outSize - 1
// characters). Result: false when the name did not fit.
bool FormatSetupFileName(char* out, size_t outSize, const char* carCode, const char* setupName);

// Writes the setup file (through a temporary that replaces the old file only
// when every byte was written). 1 when the file was written, else 0.
int SaveSetupFile(const CarSetup& setup, const char* fileName);
// Reads a setup file of any known version into setup, converted and
// clamped. 1 on success. On failure (missing, foreign, newer, older than
// 248, cut short, of an unknown inner layout) the user is told why, the
// result is 0 and setup is left exactly as it was.
int LoadSetupFile(CarSetup& setup, const char* fileName);

// Writes the 124-byte body of the current layout.
void WriteSetupBody(const CarSetup& setup, DataFile& file);
// Reads a body of the layout that the file version and the inner layout byte
// select, converts and clamps it. Fields an older layout does not carry keep
// the destination's values. 1 on success; 0 (destination unchanged, nothing
// shown) when the inner layout byte is above 2 or the stream does not hold
// the whole body.
int ReadSetupBody(CarSetup& setup, DataFile& file, int32_t version);
// Reads a 16-byte name, then ReadSetupBody. On failure (result 0) the record
// is left unchanged.
int ReadSetup(NamedCarSetup& named, DataFile& file, int32_t version);
