// Car creation from car data: the car data stream read into a new car in
// its order, the engine file, the shift times, the player's chosen setup
// and colour set by name; and the writer of the car data file.
#include "car/cardata.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "base/datafile.h"
#include "base/options.h"
#include "base/services.h"
#include "car/services.h"
#include "car/vehicleclass.h"

namespace {

constexpr int32_t kLightsFixedFromVersion = 252;
// Gear change times by gearbox type (s).
constexpr float kShiftTimeHPattern = 0.2f;
constexpr float kShiftTimeSequential = 0.1f;
constexpr float kShiftTimePaddle = 0.05f;
constexpr int kAxleSuspensionBlock = 24;
constexpr const char* kUsingDefaultSettings = "Using default settings";
constexpr const char* kUsingDefaultColours = "Using default colour config";
constexpr const char* kBadCarData = "Car data is damaged :";

// Reads of the stream that remember whether anything was missing or not a
// finite number.
struct Reader {
    DataFile* f;
    bool bad = false;
    int32_t Int() {
        if (!f->Holds(4, 1)) bad = true;
        return f->ReadInt();
    }
    uint8_t Byte() {
        int b = f->ReadByte();
        if (b < 0) bad = true;
        return static_cast<uint8_t>(b < 0 ? 0 : b);
    }
    float Float() {
        if (!f->Holds(4, 1)) bad = true;
        float v = f->ReadFloat();
        if (!std::isfinite(v)) {
            bad = true;
            v = 0.0f;
        }
        return v;
    }
    Vec3f Vec() {
        float x = Float(), y = Float(), z = Float();
        return Vec3f{x, y, z};
    }
    void Block(void* out, uint32_t n) {
        if (!f->ReadBlock(out, n)) bad = true;
    }
    void Skip(int32_t n) {
        if (!f->Skip(n)) bad = true;
    }
};

void Refuse(const char* why) {
    char text[128];
    std::snprintf(text, sizeof text, "%s %s", kBadCarData, why);
    Msg(text, InterfacePalette[11]);
}

void WriteZeroBytes(DataFile& f, int n) {
    for (int i = 0; i < n; ++i) f.WriteByte(0);
}

void WriteVec(DataFile& f, const Vec3f& v) {
    f.WriteFloat(v.x);
    f.WriteFloat(v.y);
    f.WriteFloat(v.z);
}

}  // namespace

void Car::SetShiftTimes() {
    float t = gearboxType == 1   ? kShiftTimeHPattern
              : gearboxType == 5 ? kShiftTimePaddle
                                 : kShiftTimeSequential;
    shiftTimes[0] = shiftTimes[1] = shiftTimes[2] = t;
}

int Car::ReadFrame(DataFile* file, int32_t version) {
    (void)version;
    Reader r{file};
    int32_t nodes = r.Int();
    if (r.bad || nodes < 0 || nodes > CAR_MAX_FRAME_NODES ||
        !file->Holds(nodes, CarPointRecord::STORED_SIZE)) {
        Refuse("frame nodes");
        return 0;
    }
    CarPointRecord* n =
        static_cast<CarPointRecord*>(std::calloc(nodes > 0 ? nodes : 1, sizeof(CarPointRecord)));
    if (!n) return 0;
    for (int i = 0; i < nodes; ++i) n[i].Read(file);
    int32_t beams = r.Int();
    if (r.bad || beams < 0 || beams > CAR_MAX_FRAME_BEAMS ||
        !file->Holds(beams, CarLinkRecord::STORED_SIZE)) {
        std::free(n);
        Refuse("frame beams");
        return 0;
    }
    CarLinkRecord* b = static_cast<CarLinkRecord*>(std::calloc(beams > 0 ? beams : 1, sizeof(CarLinkRecord)));
    if (!b) {
        std::free(n);
        return 0;
    }
    int kept = 0;
    for (int i = 0; i < beams; ++i) {
        CarLinkRecord beam{};
        beam.Read(file);
        if (beam.node[0] < 0 && beam.node[1] < 0) continue;
        bool ok = true;
        for (int16_t idx : beam.node)
            if (idx >= nodes || idx < -6) ok = false;
        if (!ok) {
            std::free(n);
            std::free(b);
            Refuse("frame beam node");
            return 0;
        }
        b[kept++] = beam;
    }
    std::free(frameNodes);
    std::free(frameBeams);
    frameNodes = n;
    frameNodeCount = nodes;
    frameBeams = b;
    frameBeamCount = kept;
    return 1;
}

int Car::LoadEngineFile() {
    // The sound part of the engine file goes into the car's engine; its
    // parameters stay those of the car data.
    // A car with a sound name reads data\engine\<name>.eng, and keeps the
    // name when that file is read; otherwise its default file.
    CarEngine scratch = engine;
    char path[64];
    char name[ENGINE_SOUND_NAME_SIZE];
    std::memcpy(name, engine.sound.name, sizeof name);
    name[sizeof name - 1] = 0;
    if (name[0] && EngineFilePath(path, sizeof path, name) && ReadEngineFile(&scratch, path, nullptr, &engine)) {
        std::memcpy(engine.sound.name, name, sizeof name);
        return 1;
    }
    if (!DefaultEngineFilePath(path, sizeof path, code)) return 0;
    int ok = ReadEngineFile(&scratch, path, nullptr, &engine);
    return ok;
}

int Car::InitFromData(DataFile* file, int32_t version, uint32_t mirror, int32_t callerA, int useSetup,
                      const CarSetup* handedSetup, int useColours, const ColourConfig* handedColours,
                      const char* plateText, int headerOnly) {
    Reader r{file};
    if (!headerOnly) {
        std::memset(plate, 0, sizeof plate);
        if (plateText) std::strncpy(plate, plateText, sizeof plate - 1);
        mirrorFlag = mirror & 1;
        callerValues[0] = callerA;
    }
    // 2-4. Flags, class, gearbox, driven axles.
    carFlags = static_cast<uint32_t>(r.Int());
    featureFlags = (carFlags & CARF_FEATURE_FLAGS) ? static_cast<uint32_t>(r.Int()) : 0;
    vehicleClass = r.Int();
    if (r.bad || !IsValidVehicleClass(vehicleClass)) {
        Refuse("vehicle class");
        return 0;
    }
    const int32_t box = r.Int();
    if (r.bad || box < 1 || box > 5) {
        Refuse("gearbox type");
        return 0;
    }
    gearboxType = static_cast<uint32_t>(box);
    drivenAxles = r.Byte();
    r.Skip(3);
    r.Int();
    if (r.bad || drivenAxles < 1 || drivenAxles > 3) {
        Refuse("driven axles");
        return 0;
    }

    // 5. The engine's parameters.
    if (!CarEngine::Read(&engine, file, version, &engine, true)) return 0;
    if (engine.turboLagFactor == 0.0f)
        engine.turboLagFactor = VehicleClassTable[vehicleClass].turboLagDefault;

    // 6. Default setups.
    const int32_t setups = r.Int();
    if (r.bad || setups < 1 || setups > CAR_MAX_DEFAULT_SETUPS) {
        Refuse("default setups");
        return 0;
    }
    NamedCarSetup* ds = static_cast<NamedCarSetup*>(std::calloc(setups, sizeof(NamedCarSetup)));
    if (!ds) return 0;
    for (int i = 0; i < setups; ++i) {
        if (!ReadSetup(ds[i], *file, version)) {
            std::free(ds);
            Refuse("default setup");
            return 0;
        }
    }
    std::free(defaultSetups);
    defaultSetups = ds;
    defaultSetupCount = setups;

    // 7. Colour sets.
    const int32_t colourCount = r.Int();
    if (r.bad || colourCount < 1 || colourCount > CAR_MAX_COLOUR_SETS) {
        Refuse("colour sets");
        return 0;
    }
    ColourConfig* cs = static_cast<ColourConfig*>(std::calloc(colourCount, sizeof(ColourConfig)));
    if (!cs) return 0;
    for (int i = 0; i < colourCount; ++i) {
        if (!cs[i].Read(*file)) {
            std::free(cs);
            Refuse("colour set");
            return 0;
        }
    }
    std::free(colourSets);
    colourSets = cs;
    colourSetCount = colourCount;

    // 8. Configurations (the car holds 16; more are refused).
    r.Int();
    const int32_t configs = r.Int();
    if (r.bad || configs < 0 || configs > CAR_MAX_CONFIGURATIONS) {
        Refuse("configurations");
        return 0;
    }
    configurationCount = configs > 0 ? configs : 1;
    for (int i = 0; i < configs; ++i) {
        r.Block(configurations[i].name, CAR_CONFIG_NAME_LEN);
        configurations[i].name[CAR_CONFIG_NAME_LEN - 1] = 0;
        configurations[i].value = r.Int();
    }

    // 9. Positions and values.
    enginePosition = r.Vec();
    seatPosition = r.Vec();
    rearSeatPosition = (carFlags & CARF_REAR_SEATS) ? r.Vec() : Vec3f{0.0f, 0.0f, 0.0f};
    tankDataPosition = r.Vec();
    componentPosition = r.Vec();
    componentMass = r.Float();
    spareWheelPosition = r.Vec();
    for (float& a : wheelAngles) a = r.Float();
    wheelbaseCorrection = (carFlags & CARF_WHEELBASE_CORRECTION) ? r.Float() : 0.0f;
    if (carFlags & CARF_TANK_CAPACITY) tankCapacity = r.Float();
    for (float& t : shiftTimes) t = r.Float();
    if (componentMass < 0.0f || tankCapacity < 0.0f) r.bad = true;

    // 10-11. Aids and lights.
    aidAvailability = static_cast<uint32_t>(r.Int());
    if (aidAvailability) {
        r.Int();
        r.Int();
    }
    for (uint8_t& b : lightOptions) b = r.Byte();
    std::memset(lightOptionData, 0, sizeof lightOptionData);
    if (lightOptions[1] > CAR_LIGHT_OPTION_DATA) {
        Refuse("light options");
        return 0;
    }
    r.Block(lightOptionData, lightOptions[1]);
    r.Int();
    r.Int();

    // 12-13.
    if (std::fabs(seatPosition.x) < 0.2f || (carFlags & CARF_NO_MIRROR)) mirrorFlag = 0;
    r.Block(shortName, 4);
    shortName[3] = 0;
    r.Block(wingRanges, 8);
    if (r.bad) {
        Refuse("car values");
        return 0;
    }
    if (headerOnly) return 1;

    // 15-17. Engine sound, gears, model name, shift times.
    LoadEngineFile();
    const int32_t gears = r.Int();
    const float reverse = r.Float();
    if (r.bad || gears < 3 || gears > CAR_GEARS) {
        Refuse("gear count");
        return 0;
    }
    gearCount = static_cast<uint32_t>(gears);
    gearRatios[0] = reverse;
    r.Block(modelName, 8);
    modelName[7] = 0;
    SetShiftTimes();

    // 18. Light colours; older data gets the corrected colours.
    for (Colour& c : lightColours) ReadColour(*file, c);
    if (version < kLightsFixedFromVersion && !(featureFlags & FEATURE_LIGHTS_CORRECTED)) {
        featureFlags |= FEATURE_LIGHTS_CORRECTED;
        for (int g = 0; g < CAR_LIGHT_GROUPS; ++g) {
            Colour& c = lightColours[g];
            c.flags = 0;
            if (g == 1 || g == 5 || g == 6) continue;
            int top = c.r > c.g ? c.r : c.g;
            if (c.b > top) top = c.b;
            if (top > 180) {
                c.r = static_cast<uint8_t>(c.r * 180 / top);
                c.g = static_cast<uint8_t>(c.g * 180 / top);
                c.b = static_cast<uint8_t>(c.b * 180 / top);
            }
        }
        const Colour& brake = lightColours[0];
        lightColours[2] = Colour{static_cast<uint8_t>(brake.r * 2 / 3), static_cast<uint8_t>(brake.g * 2 / 3),
                                 static_cast<uint8_t>(brake.b * 2 / 3), 0};
        lightColours[5] = Colour{240, 40, 20, 0};
    }

    // 19-21. Setup and colour set in use. A setup handed over to be matched
    // (a replay's or a peer's) is the built-in setup it equals, else the
    // player's own.
    if (useSetup == CAR_SETUP_MATCH_HANDED) {
        useSetup = -1;
        for (int i = 0; handedSetup && i < defaultSetupCount; ++i)
            if (std::memcmp(&defaultSetups[i].setup, handedSetup, sizeof *handedSetup) == 0) {
                useSetup = i;
                break;
            }
    }
    if (useSetup == -1 && handedSetup) {
        ownSetup = *handedSetup;
        setup = &ownSetup;
        setupIndex = -1;
    } else if (useSetup >= 0 && useSetup < defaultSetupCount) {
        setupIndex = useSetup;
    } else {
        setupIndex = 0;
        MsgWarnBeep(kUsingDefaultSettings);
    }
    if (setupIndex >= 0) {
        ownSetup = defaultSetups[setupIndex].setup;
        setup = &ownSetup;
    }
    if (useColours == -1 && handedColours) {
        ownColours = *handedColours;
        colourIndex = -1;
    } else if (useColours >= 0 && useColours < colourSetCount) {
        colourIndex = useColours;
        ownColours = colourSets[useColours];
    } else {
        colourIndex = 0;
        ownColours = colourSets[0];
        MsgWarnBeep(kUsingDefaultColours);
    }
    colours = &ownColours;

    // 22-23. Model code and frame.
    r.Block(modelCode, 4);
    modelCode[3] = 0;
    if (r.bad) {
        Refuse("model code");
        return 0;
    }
    if (!ReadFrame(file, version)) return 0;

    // 24. Wheels.
    const int32_t count = r.Int();
    if (r.bad || count < 1 || count > CAR_MAX_WHEELS || !file->Holds(count, 12)) {
        Refuse("wheels");
        return 0;
    }
    CarWheel* w = static_cast<CarWheel*>(std::calloc(count, sizeof(CarWheel)));
    if (!w) return 0;
    std::free(wheels);
    wheels = w;
    wheelCount = count;
    for (int i = 0; i < count; ++i) {
        CarWheel::ReadPosition(&wheels[i], file);
        wheels[i].basePosition = wheels[i].nominalPosition;
        wheels[i].skidStrip = -2;
    }

    // 25. The body model gives the contact points.
    if (!LoadModel()) return 0;

    // 26. Axles and their suspension.
    for (int a = 0; a < 2; ++a) {
        if (!axles[a].Read(file, version) || !file->Holds(1, kAxleSuspensionBlock)) {
            Refuse("axle");
            return 0;
        }
        axleSuspension[a] = r.Byte();
        r.Skip(3);
        axleTravel[a] = r.Float();
        axleCaster[a] = r.Float();
        axleInclination[a] = r.Float();
        axleHubOffset[a] = r.Float();
        axles[a].rimMass = r.Float();
        if (r.bad || axleSuspension[a] > 5 || axleTravel[a] < 0.0f || axles[a].rimMass < 0.0f) {
            Refuse("axle suspension");
            return 0;
        }
    }

    // 27. Wheel model options and the wheel object.
    for (uint8_t& b : wheelModelOptions) b = r.Byte();
    if (!wheelObject) wheelObject = CarObjectNew();
    if (r.bad || !wheelObject || !CarObjectRead(wheelObject, file, version)) {
        Refuse("wheel object");
        return 0;
    }

    // 29-30. Point list and aerodynamic elements.
    if (!pointList.Load(file, version)) {
        Refuse("point list");
        return 0;
    }
    for (CarAeroElement& e : aero) {
        e.baseLift = r.Float();
        e.baseDrag = r.Float();
        e.sideDrag = r.Float();
    }
    const int32_t special = r.Int();
    if (r.bad || special < 0 || special > CAR_MAX_SPECIAL_POINTS || !file->Holds(special, 16)) {
        Refuse("marked points");
        return 0;
    }
    specialPointCount = special;
    for (int i = 0; i < special; ++i) {
        specialPoints[i].kind = r.Byte();
        r.Skip(3);
        specialPoints[i].position = r.Vec();
    }
    if (r.bad || file->BytesLeft() != 0) {
        Refuse("trailing bytes");
        return 0;
    }

    // 31-32. The setup, then the car at rest at the origin.
    ApplySetup(0);
    fuel = tankCapacity;
    UpdateMassWithFuel();
    ResetRaceState();
    referencePosition = FixVec{0, 0, 0};
    PlaceOnTrack(0.0f, 0, 1);
    return 1;
}

bool CarDataPath(char* out, size_t size, const char* carCode) {
    int n = std::snprintf(out, size, "data\\veh\\%s.veh", carCode ? carCode : "");
    return n > 0 && static_cast<size_t>(n) < size;
}

Car* CreateCarFromFile(const char* carCode, const CarSetup* setup) {
    char path[64];
    if (!carCode || !CarDataPath(path, sizeof path, carCode)) return nullptr;
    DataFile file;
    int32_t version = 0;
    if (const char* error = file.OpenCheckHeader(path, CAR_DATA_MAGIC, &version, CAR_DATA_VERSION)) {
        ShowMessage2(nullptr, error, path);
        return nullptr;
    }
    if (version < CAR_DATA_OLDEST_VERSION) {
        MsgErrorWithText(path);
        file.Close();
        return nullptr;
    }
    Car* car = new (std::nothrow) Car;
    if (!car) {
        file.Close();
        return nullptr;
    }
    std::strncpy(car->code, carCode, sizeof car->code - 1);
    CarSetup chosen{};
    int setupChoice = Options.setupIndex;
    if (setup) {
        chosen = *setup;
        setupChoice = CAR_SETUP_MATCH_HANDED;
    } else if (setupChoice == -1 && LoadDefaultSetup(&chosen, carCode) != 0) {
        setupChoice = 0;
    }
    ColourConfig colour{};
    int colourChoice = Options.coloursIndex;
    if (colourChoice == -1 && LoadDefaultColours(&colour, carCode) != 0) colourChoice = 0;
    int ok = car->InitFromData(&file, version, 0, 0, setupChoice, &chosen, colourChoice, &colour, "", 0);
    file.Close();
    if (!ok) {
        delete car;
        return nullptr;
    }
    return car;
}

int LoadDefaultSetup(CarSetup* setup, const char* carCode) {
    if (Options.setupIndex != -1) {
        std::memset(setup, 0, sizeof *setup);
        Options.setupName[0] = 0;
        return 0;
    }
    if (!carCode || !carCode[0]) {
        Options.setupIndex = 0;
        Options.setupName[0] = 0;
        std::memset(setup, 0, sizeof *setup);
        return 0;
    }
    char name[96];
    if (FormatSetupFileName(name, sizeof name, carCode, Options.setupName) && LoadSetupFile(*setup, name))
        return 0;
    Options.setupIndex = 0;
    Options.setupName[0] = 0;
    std::memset(setup, 0, sizeof *setup);
    return 1;
}

int LoadDefaultColours(ColourConfig* colours, const char* carCode) {
    if (Options.coloursIndex != -1) {
        std::memset(colours, 0, sizeof *colours);
        Options.coloursName[0] = 0;
        return 0;
    }
    if (!carCode || !carCode[0]) {
        Options.coloursIndex = 0;
        Options.coloursName[0] = 0;
        std::memset(colours, 0, sizeof *colours);
        return 0;
    }
    char name[96];
    int n = std::snprintf(name, sizeof name, "data\\colours\\%s_%s.col", carCode, Options.coloursName);
    if (n > 0 && static_cast<size_t>(n) < sizeof name && colours->Load(name)) return 0;
    Options.coloursIndex = 0;
    Options.coloursName[0] = 0;
    std::memset(colours, 0, sizeof *colours);
    return 1;
}

bool WriteCarData(const CarDataContent& d, const char* path) {
    if (d.setupCount < 1 || d.setupCount > CAR_MAX_DEFAULT_SETUPS || d.colourCount < 1 ||
        d.colourCount > CAR_MAX_COLOUR_SETS || d.configurationCount < 0 ||
        d.configurationCount > CAR_MAX_CONFIGURATIONS || d.wheelCount < 1 || d.wheelCount > CAR_MAX_WHEELS ||
        d.frameNodeCount < 0 || d.frameNodeCount > CAR_MAX_FRAME_NODES || d.frameBeamCount < 0 ||
        d.frameBeamCount > CAR_MAX_FRAME_BEAMS || d.specialPointCount < 0 ||
        d.specialPointCount > CAR_MAX_SPECIAL_POINTS || d.lightOptions[1] > CAR_LIGHT_OPTION_DATA)
        return false;
    DataFile f;
    if (!f.CreateWriteSafe(nullptr, path, CAR_DATA_MAGIC, CAR_DATA_VERSION)) return false;
    const uint32_t flags = d.carFlags | (d.featureFlags ? CARF_FEATURE_FLAGS : 0);
    f.WriteInt(static_cast<int32_t>(flags));
    if (flags & CARF_FEATURE_FLAGS) f.WriteInt(static_cast<int32_t>(d.featureFlags));
    f.WriteInt(d.vehicleClass);
    f.WriteInt(d.gearboxType);
    f.WriteByte(d.drivenAxles);
    WriteZeroBytes(f, 3 + 4);
    CarEngine engine = d.engine;
    CarEngine::Write(&engine, &f, true);
    f.WriteInt(d.setupCount);
    for (int i = 0; i < d.setupCount; ++i) {
        f.WriteBlock(d.setups[i].name, SETUP_NAME_LEN);
        WriteSetupBody(d.setups[i].setup, f);
    }
    f.WriteInt(d.colourCount);
    for (int i = 0; i < d.colourCount; ++i) d.colours[i].Write(f);
    f.WriteInt(0);
    f.WriteInt(d.configurationCount);
    for (int i = 0; i < d.configurationCount; ++i) {
        f.WriteBlock(d.configurations[i].name, CAR_CONFIG_NAME_LEN);
        f.WriteInt(d.configurations[i].value);
    }
    WriteVec(f, d.enginePosition);
    WriteVec(f, d.seatPosition);
    if (flags & CARF_REAR_SEATS) WriteVec(f, d.rearSeatPosition);
    WriteVec(f, d.tankPosition);
    WriteVec(f, d.componentPosition);
    f.WriteFloat(d.componentMass);
    WriteVec(f, d.spareWheelPosition);
    for (float a : d.wheelAngles) f.WriteFloat(a);
    if (flags & CARF_WHEELBASE_CORRECTION) f.WriteFloat(d.wheelbaseCorrection);
    if (flags & CARF_TANK_CAPACITY) f.WriteFloat(d.tankCapacity);
    for (float t : d.shiftTimes) f.WriteFloat(t);
    f.WriteInt(static_cast<int32_t>(d.aidAvailability));
    if (d.aidAvailability) WriteZeroBytes(f, 8);
    f.WriteBlock(d.lightOptions, 4);
    if (d.lightOptions[1]) f.WriteBlock(d.lightOptionData, d.lightOptions[1]);
    WriteZeroBytes(f, 8);
    f.WriteBlock(d.shortName, 4);
    f.WriteBlock(d.wingRanges, 8);
    f.WriteInt(d.gearCount);
    f.WriteFloat(d.reverseRatio);
    f.WriteBlock(d.modelName, 8);
    for (const Colour& c : d.lightColours) f.WriteBlock(&c, 4);
    f.WriteBlock(d.modelCode, 4);
    f.WriteInt(d.frameNodeCount);
    for (int i = 0; i < d.frameNodeCount; ++i) {
        const CarPointRecord& n = d.frameNodes[i];
        FixVec::Write(&n.position, &f);
        f.WriteFloat(n.thickness);
        f.WriteShort(n.flags);
        f.WriteByte(n.kind);
        f.WriteByte(0);
    }
    f.WriteInt(d.frameBeamCount);
    for (int i = 0; i < d.frameBeamCount; ++i) {
        const CarLinkRecord& b = d.frameBeams[i];
        f.WriteShort(b.node[0]);
        f.WriteShort(b.node[1]);
        f.WriteFloat(b.massPerMetre);
        f.WriteInt(static_cast<int32_t>(b.flags));
    }
    f.WriteInt(d.wheelCount);
    for (int i = 0; i < d.wheelCount; ++i) WriteVec(f, d.wheelPositions[i]);
    for (const CarDataAxle& a : d.axles) {
        f.WriteFloat(a.tyreWidth);
        f.WriteFloat(a.rimRadius);
        f.WriteFloat(a.rimWidth);
        f.WriteFloat(a.sidewallHeight);
        f.WriteBlock(a.styleBytes, 4);
        f.WriteFloat(a.spokeWidth);
        f.WriteFloat(a.dishDepth);
        f.WriteBlock(a.extraStyleBytes, 4);
        for (float v : a.rimShape) f.WriteFloat(v);
        f.WriteFloat(0.0f);
        for (float v : a.tread) f.WriteFloat(v);
        f.WriteByte(a.suspensionType);
        WriteZeroBytes(f, 3);
        f.WriteFloat(a.travel);
        f.WriteFloat(a.caster);
        f.WriteFloat(a.inclination);
        f.WriteFloat(a.hubOffset);
        f.WriteFloat(a.rimMass);
    }
    f.WriteBlock(d.wheelModelOptions, 4);
    if (!CarObjectWrite(d.wheelObject, &f)) {
        f.Abandon();
        return false;
    }
    // An empty point list: no points, no members, no records.
    f.WriteInt(0);
    WriteZeroBytes(f, 2 + 2 + 4);
    for (const float* e : d.aero)
        for (int k = 0; k < 3; ++k) f.WriteFloat(e[k]);
    f.WriteInt(d.specialPointCount);
    for (int i = 0; i < d.specialPointCount; ++i) {
        f.WriteByte(d.specialPoints[i].kind);
        WriteZeroBytes(f, 3);
        WriteVec(f, d.specialPoints[i].position);
    }
    return f.Close();
}
