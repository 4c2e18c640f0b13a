// Applying a setup to a generated car: the class rules, the clamps of a
// player's own setup, and the values every setup gets; and the mass model.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "car/car_fixture.h"

namespace {

std::unique_ptr<Car> Load(const char* code) { return std::unique_ptr<Car>(carfx::LoadCar(code)); }

TEST(ApplySetup, TyreTypesFollowTheClass) {
    auto car = Load("HQL");
    ASSERT_TRUE(car);
    struct Case {
        int vehicleClass, firstRearTyre, first, last;
    };
    const Case cases[] = {
        {0, 2, 0, 7}, {1, 2, 4, 7}, {2, 2, 5, 7}, {3, 2, 6, 7},
        {5, 0, 1, 3}, {4, 2, 1, 3}, {4, 1, 0, 2}, {10, 3, 1, 3},
    };
    for (const Case& c : cases) {
        car->vehicleClass = c.vehicleClass;
        car->defaultSetups[0].setup.rear.tyreType = static_cast<uint8_t>(c.firstRearTyre);
        int first = -1, last = -1;
        car->GetTyreTypeRange(&first, &last);
        EXPECT_EQ(first, c.first) << "class " << c.vehicleClass;
        EXPECT_EQ(last, c.last) << "class " << c.vehicleClass;
    }
}

TEST(ApplySetup, APlayersOwnSetupIsClampedADefaultOneIsNot) {
    auto car = Load("POR");  // a saloon: road tyres 5..7, wings 0..30
    ASSERT_TRUE(car);
    CarSetup wild = car->defaultSetups[0].setup;
    wild.rear.tyreType = TYRE_SLICK_R1;
    wild.front.tyreType = TYRE_KNOBBLY;
    wild.rearWingAngle = 30;
    car->wingRanges[1] = 12;  // this car's rear wing goes to 12 degrees
    wild.maxSteeringLock = 45;
    wild.rear.pressureLeft = 900;

    car->ownSetup = wild;
    car->setupIndex = 0;  // a default setup stands as it is
    car->ApplySetup(1);
    EXPECT_EQ(car->axles[0].tyreType, TYRE_SLICK_R1);
    EXPECT_EQ(car->setup->rearWingAngle, 30);

    car->ownSetup = wild;
    car->setupIndex = -1;  // the player's own
    car->ApplySetup(1);
    EXPECT_EQ(car->axles[0].tyreType, TYRE_ROAD_NORMAL);
    EXPECT_EQ(car->axles[1].tyreType, TYRE_KNOBBLY);
    EXPECT_EQ(car->setup->rearWingAngle, 12);
    EXPECT_EQ(car->setup->maxSteeringLock, car->GetMaxSteerLock());
    int low, high;
    car->GetTyrePressureRange(0, &low, &high);
    EXPECT_EQ(car->setup->rear.pressureLeft, high);
}

TEST(ApplySetup, EverySetupGetsTheseRules) {
    auto car = Load("BKG");
    ASSERT_TRUE(car);
    CarSetup& s = *car->setup;
    // Gear words never rise.
    s.gearRatios[0] = 40000, s.gearRatios[1] = 50000, s.gearRatios[2] = 30000;
    // An even brake balance gives every wheel the setup's torque.
    s.brakeBalance = 50;
    car->carFlags |= CARF_ONE_DAMPER;
    s.rear.reboundDamping = 4000.0f;
    car->ApplySetup(1);
    EXPECT_EQ(s.gearRatios[1], 40000);
    EXPECT_EQ(s.gearRatios[2], 30000);
    EXPECT_FLOAT_EQ(car->gearRatios[3], SetupRatio(40000));
    for (int w = 0; w < car->wheelCount; ++w) EXPECT_EQ(car->wheels[w].brakeTorque, s.maxBrakeTorque);
    EXPECT_EQ(s.rear.bumpDamping, s.rear.reboundDamping / 2.0f);
    EXPECT_EQ(car->wheels[0].bumpDamping, 2000.0f);

    // A class without brake balance brakes the rear only.
    car->vehicleClass = 6;
    s.brakeBalance = 60;
    car->ApplySetup(1);
    EXPECT_EQ(s.brakeBalance, 0);
    car->vehicleClass = 1;
}

TEST(ApplySetup, AddedMassIsLimitedByTheCarsMass) {
    auto car = Load("HQL");
    ASSERT_TRUE(car);
    car->massWithoutOccupants = 600.0f;
    car->setup->addedMass = 200;
    car->setup->addedMassPosition = 100;  // on the front axle
    const float before = car->baseMass;
    const float centreBefore = car->baseCentre.y;
    car->ApplySetup(1);
    EXPECT_EQ(car->setup->addedMass, 120);
    EXPECT_NEAR(car->emptyMass, before + 120.0f, 1e-3f);
    EXPECT_NEAR(car->emptyCentre.y,
                (before * centreBefore + 120.0f * car->axlePosition[1]) / (before + 120.0f), 1e-4f);
}

TEST(ApplySetup, FourWheelDriveWithoutAFrontAxleDrivesTheRear) {
    auto car = Load("VHT");
    ASSERT_TRUE(car);
    EXPECT_EQ(car->drivenAxles, 3);
    EXPECT_FLOAT_EQ(car->driveSplit[2], 2.0f * car->setup->frontTorqueSplit / 100.0f);
    EXPECT_FLOAT_EQ(car->driveSplit[0], 0.8f);
    car->wheelCount = 2;  // only the rear wheels
    for (int w = 0; w < 2; ++w) ASSERT_EQ(car->wheels[w].axleIndex, 0);
    car->ApplySetup(1);
    EXPECT_EQ(car->drivenAxles, 1);
    EXPECT_EQ(car->driveSplit[1], 1.0f);
    EXPECT_FLOAT_EQ(car->driveSplit[0], 0.85f);
    car->wheelCount = 4;
}

TEST(ApplySetup, AFrontDriveCarDrivesItsFrontWheelsOnly) {
    auto car = Load("QPI");
    ASSERT_TRUE(car);
    EXPECT_EQ(car->drivenAxles, 2);
    for (int w = 0; w < car->wheelCount; ++w)
        EXPECT_EQ(car->wheels[w].driven, car->wheels[w].axleIndex == 1 ? 1 : 0) << w;
    // The formula class drives the rear whatever the car data says.
    auto formula = Load("HSP");
    ASSERT_TRUE(formula);
    EXPECT_EQ(formula->drivenAxles, 1);
    EXPECT_EQ(formula->IsNotFormulaClass(), false);
    EXPECT_EQ(car->IsNotFormulaClass(), true);
}

// ---- mass model -------------------------------------------------------------------

TEST(MassModel, DriverSeatsAndFrame) {
    auto car = Load("MEL");
    ASSERT_TRUE(car);
    Car& c = *car;
    c.BuildMassModel(1);
    const float withDriver = c.mass;
    const float seats = c.seatMass;
    c.hasDriver = 0;
    c.BuildMassModel(1);
    EXPECT_NEAR(withDriver - c.mass, 70.0f, 1e-3f);
    // Driver's seat, front passenger's seat and the rear bench.
    EXPECT_NEAR(seats, 15.0f + 15.0f + 15.0f * (0.2f + std::fabs(c.seatPosition.x)) / 0.2f, 1e-3f);

    // A beam between two nodes that differ only in height weighs nothing.
    CarPointRecord nodes[2] = {};
    nodes[0].position = FixVec{1 << 15, 0, 0};
    nodes[1].position = FixVec{1 << 15, 0, 1 << 16};
    CarLinkRecord beam{};
    beam.node[0] = 0, beam.node[1] = 1, beam.massPerMetre = 40.0f;
    c.AddBeamMass(nodes[0].position, nodes[1].position, &beam, 1);
    EXPECT_EQ(beam.beamMass, 0.0f);
    // Along the car it weighs its length.
    nodes[1].position = FixVec{1 << 15, 3 << 15, 1 << 16};
    c.AddBeamMass(nodes[0].position, nodes[1].position, &beam, 1);
    EXPECT_FLOAT_EQ(beam.beamMass, 60.0f);
}

TEST(MassModel, TankFromTheEngineBoxWhenNoCapacityIsGiven) {
    auto car = Load("CTU");
    ASSERT_TRUE(car);
    Car& c = *car;
    c.carFlags &= ~CARF_TANK_CAPACITY;
    c.BuildMassModel(1);
    EXPECT_FLOAT_EQ(c.tankSize.x / c.tankSize.z, 1.1f / 0.5f);
    EXPECT_FLOAT_EQ(c.tankSize.y / c.tankSize.z, 0.7f / 0.5f);
    EXPECT_FLOAT_EQ(c.tankCapacity, c.tankSize.x * c.tankSize.y * c.tankSize.z * 8000.0f);
    // 0.22 x 0.14 x 0.1 m of half extents hold 24.64 litres.
    EXPECT_NEAR(0.22f * 0.14f * 0.1f * 8000.0f, 24.64f, 1e-4f);
}

TEST(MassModel, FuelMovesTheCentreTowardsTheTank) {
    auto car = Load("SAU");
    ASSERT_TRUE(car);
    Car& c = *car;
    c.SetFuelPercent(0);
    c.UpdateMassWithFuel();
    EXPECT_EQ(c.fuel, 0.0f);
    EXPECT_FLOAT_EQ(c.mass, c.emptyMass);
    const float emptyY = c.centreOfMass.y;
    c.SetFuelPercent(150);  // more than full fills the tank
    EXPECT_EQ(c.fuel, c.tankCapacity);
    c.UpdateMassWithFuel();
    EXPECT_FLOAT_EQ(c.mass, c.emptyMass + 0.74f * c.tankCapacity);
    EXPECT_LT(c.centreOfMass.y, emptyY);  // the tank sits behind the centre
    Mat3f product{};
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b) {
            for (int k = 0; k < 3; ++k) product.m[a][b] += c.inertia.m[a][k] * c.inverseInertia.m[k][b];
            EXPECT_NEAR(product.m[a][b], a == b ? 1.0f : 0.0f, 1e-4f);
        }
}

}  // namespace
