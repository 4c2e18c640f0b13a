#include "car/carsetup.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "base/datafile.h"
#include "base/language.h"
#include "base/services.h"
#include "car/axle.h"
#include "car/vehicleclass.h"

static_assert(TYRE_TYPE_COUNT == 8);

namespace {

constexpr double kPi = 3.14159265358979323846;

const char* const kDiffTypeNames[DIFF_TYPE_COUNT] = {"OPEN DIFF", "LOCKED DIFF", "VISCOUS LSD",
                                                     "CLUTCH PACK LSD"};

// The other columns of a tyre type (its optimum temperature among them) are
// the tyre type table's.
const char* const kTyreTypeNames[TYRE_TYPE_COUNT] = {
    "SLICK_R1", "SLICK_R2", "SLICK_R3", "SLICK_R4", "ROAD_SUPER", "ROAD_NORMAL", "HYBRID", "KNOBBLY",
};

// Content names of the tyre makers; any seven serve.
const char* const kTyreManufacturers[TYRE_MANUFACTURER_COUNT] = {
    "Ardent", "Brisa", "Corvan", "Duralt", "Estrel", "Ferrow", "Galland",
};

const char* const kPassengerNames[3] = {"none", "man", "woman"};

void ClampByte(uint8_t& v, uint8_t lo, uint8_t hi) {
    if (v < lo) v = lo;
    if (v > hi) v = hi;
}

bool Outside(uint8_t v, uint8_t lo, uint8_t hi) { return v < lo || v > hi; }

// Nearest integer (ties to even) kept within lo..hi; a value that is not a
// number gives lo, so no conversion from a stored float is undefined and a
// wild value saturates instead of wrapping.
long RoundWithin(double v, long lo, long hi) {
    if (std::isnan(v)) return lo;
    double r = std::nearbyint(v);
    if (r < static_cast<double>(lo)) return lo;
    if (r > static_cast<double>(hi)) return hi;
    return static_cast<long>(r);
}

uint8_t RoundToByte(double v) { return static_cast<uint8_t>(RoundWithin(v, 0, 255)); }
uint16_t RoundToWord(double v) { return static_cast<uint16_t>(RoundWithin(v, 0, 65535)); }

uint8_t ReadU8(DataFile& file) {
    int b = file.ReadByte();
    return static_cast<uint8_t>(b < 0 ? 0 : b);
}

uint16_t ReadU16(DataFile& file) { return static_cast<uint16_t>(file.ReadShort() & 0xFFFF); }

// Bytes of a body after the inner layout byte (or of the whole body for the
// versions without one).
int32_t BodyBytesAfterLayout(int32_t version, int layout) {
    bool newVersion = version >= 250;
    int32_t n = newVersion ? 3 + 4 : 0;  // three ignored bytes, bytes 0..3
    n += 4;                              // brake torque
    n += layout < 2 ? 12 : 4;            // old brake and wing words, or bytes 8..11
    n += newVersion ? 10 : 14;           // steering, differential, torque split
    n += 2 + 12 + 4;                     // final drive, gears 1..6, bytes 36..39
    int32_t axle = 24;                   // six floats
    axle += 4;                           // toe float, or bytes 24..27
    axle += 4;                           // camber float, or bytes 28..31
    axle += 4;                           // viscous float, or bytes 32..35
    if (layout == 0) axle += 4;          // tyre type word
    axle += 4;                           // pressure float, or two words
    return n + 2 * axle;
}

enum class BodyResult { Ok, UnknownLayout, Short };

BodyResult ReadBody(CarSetup& dest, DataFile& file, int32_t version) {
    // Read into a copy: fields an old layout lacks keep the destination's
    // values, and a refused body changes nothing.
    CarSetup s = dest;
    int layout = 0;
    if (version >= 250) {
        if (!file.Holds(1, 1)) return BodyResult::Short;
        layout = ReadU8(file);
        if (layout > 2) return BodyResult::UnknownLayout;
    }
    if (!file.Holds(BodyBytesAfterLayout(version, layout), 1)) return BodyResult::Short;

    if (version >= 250) {
        file.Skip(3);
        s.flags = ReadU8(file);
        s.spare = ReadU8(file);
        s.addedMassPosition = ReadU8(file);
        s.tyreManufacturer = ReadU8(file);
    } else {
        s.flags = 0;
        s.spare = 0;
        s.addedMassPosition = 0;
        s.tyreManufacturer = 0;
    }
    bool legacy = (s.flags & SETUP_CURRENT_LAYOUT) == 0;

    s.maxBrakeTorque = file.ReadFloat();

    if (layout < 2) {
        file.ReadFloat();  // no longer used
        s.brakeBalance = static_cast<uint8_t>(ReadU16(file) / 655);
        ReadU16(file);  // no longer used
        s.rearWingAngle = static_cast<uint8_t>(ReadU16(file) / 655);
        s.frontWingAngle = static_cast<uint8_t>(ReadU16(file) / 655);
    } else {
        s.rearWingAngle = ReadU8(file);
        s.frontWingAngle = ReadU8(file);
        s.addedMass = ReadU8(file);
        s.intakeRestriction = ReadU8(file);
    }

    if (version < 250) {
        s.maxSteeringLock = RoundToByte(static_cast<double>(file.ReadFloat()) * 180.0 / kPi);
        s.parallelSteer = RoundToByte(static_cast<double>(file.ReadFloat()) * 100.0);
        s.centreViscousTorque = RoundToByte(file.ReadFloat());
        s.centreDiffType = 1;
        s.reserved18 = 0;
        s.frontTorqueSplit = RoundToByte(static_cast<double>(file.ReadShort()) * 100.0 / 65534.0);
    } else {
        s.maxSteeringLock = ReadU8(file);
        s.parallelSteer = ReadU8(file);
        uint8_t balance = ReadU8(file);
        if (layout == 2) s.brakeBalance = balance;
        s.engineBrakeReduction = ReadU8(file);
        s.centreDiffType = ReadU8(file);
        s.centreViscousTorque = ReadU8(file);
        s.reserved18 = ReadU8(file);
        s.frontTorqueSplit = ReadU8(file);
        s.gearRatios[6] = ReadU16(file);
    }

    s.finalDrive = ReadU16(file);
    for (int g = 0; g < 6; ++g) s.gearRatios[g] = ReadU16(file);
    s.passengers = ReadU8(file);
    s.configuration = ReadU8(file);
    s.tcSlip = ReadU8(file);
    s.tcMinSpeed = ReadU8(file);

    for (CarSetupAxle* a : {&s.rear, &s.front}) {
        a->rideHeightReduction = file.ReadFloat();
        a->springStiffness = file.ReadFloat();
        a->bumpDamping = file.ReadFloat();
        a->reboundDamping = file.ReadFloat();
        a->antiRollStiffness = file.ReadFloat();
        a->reserved = file.ReadFloat();

        if (layout == 0) {
            // Toe as an angle: 9 steps of 0.1 degree each side of zero.
            const double step = 0.005 * kPi;
            a->toeIn = RoundToByte((step + static_cast<double>(file.ReadFloat())) * 9.0 / step);
            a->caster = 0;
            a->tyreWarmerTemperature = 0;
        } else {
            a->toeIn = ReadU8(file);
            a->caster = ReadU8(file);
            a->tyreType = ReadU8(file);
            a->tyreWarmerTemperature = ReadU8(file);
        }
        if (layout < 2) {
            // One camber for both sides: 45 steps of 0.1 degree each side.
            const double step = 0.025 * kPi;
            uint8_t camber = RoundToByte((step + static_cast<double>(file.ReadFloat())) * 45.0 / step);
            a->camberLeft = camber;
            a->camberRight = camber;
        } else {
            a->camberLeft = ReadU8(file);
            a->camberRight = ReadU8(file);
            a->reserved2 = ReadU8(file);
            a->diffPreload = ReadU8(file);
        }
        if (version < 250) {
            a->viscousTorque = RoundToByte(file.ReadFloat());
            a->diffType = DIFF_VISCOUS;
            a->lockingPower = 25;
            a->lockingCoast = 25;
        } else {
            a->diffType = ReadU8(file);
            a->viscousTorque = ReadU8(file);
            a->lockingPower = ReadU8(file);
            a->lockingCoast = ReadU8(file);
        }
        if (layout == 0) a->tyreType = static_cast<uint8_t>(file.ReadInt() & 0xFF);
        if (a->tyreWarmerTemperature == 0 && a->tyreType < TYRE_TYPE_COUNT)
            a->tyreWarmerTemperature = RoundToByte(TyreTypeTable[a->tyreType].optimumTemperature);
        if (layout < 2) {
            uint16_t kPa = RoundToWord(static_cast<double>(file.ReadFloat()) * 0.001);
            a->pressureLeft = kPa;
            a->pressureRight = kPa;
        } else {
            a->pressureLeft = ReadU16(file);
            a->pressureRight = ReadU16(file);
        }
        if (legacy) a->diffPreload = static_cast<uint8_t>((a->lockingPower + a->lockingCoast) / 8);
    }

    if (legacy) {
        s.flags = static_cast<uint8_t>((s.flags & (SETUP_SYMMETRIC | SETUP_TRACTION_CONTROL)) |
                                       SETUP_CURRENT_LAYOUT);
        s.addedMassPosition = 50;
    }

    ClampSetup(s);
    dest = s;
    return BodyResult::Ok;
}

}  // namespace

const char* DiffTypeName(int type) { return type >= 0 && type < DIFF_TYPE_COUNT ? kDiffTypeNames[type] : ""; }

const char* TyreTypeName(int type) { return type >= 0 && type < TYRE_TYPE_COUNT ? kTyreTypeNames[type] : ""; }

float TyreTypeOptimumTemperature(int type) {
    return type >= 0 && type < TYRE_TYPE_COUNT ? TyreTypeTable[type].optimumTemperature : 0.0f;
}

const char* TyreManufacturerName(int index) {
    return index >= 0 && index < TYRE_MANUFACTURER_COUNT ? kTyreManufacturers[index] : "";
}

int SetupPassenger(uint8_t passengers, int seat) {
    if (seat < 0 || seat > 3) return PASSENGER_NONE;
    return (passengers >> (2 * seat)) & 3;
}

const char* PassengerName(int kind) { return kind >= 0 && kind <= 2 ? kPassengerNames[kind] : ""; }

float SetupRatio(uint16_t value) { return 0.5f + static_cast<float>(value) * 7.0f / 65534.0f; }

float FiniteOrZero(float value) { return std::isfinite(value) ? value : 0.0f; }

float FiniteNonNegativeOrZero(float value) { return std::isfinite(value) && value >= 0.0f ? value : 0.0f; }

int ValidateSetup(const CarSetup& s) {
    bool bad = s.addedMassPosition > 100 || s.tyreManufacturer > 6 || s.rearWingAngle > 30 ||
               s.frontWingAngle > 30 || s.addedMass > 200 || s.intakeRestriction > 50 ||
               Outside(s.maxSteeringLock, 9, 45) || s.parallelSteer > 100 || Outside(s.brakeBalance, 5, 95) ||
               s.engineBrakeReduction > 100 || s.centreDiffType > 1 ||
               Outside(s.centreViscousTorque, 1, 20) || s.reserved18 != 0 ||
               Outside(s.frontTorqueSplit, 5, 95) || s.configuration > 16 || Outside(s.tcSlip, 20, 200) ||
               Outside(s.tcMinSpeed, 5, 20);
    return bad ? 1 : 0;
}

void ClampSetup(CarSetup& s) {
    ClampByte(s.addedMassPosition, 0, 100);
    ClampByte(s.tyreManufacturer, 0, 6);
    s.maxBrakeTorque = FiniteNonNegativeOrZero(s.maxBrakeTorque);
    ClampByte(s.rearWingAngle, 0, 30);
    ClampByte(s.frontWingAngle, 0, 30);
    ClampByte(s.addedMass, 0, 200);
    ClampByte(s.intakeRestriction, 0, 50);
    ClampByte(s.maxSteeringLock, 9, 45);
    ClampByte(s.parallelSteer, 0, 100);
    ClampByte(s.brakeBalance, 5, 95);
    ClampByte(s.engineBrakeReduction, 0, 100);
    ClampByte(s.centreDiffType, 0, 1);
    ClampByte(s.centreViscousTorque, 1, 20);
    s.reserved18 = 0;
    ClampByte(s.frontTorqueSplit, 5, 95);
    if (s.finalDrive == 65535) s.finalDrive = 65534;
    for (uint16_t& g : s.gearRatios)
        if (g == 65535) g = 65534;
    if (s.configuration > 16) s.configuration = 0;
    ClampByte(s.tcSlip, 20, 200);
    ClampByte(s.tcMinSpeed, 5, 20);

    for (CarSetupAxle* a : {&s.rear, &s.front}) {
        a->rideHeightReduction = FiniteOrZero(a->rideHeightReduction);
        a->springStiffness = FiniteNonNegativeOrZero(a->springStiffness);
        a->bumpDamping = FiniteNonNegativeOrZero(a->bumpDamping);
        a->reboundDamping = FiniteNonNegativeOrZero(a->reboundDamping);
        a->antiRollStiffness = FiniteNonNegativeOrZero(a->antiRollStiffness);
        a->reserved = FiniteNonNegativeOrZero(a->reserved);
        ClampByte(a->toeIn, 0, 18);
        ClampByte(a->caster, 0, 240);
        ClampByte(a->tyreType, 0, 7);
        ClampByte(a->tyreWarmerTemperature, 20, 120);
        ClampByte(a->camberLeft, 0, 90);
        ClampByte(a->camberRight, 0, 90);
        a->reserved2 = 0;
        ClampByte(a->diffPreload, 0, 80);
        ClampByte(a->diffType, 0, 3);
        ClampByte(a->viscousTorque, 1, 20);
        ClampByte(a->lockingPower, 10, 80);
        ClampByte(a->lockingCoast, 10, 80);
    }

    if (s.flags & SETUP_SYMMETRIC) MirrorSetupSides(s);
}

void MirrorSetupSides(CarSetup& s) {
    for (CarSetupAxle* a : {&s.rear, &s.front}) {
        a->camberRight = a->camberLeft;
        a->pressureRight = a->pressureLeft;
    }
}

int SetupsDiffer(const CarSetup& a, const CarSetup& b) {
    return std::memcmp(&a, &b, sizeof(CarSetup)) != 0 ? 1 : 0;
}

int CountSpecialTyreAxles(const CarSetup& s) {
    int n = 0;
    for (const CarSetupAxle* a : {&s.rear, &s.front})
        if (a->tyreType == TYRE_HYBRID || a->tyreType == TYRE_KNOBBLY) ++n;
    return n;
}

bool FormatSetupFileName(char* out, size_t outSize, const char* carCode, const char* setupName) {
    if (!out || outSize == 0) return false;
    int n = std::snprintf(out, outSize, SETUP_FILE_NAME_FORMAT, carCode ? carCode : "",
                          setupName ? setupName : "");
    return n >= 0 && static_cast<size_t>(n) < outSize;
}

void WriteSetupBody(const CarSetup& s, DataFile& file) {
    file.WriteByte(2);  // inner layout
    file.WriteByte(0);
    file.WriteByte(0);
    file.WriteByte(0);
    file.WriteByte(s.flags);
    file.WriteByte(s.spare);
    file.WriteByte(s.addedMassPosition);
    file.WriteByte(s.tyreManufacturer);
    file.WriteFloat(s.maxBrakeTorque);
    file.WriteBlock(reinterpret_cast<const uint8_t*>(&s) + 8, 12);  // bytes 8..19
    file.WriteShort(s.gearRatios[6]);
    file.WriteShort(s.finalDrive);
    for (int g = 0; g < 6; ++g) file.WriteShort(s.gearRatios[g]);
    file.WriteByte(s.passengers);
    file.WriteByte(s.configuration);
    file.WriteByte(s.tcSlip);
    file.WriteByte(s.tcMinSpeed);
    for (const CarSetupAxle* a : {&s.rear, &s.front}) {
        file.WriteFloat(a->rideHeightReduction);
        file.WriteFloat(a->springStiffness);
        file.WriteFloat(a->bumpDamping);
        file.WriteFloat(a->reboundDamping);
        file.WriteFloat(a->antiRollStiffness);
        file.WriteInt(0);                                               // the reserved float
        file.WriteBlock(reinterpret_cast<const uint8_t*>(a) + 24, 12);  // axle bytes 24..35
        file.WriteShort(a->pressureLeft);
        file.WriteShort(a->pressureRight);
    }
}

int ReadSetupBody(CarSetup& setup, DataFile& file, int32_t version) {
    return ReadBody(setup, file, version) == BodyResult::Ok ? 1 : 0;
}

int ReadSetup(NamedCarSetup& named, DataFile& file, int32_t version) {
    NamedCarSetup read = named;
    if (!file.ReadBlock(read.name, SETUP_NAME_LEN)) return 0;
    read.name[SETUP_NAME_LEN - 1] = 0;
    if (!ReadSetupBody(read.setup, file, version)) return 0;
    named = read;
    return 1;
}

int SaveSetupFile(const CarSetup& setup, const char* fileName) {
    DataFile file;
    if (!file.CreateWriteSafe(nullptr, fileName, SETUP_FILE_MAGIC, SETUP_FILE_VERSION)) return 0;
    WriteSetupBody(setup, file);
    return file.Close() ? 1 : 0;
}

int LoadSetupFile(CarSetup& setup, const char* fileName) {
    const char* name = fileName ? fileName : "";
    DataFile file;
    int32_t version = 0;
    // The stream's own refusals (missing, foreign, newer) are told here, as
    // no screen is at hand to show them over.
    const char* error = file.OpenCheckHeader(name, SETUP_FILE_MAGIC, &version, SETUP_FILE_VERSION);
    if (error) {
        ShowMessage2(nullptr, error, name);
        return 0;
    }
    if (version < SETUP_FILE_OLDEST_VERSION) {
        MsgErrorWithText(name);
        file.Close();
        return 0;
    }
    BodyResult result = ReadBody(setup, file, version);
    file.Close();
    switch (result) {
        case BodyResult::Ok: return 1;
        case BodyResult::Short: ShowMessage2(nullptr, Tx(TX_3g_filetoos), name); return 0;
        case BodyResult::UnknownLayout:
            // A layout newer than this program: refused without a message.
            return 0;
    }
    return 0;
}
