#pragma once
// Lap data files data\raf\<name>.raf (one lap of one car, step by step) and
// car information files data\raf\<car code>_info.bin (a car's fixed
// parameters), for analysis outside the program. Both are written through
// a temporary that replaces the file only when it is complete. The records
// below are laid out byte for byte as in the files; what fills their car
// and wheel values is the car model's business.
#include <cstddef>
#include <cstdint>

#include "base/datafile.h"

constexpr const char* LAP_DATA_MAGIC = "VKRRAF";
constexpr int32_t LAP_DATA_VERSION = 246;
constexpr const char* CAR_INFO_MAGIC = "VKR_CI";
constexpr int32_t CAR_INFO_VERSION = 1;
constexpr int LAP_DATA_HEADER_BYTES = 1024;
constexpr int LAP_DATA_RECORD_BYTES = 192;
constexpr int LAP_DATA_WHEELS = 4;
constexpr int LAP_DATA_NAME_BYTES = 48;

struct LapWheelDescription {
    float position[3];  // relative to the centre of mass
    float axleValues[2];
    float radius;
    uint32_t zero0;
    uint8_t zero1;
    uint8_t wheelByte;
    uint8_t zero2[2];
    float values[4];
    uint8_t zero3[80];
};
static_assert(sizeof(LapWheelDescription) == 128);

// The header from file offset 8 (behind the magic and version).
struct LapDataHeader {
    uint8_t two;          // 2
    uint8_t msPerRecord;  // 10, or 100 in the replay-verification run mode
    uint16_t zero0;
    uint16_t headerSize;      // 1024
    uint16_t recordSize;      // 192
    uint16_t wheelBlockSize;  // 32
    uint16_t carBlockSize;    // 64
    uint32_t recordCount;     // written when the file is closed
    char trackCode[4];
    float lapLength;
    char playerName[32];  // colour codes removed
    char carName[32];
    char trackName[32];
    char configurationName[16];
    char environmentName[16];
    char version[8];
    uint8_t playerFlags;
    uint8_t wheelCount;
    uint8_t hotLapState;  // written when the file is closed
    uint8_t checkpointCount;
    uint32_t timingMs[4];  // written when the file is closed
    float mass;
    float massLessWheels;
    uint32_t setupWord15;
    uint32_t setupWord25;
    float finalDrive;
    uint8_t forwardGears;
    uint8_t zero1[3];
    float gearRatios[7];
    uint8_t zero2[272];
    LapWheelDescription wheels[LAP_DATA_WHEELS];
};
static_assert(sizeof(LapDataHeader) == LAP_DATA_HEADER_BYTES - DATAFILE_HEADER_SIZE);
static_assert(offsetof(LapDataHeader, recordCount) == 20 - 8);
static_assert(offsetof(LapDataHeader, version) == 160 - 8);
static_assert(offsetof(LapDataHeader, hotLapState) == 170 - 8);
static_assert(offsetof(LapDataHeader, timingMs) == 172 - 8);
static_assert(offsetof(LapDataHeader, gearRatios) == 212 - 8);
static_assert(offsetof(LapDataHeader, wheels) == 512 - 8);

struct LapCarBlock {
    uint32_t values[5];  // control and drivetrain values
    uint8_t gear;
    int8_t scaled[3];         // three car values x 20, within -120..120
    float speed;              // m/s
    float distance;           // in the lap
    int32_t centreOfMass[3];  // 16.16
    float engineSpeed;        // rad/s
    float pathDistance;
    int16_t axes[6];  // two orientation axes x 32767
};
static_assert(sizeof(LapCarBlock) == 64);

struct LapWheelBlock {
    float values[2];
    float carFrameVector[3];
    float value;
    float angle;
    uint8_t temperature;  // degrees Celsius
    uint8_t wear;         // fraction x 255
    uint8_t zero[2];
};
static_assert(sizeof(LapWheelBlock) == 32);

struct LapDataRecord {
    LapCarBlock car;
    LapWheelBlock wheels[LAP_DATA_WHEELS];  // zero for missing wheels
};
static_assert(sizeof(LapDataRecord) == LAP_DATA_RECORD_BYTES);

// Scalings of the step record.
int8_t LapScaledByte(float value);                    // x 20, rounded half to even, clamped to -120..120
int16_t LapAxisValue(float value);                    // x 32767, clamped to -1..1 first
uint8_t TyreTemperatureByte(float heat, float mass);  // heat / (mass x 1005) - 273.15, rounded, 0..255
uint8_t WearByte(float fraction);                     // x 255, 0..255

// The one lap data file that can be written at a time.
struct LapDataOutput {
    DataFile file;
    char name[LAP_DATA_NAME_BYTES] = {};  // name part of the next or current file
    uint32_t records = 0;
    int wheelCount = 0;

    bool IsActive() const { return file.IsOpen(); }
    // Names the next file; an empty name disarms. Result: the text to show
    // ("Already outputting lap data", "No data will be output to file" or
    // "Next lap data output to file %s.raf" filled in), written into message.
    // Result true when the name was taken (the car becomes armed).
    bool Request(const char* nextName, char* message, int messageSize);
    // Creates data\raf\<name>.raf in folder (null: the working folder) and
    // writes the header. Null on success, else the error text.
    const char* Start(const char* folder, const LapDataHeader& header);
    void WriteStep(const LapDataRecord& record);
    // Completes the header (record count, hot-lap state, timing values in
    // hundredths, stored x 10) and replaces the file. Result: saved whole.
    bool Stop(uint8_t hotLapState, const uint32_t timingHundredths[4]);
};

// A lap data file read back: the header, and whether the records are all
// there. Null on success, else the error text.
const char* ReadLapDataHeader(const char* path, LapDataHeader* header);

// ---- Car information file ----------------------------------------------------------
struct CarInfoLight {
    float position[3];
    uint32_t values[2];
};
static_assert(sizeof(CarInfoLight) == 20);

struct CarInfoHead {
    char carCode[4];
    uint8_t features;  // 1 or 3 driving aids; 4, 8, 16 further assists
    uint8_t zero0[3];
    float orientation[9];
    int32_t centreOfMass[3];  // 16.16 world
    int32_t secondPoint[3];   // 16.16 world
    float secondPointRelative[3];
    float thirdPointRelative[3];
    uint8_t zero1[28];
    CarInfoLight lights[4];
    float matrix2[9];
    uint8_t zero2[12];
    float torqueCurve[4];  // torque, rpm, torque, rpm
    float fuel;
    float mass;
    float axleBase;
    float frontWeight;
    uint8_t forwardGears;
    uint8_t driveType;
    uint16_t zero3;
    float fourWheelSplit;  // drive type 3 only
    float drivetrainValue;
    uint32_t zero4;
    float gearRatios[8];  // reverse, then 1..7
    float finalDrive;
    uint8_t zero5[12];
    float setupByte13;  // x 0.01
    uint32_t setupWord4;
    float brakeBalance;  // setup byte 14 x 0.01
    uint8_t zero6[20];
};
static_assert(sizeof(CarInfoHead) == 384 - DATAFILE_HEADER_SIZE);
static_assert(offsetof(CarInfoHead, lights) == 128 - 8);
static_assert(offsetof(CarInfoHead, torqueCurve) == 256 - 8);
static_assert(offsetof(CarInfoHead, forwardGears) == 288 - 8);
static_assert(offsetof(CarInfoHead, gearRatios) == 304 - 8);
static_assert(offsetof(CarInfoHead, setupByte13) == 352 - 8);

struct CarInfoWheel {
    uint8_t tyreType;
    uint8_t zero0[3];
    float tyre[4];
    float temperature;  // degrees Celsius
    float position[3];  // relative to the centre of mass
    float suspension[6];
    float geometry[10];  // angles and offsets, mirrored by the side value
    float spring;
    uint32_t zero1[6];
};
static_assert(sizeof(CarInfoWheel) == 128);

// Writes the file in folder (null: the working folder) as
// data\raf\<car code>_info.bin; the wheels go rear axle first, and on each
// axle side -1 before +1 (axle: 0 front, 1 rear). Null on success, else
// the error text ("Output : Could not open file").
const char* WriteCarInfoFile(const char* folder, const CarInfoHead& head, const CarInfoWheel* wheels,
                             const int* axle, const int* side, int wheelCount);
// Reads one back (wheelCount set, at most 8 wheels). Null or the error text.
const char* ReadCarInfoFile(const char* path, CarInfoHead* head, CarInfoWheel* wheels, int* wheelCount);
