// Wind-turned models' rotors, standing figures and crowds made at session
// start from the human model, and their drawing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "base/services.h"
#include "base/view.h"
#include "scene/human.h"
#include "shape_fixture.h"
#include "world/sceneryobjects.h"
#include "world/services.h"

using namespace shapefix;

namespace {

// One skeleton of one body with two poses (the second not usable), a crowd
// model scaled 0.9, a default figure and a model that crowds may not take.
void MakeModel(HumanModel* m) {
    HumanModel::Free(m);
    m->loaded = true;
    m->skeletonCount = 1;
    HumanSkeleton& s = m->skeletons[0];
    s.header.jointCount = 1;
    s.header.poseCount = 2;
    s.bodyCount = 1;
    s.bodyJoint[0] = 0;
    s.bodyParent[0] = -1;
    s.restPosition[0] = Vec3f{0, 0, 1};
    s.poses[0].flags = 0;
    s.poses[1].flags = HUMAN_POSE_USABLE;
    m->recordCount = 3;
    m->records[0] = HumanModelRecord{0, HUMAN_KIND_MALE, 0, 0, "marshal", 1.0f, 0};
    m->records[1] = HumanModelRecord{HUMAN_MODEL_CROWD, HUMAN_KIND_FEMALE, 0, 0, "fan", 0.9f, 0};
    m->records[2] = HumanModelRecord{HUMAN_MODEL_DEFAULT, HUMAN_KIND_MALE, 0, 0, "driver", 1.0f, 0};
}

class FiguresTest : public ::testing::Test {
protected:
    void SetUp() override {
        MakeModel(&TheHumanModel);
        SharedRandom = 4321;
    }
    void TearDown() override { HumanModel::Free(&TheHumanModel); }
    CrowdObject* Crowd(float length, float heading = 0.0f) {
        auto* c = new CrowdObject(Fix(50), Fix(-20));
        c->length = length;
        c->heading = heading;
        c->startHeight = 1.0f;
        c->endHeight = 3.0f;
        tw.world->AppendObject(c);
        return c;
    }
    TestWorld tw;
};

TEST_F(FiguresTest, AFullLineOfFourMetresHasFiveFiguresEvenlySpaced) {
    CrowdObject* c = Crowd(4.0f);
    c->Populate(1.0f);
    ASSERT_EQ(c->figureCount, 5);
    const float along[5] = {-1.6f, -0.8f, 0.0f, 0.8f, 1.6f};
    for (int i = 0; i < 5; i++) {
        const CrowdFigure& f = c->figures[i];
        ASSERT_NE(f.pose, nullptr);
        EXPECT_EQ(f.pose->record, 1);  // the one crowd model
        EXPECT_NEAR((f.placement.t.x - Fix(50)) / 65536.0, along[i], 1e-4) << i;
        EXPECT_EQ(f.placement.t.y, Fix(-20));
        EXPECT_NEAR(f.placement.t.z / 65536.0, 1.0 + 2.0 * (i + 0.5) / 5.0, 1e-4);  // heights along the line
        const double scale = f.placement.m.m[0][0] / 65536.0;
        EXPECT_GE(scale, 0.8 - 1e-4);
        EXPECT_LE(scale, 1.0 + 1e-4);
    }

    // Turned a quarter: the line runs along y.
    CrowdObject* turned = Crowd(4.0f, static_cast<float>(M_PI / 2.0));
    turned->Populate(1.0f);
    ASSERT_EQ(turned->figureCount, 5);
    EXPECT_NEAR((turned->figures[0].placement.t.y - Fix(-20)) / 65536.0, -1.6, 1e-3);
    EXPECT_NEAR((turned->figures[0].placement.t.x - Fix(50)) / 65536.0, 0.0, 1e-3);
}

TEST_F(FiguresTest, NoFillMakesNothingAndLeavesTheGeneratorAlone) {
    CrowdObject* c = Crowd(30.0f);
    c->Populate(0.0f);
    EXPECT_EQ(c->figureCount, 0);
    EXPECT_EQ(SharedRandom, 4321);
    // A line shorter than one place, or of no length at all, has none either.
    for (float length : {0.5f, -3.0f, NAN}) {
        CrowdObject* d = Crowd(length);
        d->Populate(1.0f);
        EXPECT_EQ(d->figureCount, 0) << length;
    }
}

TEST_F(FiguresTest, ThePartlyFilledCrowdIsTheCountedOneAndRepeatsWithTheSameGenerator) {
    CrowdObject* a = Crowd(40.0f);
    CrowdObject* b = Crowd(40.0f);
    // The slots the counting pass chose: one draw per slot from the start.
    uint16_t probe = 4321;
    int want = 0;
    for (int i = 0; i < 50; i++) {
        probe = static_cast<uint16_t>((probe * 5u + 1u) & 0xFFFFu);
        if (probe % 100 < 35) want++;
    }
    a->Populate(0.35f);
    ASSERT_EQ(a->figureCount, want);
    for (int i = 0; i < a->figureCount; i++) EXPECT_NE(a->figures[i].pose, nullptr) << i;
    for (int i = 1; i < a->figureCount; i++)
        EXPECT_GT(a->figures[i].placement.t.x, a->figures[i - 1].placement.t.x);
    SharedRandom = 4321;
    b->Populate(0.35f);
    ASSERT_EQ(b->figureCount, a->figureCount);
    for (int i = 0; i < a->figureCount; i++) {
        EXPECT_EQ(a->figures[i].placement.t.x, b->figures[i].placement.t.x);
        EXPECT_EQ(a->figures[i].placement.m.m[0][0], b->figures[i].placement.m.m[0][0]);
    }
}

TEST_F(FiguresTest, SessionStartMakesFiguresAndTheEndFreesThem) {
    auto* fig = new HumanFigureObject(Fix(10), Fix(5));
    fig->height = 2.5f;
    fig->heading = 1.0f;
    tw.world->AppendObject(fig);
    CrowdObject* c = Crowd(8.0f);
    tw.world->crowdFill = 1.0f;
    SharedRandom = 777;
    tw.world->CreateRunTimeObjects();
    EXPECT_EQ(SharedRandom, 777);  // the race's generator is where it was
    ASSERT_NE(fig->figure, nullptr);
    EXPECT_EQ(fig->figure->record, 2);  // the default figure
    EXPECT_EQ(fig->placement.t.z, Fix(2.5f));
    EXPECT_EQ(c->figureCount, 10);
    tw.world->RemoveRunTimeObjects();
    EXPECT_EQ(fig->figure, nullptr);
    EXPECT_EQ(c->figureCount, 0);

    // A skeleton without a usable variant still gives a figure (after the
    // capped draws) in the default joints.
    TheHumanModel.skeletons[0].poses[1].flags = 0;
    fig->CreateFigure();
    EXPECT_NE(fig->figure, nullptr);
    fig->FreeFigure();
}

TEST_F(FiguresTest, CrowdFiguresAreDrawnWhenInViewAndNear) {
    Camera camera{};
    camera.sizeCullFactor = 1 << 20;
    camera.position = FixVec{Fix(40), Fix(-20), Fix(2)};
    CurrentCamera = &camera;
    CurrentViewFrustum = ViewFrustum{};
    FixMat::Set(&CurrentViewFrustum.rotation, 0, -M, 0, 0, 0, M, M, 0, 0);  // looking along +x
    const int32_t h = 46341;
    CurrentViewFrustum.planes[0].normal = FixVec{0, -h, h};
    CurrentViewFrustum.planes[1].normal = FixVec{0, h, h};
    CurrentViewFrustum.planes[2].normal = FixVec{-h, 0, h};
    CurrentViewFrustum.planes[3].normal = FixVec{h, 0, h};
    CrowdObject* c = Crowd(4.0f);
    c->Populate(1.0f);
    tw.world->frameDrawCount = 0;
    c->Draw(0, 0, 0);
    EXPECT_EQ(tw.world->frameDrawCount, 1);
    ResetHumanFigureDrawCount();
    c->DrawPass2();
    EXPECT_EQ(HumanFigureDrawCount(), 5);
    camera.position.x = Fix(60);  // the line is now behind the camera
    ResetHumanFigureDrawCount();
    c->DrawPass2();
    EXPECT_EQ(HumanFigureDrawCount(), 0);
    camera.position.x = Fix(-200);  // ahead but beyond the figures' last level
    ResetHumanFigureDrawCount();
    c->DrawPass2();
    EXPECT_EQ(HumanFigureDrawCount(), 0);
    CurrentCamera = nullptr;
    CurrentViewFrustum = ViewFrustum{};
}

TEST(ModelObjectRotor, TurnsWithTheWindForAtMostFourSteps) {
    struct Case {
        uint16_t angle;
        uint8_t last, now;
        float wind;
        uint16_t want;
    } cases[] = {
        {1000, 10, 14, 0.0f, 1000},  // still air keeps the angle
        {1000, 10, 12, 5.0f, static_cast<uint16_t>(1000 - RoundToInt32(0.01f * 6956.81f * 5.0f * 2))},
        {1000, 10, 30, 5.0f, static_cast<uint16_t>(1000 - RoundToInt32(0.01f * 6956.81f * 5.0f * 4))},
        {100, 250, 2, 5.0f,
         static_cast<uint16_t>((100 - RoundToInt32(0.01f * 6956.81f * 5.0f * 4)) & 0xFFFF)},
        {1000, 10, 10, 9.0f, 1000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ModelObject::TurnRotor(c.angle, c.last, c.now, c.wind), c.want) << c.last;
}

}  // namespace
