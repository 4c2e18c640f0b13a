// The cars of the catalogue as the generated data builds them: their
// figures, placement, reset and repair, and car data that is refused.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>

#include "base/datafile.h"
#include "car/car_fixture.h"
#include "car/cardata.h"
#include "shell/messages.h"
#include "support/corrupt.h"

namespace {

constexpr float kRpm = 60.0f / 6.2831853f;

// The believable ranges of each kind of car.
struct Range {
    float massLow, massHigh, shareLow, shareHigh, kwLow, kwHigh, nmLow, nmHigh, wbLow, wbHigh;
};
const Range& RangeOf(const Car& c) {
    static const Range saloon{1050, 1150, 0.60f, 0.63f, 65, 90, 125, 155, 2.45f, 2.55f};
    static const Range sports{1250, 1400, 0.48f, 0.52f, 170, 235, 300, 410, 2.45f, 2.60f};
    static const Range turbo{1300, 1450, 0.55f, 0.58f, 215, 260, 380, 460, 2.50f, 2.60f};
    static const Range formula{550, 650, 0.40f, 0.45f, 185, 230, 210, 260, 2.60f, 2.80f};
    if (c.vehicleClass == 4) return formula;
    if (c.drivenAxles == 3) return turbo;
    if (c.drivenAxles == 2) return saloon;
    return sports;
}

TEST(CatalogueCars, EveryCarIsBuiltWithBelievableFigures) {
    for (int i = 0; i < CAR_MODEL_COUNT; ++i) {
        SCOPED_TRACE(CarCode(i));
        std::unique_ptr<Car> car(carfx::LoadCar(CarCode(i)));
        ASSERT_TRUE(car) << LastShownMessage();
        const Car& c = *car;
        const Range& r = RangeOf(c);
        EXPECT_EQ(car->GetKind(), 1);
        EXPECT_TRUE(c.dynamic && c.awake && c.collidable);
        EXPECT_EQ(c.wheelCount, 4);
        EXPECT_GE(c.pointCount, 8);
        // Mass with the driver, its balance and the engine.
        EXPECT_GE(c.emptyMass, r.massLow);
        EXPECT_LE(c.emptyMass, r.massHigh);
        EXPECT_NEAR(c.emptyMass - c.massWithoutOccupants, 70.0f, 0.01f);
        const float share = (c.emptyCentre.y - c.axlePosition[0]) / c.wheelbase;
        EXPECT_GE(share, r.shareLow);
        EXPECT_LE(share, r.shareHigh);
        EXPECT_NEAR(c.emptyCentre.x, 0.0f, 0.01f);
        EXPECT_GE(c.engine.maxPower / 1000.0f, r.kwLow);
        EXPECT_LE(c.engine.maxPower / 1000.0f, r.kwHigh);
        EXPECT_GE(c.engine.maxTorque, r.nmLow);
        EXPECT_LE(c.engine.maxTorque, r.nmHigh);
        EXPECT_LT(c.engine.maxTorqueSpeed, c.engine.maxPowerSpeed);
        EXPECT_LT(c.engine.maxPowerSpeed * kRpm, c.engine.maxSpeed * kRpm);
        EXPECT_GE(c.wheelbase, r.wbLow);
        EXPECT_LE(c.wheelbase, r.wbHigh);
        // The tank is full and the mass with fuel counts it.
        EXPECT_GT(c.tankCapacity, 30.0f);
        EXPECT_NEAR(c.mass, c.emptyMass + FUEL_DENSITY * c.fuel, 0.01f);
        // Gears fall from first to top; brakes share the setup's torque.
        for (uint32_t g = 3; g < c.gearCount; ++g) EXPECT_LE(c.gearRatios[g], c.gearRatios[g - 1]);
        EXPECT_GT(c.wheels[0].brakeTorque, 0.0f);
        EXPECT_GT(c.estimatedTopSpeed * 3.6f, 170.0f);
        EXPECT_LT(c.estimatedTopSpeed * 3.6f, 300.0f);
        // The inertia is symmetric, positive and its inverse is exact.
        for (int a = 0; a < 3; ++a) {
            EXPECT_GT(c.inertia.m[a][a], 0.0f);
            for (int b = 0; b < 3; ++b) {
                EXPECT_NEAR(c.inertia.m[a][b], c.inertia.m[b][a], 1e-3f);
                float p = 0.0f;
                for (int k = 0; k < 3; ++k) p += c.inertia.m[a][k] * c.inverseInertia.m[k][b];
                EXPECT_NEAR(p, a == b ? 1.0f : 0.0f, 1e-4f);
            }
        }
    }
}

TEST(CatalogueCars, DownforceOnlyOnTheFormulaCars) {
    for (int i = 0; i < CAR_MODEL_COUNT; ++i) {
        SCOPED_TRACE(CarCode(i));
        std::unique_ptr<Car> car(carfx::LoadCar(CarCode(i)));
        ASSERT_TRUE(car);
        float rear = 0.0f, front = 0.0f;
        car->SumAxleLoads(&rear, &front);
        // Lift factors are forces per speed squared: 0.5 rho Cl A.
        const float liftArea = -car->aeroTotals[1] / (0.5f * 1.205f);
        const float dragArea = car->aeroTotals[0] / (0.5f * 1.205f);
        if (car->vehicleClass == 4) {
            EXPECT_GE(liftArea, 2.0f);
            EXPECT_LE(liftArea, 3.0f);
            EXPECT_NEAR(front / (front + rear), 0.4f, 0.08f);
            EXPECT_GE(dragArea, 0.9f);
            EXPECT_LE(dragArea, 1.1f);
        } else {
            EXPECT_LE(liftArea, 0.2f);
            EXPECT_GE(dragArea, 0.6f);
            EXPECT_LE(dragArea, 0.75f);
        }
    }
}

TEST(CatalogueCars, PlacedResetAndRepaired) {
    for (int i = 0; i < CAR_MODEL_COUNT; ++i) {
        SCOPED_TRACE(CarCode(i));
        std::unique_ptr<Car> car(carfx::LoadCar(CarCode(i)));
        ASSERT_TRUE(car);
        Car& c = *car;
        // Created at rest at the origin, hanging just above the ground.
        float hang = 0.0f;
        for (int w = 0; w < c.wheelCount; ++w)
            hang = std::fmax(
                hang, c.axles[c.wheels[w].axleIndex].tyreRadius -
                          (c.wheels[w].axleIndex ? c.setup->front : c.setup->rear).rideHeightReduction);
        EXPECT_EQ(c.referencePosition.x, 0);
        EXPECT_NEAR(c.referencePosition.z / 65536.0f, hang + 0.05f, 1e-4f);

        // Moved, turned, spun, damaged and raced: placing again clears it.
        c.referencePosition = FixVec{100 << 16, -40 << 16, 7 << 16};
        c.velocity = Vec3f{3.0f, 1.0f, 0.0f};
        c.angularMomentum = Vec3f{0.0f, 0.0f, 50.0f};
        c.inputs[INPUT_STEER] = 1000;
        c.engine.engineSpeed = 500.0f;
        c.PlaceOnTrack(0.25f, 1, 0);
        EXPECT_EQ(c.referencePosition.x, 100 << 16);
        EXPECT_EQ(c.referencePosition.y, -40 << 16);
        EXPECT_EQ(c.predictedPosition.z, c.referencePosition.z);
        EXPECT_FLOAT_EQ(c.orientation.m[0][0], std::cos(0.25f));
        EXPECT_FLOAT_EQ(c.orientation.m[1][0], std::sin(0.25f));
        EXPECT_EQ(c.velocity.x, 0.0f);
        EXPECT_EQ(c.angularMomentum.z, 0.0f);
        EXPECT_EQ(c.inputs[INPUT_STEER], STEER_CENTRE);
        EXPECT_EQ(c.engine.engineSpeed, 0.0f);
        EXPECT_EQ(c.CanReset(), 1);
        c.speed = 2.0f;
        EXPECT_EQ(c.CanReset(), 0);

        // A dent, worn tyres and a tired engine, then the repair.
        const Vec3f before = c.points[0].local;
        const Vec3f wheelBefore = c.wheels[0].basePosition;
        CarDent dent{0, 255, static_cast<uint16_t>((15u << 11))};  // straight across
        ASSERT_EQ(c.AddDent(dent), 1);
        c.ApplyDents();
        EXPECT_NEAR(c.points[0].local.x - before.x, c.wheelbase / 2.0f, 1e-4f);
        c.wheels[1].wearBytes[0] = 0;
        c.engine.health = 0.3f;
        c.Repair(50, 1);
        EXPECT_EQ(c.dentCount, 0);
        EXPECT_EQ(c.points[0].local.x, before.x);
        EXPECT_EQ(c.wheels[0].basePosition.x, wheelBefore.x);
        EXPECT_EQ(c.wheels[1].wearBytes[0], 7);
        EXPECT_EQ(c.engine.health, 1.0f);

        // A race reset keeps nothing of the race.
        c.lapsCompleted = 3;
        c.finished = 1;
        c.ResetRaceState();
        EXPECT_EQ(c.lapsCompleted, 0);
        EXPECT_EQ(c.finished, 0);
        EXPECT_EQ(c.lastLapTime, 360000);
    }
}

// ---- car data that is refused ----------------------------------------------------

// The files of one generated car, copied into the test's folder.
struct LocalCar {
    std::vector<uint8_t> data;
    LocalCar() {
        namespace fs = std::filesystem;
        fs::create_directories("data/veh");
        fs::create_directories("data/engine");
        fs::copy_file(carfx::DataFile("data/veh/POR.qxe"), "data/veh/POR.qxe",
                      fs::copy_options::overwrite_existing);
        fs::copy_file(carfx::DataFile("data/engine/POR_default.eng"), "data/engine/POR_default.eng",
                      fs::copy_options::overwrite_existing);
        data = testutil::ReadBytes(carfx::DataFile("data/veh/POR.veh"));
    }
    Car* Build(const std::vector<uint8_t>& bytes) {
        testutil::WriteBytes("data/veh/POR.veh", bytes);
        return CreateCarFromFile("POR");
    }
};

TEST(CarData, TheGeneratedDataReadsBack) {
    carfx::Prepare();
    LocalCar local;
    ASSERT_GT(local.data.size(), 500u);
    std::unique_ptr<Car> car(local.Build(local.data));
    ASSERT_TRUE(car) << LastShownMessage();
    EXPECT_STREQ(car->shortName, "POR");
    EXPECT_EQ(car->defaultSetupCount, 2);
    EXPECT_STREQ(car->defaultSetups[1].name, "Track");
    EXPECT_EQ(car->colourSetCount, 3);
    EXPECT_STREQ(car->colours->name, "default");
}

TEST(CarData, CutOrDamagedDataIsRefusedWhole) {
    carfx::Prepare();
    LocalCar local;
    size_t built = 0, refused = 0;
    testutil::ForEachCorruption(
        local.data,
        [&](const std::vector<uint8_t>& bytes) {
            ClearShownMessages();
            std::unique_ptr<Car> car(local.Build(bytes));
            if (bytes.size() < local.data.size()) {
                EXPECT_FALSE(car) << "a cut file was accepted";
                EXPECT_STRNE(LastShownMessage(), "");
            }
            if (!car) {
                ++refused;
                return;
            }
            // What is accepted is a whole car.
            ++built;
            EXPECT_GT(car->wheelCount, 0);
            EXPECT_TRUE(car->setup);
            EXPECT_TRUE(car->colours);
            EXPECT_GT(car->pointCount, 0);
        },
        testutil::Plan(77, 200, 20, 5));
    EXPECT_GT(refused, 0u);
}

TEST(CarData, CountsOutOfRangeAreRefused) {
    carfx::Prepare();
    LocalCar local;
    // Offsets behind the 8-byte header: the flags word, then the class and
    // the gearbox type.
    struct Case {
        const char* what;
        size_t at;
        int32_t value;
    };
    const Case cases[] = {
        {"vehicle class 12", 12, 12},
        {"vehicle class -1", 12, -1},
        {"gearbox type 0", 16, 0},
        {"gearbox type 6", 16, 6},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = local.data;
        testutil::Put32(bytes, c.at, static_cast<uint32_t>(c.value));
        ClearShownMessages();
        std::unique_ptr<Car> car(local.Build(bytes));
        EXPECT_FALSE(car) << c.what;
        EXPECT_NE(std::string(LastShownMessage()).find("Car data is damaged"), std::string::npos) << c.what;
    }
    // No default setup, no colour set: located by what follows the engine
    // record (the default setup count is the first word after it).
    DataFile f;
    int32_t version = 0;
    ASSERT_TRUE(f.OpenMemory(local.data.data(), static_cast<uint32_t>(local.data.size()), &version));
    Car probe;
    f.ReadInt(), f.ReadInt(), f.ReadInt(), f.ReadInt(), f.ReadInt();
    ASSERT_EQ(CarEngine::Read(&probe.engine, &f, version, &probe.engine, true), 1);
    const size_t setupCountAt = local.data.size() - static_cast<size_t>(f.BytesLeft());
    f.Close();
    std::vector<uint8_t> noSetups = local.data;
    testutil::Put32(noSetups, setupCountAt, 0);
    EXPECT_FALSE(std::unique_ptr<Car>(local.Build(noSetups)));
    const size_t colourCountAt = setupCountAt + 4 + 2 * (16 + SETUP_BODY_SIZE);
    std::vector<uint8_t> noColours = local.data;
    ASSERT_EQ(noColours[colourCountAt], 3);
    testutil::Put32(noColours, colourCountAt, 0);
    EXPECT_FALSE(std::unique_ptr<Car>(local.Build(noColours)));
    std::vector<uint8_t> manyConfigs = local.data;
    testutil::Put32(manyConfigs, colourCountAt + 4 + 3 * 48 + 4, 17);
    EXPECT_FALSE(std::unique_ptr<Car>(local.Build(manyConfigs)));
}

TEST(CarData, UnknownSetupAndColourIndicesFallBackToTheFirst) {
    carfx::Prepare();
    carfx::InDataRoot root;
    ASSERT_TRUE(root.ok());
    char path[64];
    ASSERT_TRUE(CarDataPath(path, sizeof path, "MEL"));
    for (int header = 0; header < 2; ++header) {
        DataFile f;
        int32_t version = 0;
        ASSERT_TRUE(f.OpenRead(nullptr, path, CAR_DATA_MAGIC, &version, CAR_DATA_VERSION, false));
        Car car;
        std::strcpy(car.code, "MEL");
        ClearShownMessages();
        ASSERT_EQ(car.InitFromData(&f, version, 0, 0, 5, nullptr, 9, nullptr, "AB 123", header), 1);
        f.Close();
        if (header) {
            // The header stops after the wing ranges: no wheels, no model.
            EXPECT_EQ(car.wheelCount, 0);
            EXPECT_EQ(car.model, nullptr);
            EXPECT_STREQ(car.shortName, "MEL");
            continue;
        }
        EXPECT_EQ(car.setupIndex, 0);
        EXPECT_EQ(car.colourIndex, 0);
        EXPECT_STREQ(car.colours->name, "default");
        EXPECT_STREQ(LastShownMessage(), "Using default colour config");
        EXPECT_STREQ(car.plate, "AB 123");
    }
}

}  // namespace

#include "base/colour.h"
#include "scene/human.h"
#include "scene/object3d.h"

namespace {

TEST(CatalogueCars, EveryGeneratedFileIsAcceptedByItsReader) {
    carfx::Prepare();
    carfx::InDataRoot root;
    ASSERT_TRUE(root.ok());
    for (int i = 0; i < CAR_MODEL_COUNT; ++i) {
        const char* code = CarCode(i);
        SCOPED_TRACE(code);
        char path[128];
        ASSERT_TRUE(DefaultEngineFilePath(path, sizeof path, code));
        CarEngine engine;
        CarEngine::Init(&engine);
        EXPECT_EQ(ReadEngineFile(&engine, path, nullptr, &engine), 1);
        CarEngine::Release(&engine);
        ASSERT_TRUE(FormatSetupFileName(path, sizeof path, code, "Road"));
        CarSetup setup{};
        EXPECT_EQ(LoadSetupFile(setup, path), 1);
        EXPECT_EQ(ValidateSetup(setup), 0);
        for (const char* set : {"default", "blue", "silver"}) {
            std::snprintf(path, sizeof path, "data\\colours\\%s_%s.col", code, set);
            ColourConfig colours{};
            EXPECT_EQ(colours.Load(path), 1) << set;
        }
        Object3D body;
        Object3D::Init(&body);
        std::snprintf(path, sizeof path, "%s.qxe", code);
        EXPECT_EQ(LoadObjectFile(&body, 0, "data\\veh", 1, path), 1) << LastShownMessage();
        Object3D::Free(&body);
    }
    EXPECT_EQ(LoadHelmetModel(), 1);
    static HumanModel model;
    ASSERT_EQ(HumanModel::Load(&model, nullptr), 1) << LastShownMessage();
    EXPECT_EQ(model.recordCount, 2);
    float mass = 0.0f;
    const HumanSkeleton& s = model.skeletons[0];
    for (int j = 0; j < s.header.jointCount; ++j)
        mass += s.joints[j].mass * ((s.joints[j].flags & HUMAN_JOINT_MIRRORED) ? 2.0f : 1.0f);
    EXPECT_NEAR(mass, 75.0f, 2.0f);
    HumanModel::Free(&model);
}

}  // namespace

namespace {

TEST(CarData, OlderDataGetsItsLightColoursCorrected) {
    carfx::Prepare();
    LocalCar local;
    std::vector<uint8_t> bytes = local.data;
    // The generated brake and head light colours, then the version 251.
    const uint8_t lights[8] = {180, 20, 20, 0, 250, 250, 230, 0};
    size_t at = 0;
    for (size_t i = 0; i + 8 <= bytes.size(); ++i)
        if (std::memcmp(&bytes[i], lights, 8) == 0) at = i;
    ASSERT_GT(at, 0u);
    bytes[at] = 200, bytes[at + 1] = 100, bytes[at + 2] = 50, bytes[at + 3] = 7;
    bytes[6] = 0, bytes[7] = 251;
    std::unique_ptr<Car> car(local.Build(bytes));
    ASSERT_TRUE(car) << LastShownMessage();
    const Colour& brake = car->lightColours[0];
    EXPECT_EQ(brake.r, 180);
    EXPECT_EQ(brake.g, 90);
    EXPECT_EQ(brake.b, 45);
    EXPECT_EQ(brake.flags, 0);
    const Colour& tail = car->lightColours[2];
    EXPECT_EQ(tail.r, 120);
    EXPECT_EQ(tail.g, 60);
    EXPECT_EQ(tail.b, 30);
    EXPECT_EQ(car->lightColours[1].r, 250);  // the head lights keep their brightness
    EXPECT_EQ(car->lightColours[5].r, 240);
    EXPECT_TRUE(car->featureFlags & FEATURE_LIGHTS_CORRECTED);
    // The current version keeps what it reads.
    bytes[7] = 252;
    std::unique_ptr<Car> current(local.Build(bytes));
    ASSERT_TRUE(current);
    EXPECT_EQ(current->lightColours[0].r, 200);
}

}  // namespace

namespace {

std::vector<ObjectVertex> Vertices(const Object3D* model) {
    std::vector<ObjectVertex> out;
    for (int l = 0; l < model->levelCount; ++l)
        for (int i = 0; i < model->levels[l].vertexCount; ++i) out.push_back(model->levels[l].vertices[i]);
    return out;
}

bool SameVertices(const std::vector<ObjectVertex>& a, const std::vector<ObjectVertex>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::memcmp(&a[i].position, &b[i].position, sizeof(Vec3f)) != 0 ||
            std::memcmp(&a[i].normal, &b[i].normal, sizeof(Vec3f)) != 0)
            return false;
    return true;
}

TEST(CarDamage, ADentShapesTheModelAndARepairTakesItBack) {
    std::unique_ptr<Car> car(carfx::LoadCar("QPS"));
    ASSERT_TRUE(car && car->model);
    const std::vector<ObjectVertex> clean = Vertices(car->model);
    // Nothing to repair: the model is left alone.
    car->Repair(0, 1);
    EXPECT_TRUE(SameVertices(Vertices(car->model), clean));

    // A deep dent at a front corner, pushed back along the car.
    int corner = 0;
    for (int i = 0; i < car->pointCount; ++i)
        if (car->points[i].local.y > car->points[corner].local.y) corner = i;
    const uint16_t backwards = static_cast<uint16_t>((0x11u) << 6);  // y = -15/15
    const float cornerY = car->points[corner].local.y;
    ASSERT_EQ(car->AddDent(CarDent{static_cast<uint8_t>(corner), 200, backwards}), 1);
    car->ApplyDents();
    const std::vector<ObjectVertex> dented = Vertices(car->model);
    int moved = 0;
    for (size_t i = 0; i < clean.size(); ++i) {
        if (dented[i].position.y == clean[i].position.y) continue;
        ++moved;
        EXPECT_LT(dented[i].position.y, clean[i].position.y);
        const Vec3f& n = dented[i].normal;
        EXPECT_NEAR(n.x * n.x + n.y * n.y + n.z * n.z, 1.0f, 1e-4f);
    }
    EXPECT_GT(moved, 0);
    EXPECT_NEAR(car->points[corner].local.y, cornerY - 200.0f / 255.0f * 0.5f * car->wheelbase, 1e-4f);
    car->Repair(0, 1);
    EXPECT_TRUE(SameVertices(Vertices(car->model), clean));
    EXPECT_EQ(car->dentCount, 0);
}

}  // namespace
