// The drawn car and the game view's scene: the generated car's lamps and
// mirrors found by their names, skins by colour set with unsafe names
// refused, the mirror cameras (planar and convex) and the combined eye, the
// slots of the mirror texture, the shadow casters and their limit, and
// whole frames of a race drawn through the headless device.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/options.h"
#include "car/car.h"
#include "car/car_fixture.h"
#include "car/services.h"
#include "engine/batch.h"
#include "engine/device.h"
#include "engine/texture.h"
#include "platform/gl_graphics.h"
#include "platform/sdl_window.h"
#include "race/camera.h"
#include "race/car_access.h"
#include "race/view_race_fixture.h"
#include "race/viewfiles.h"
#include "race/views.h"
#include "scene/cardraw.h"
#include "scene/gameview_scene.h"
#include "scene/hud.h"
#include "scene/object3d.h"
#include "scene/render.h"
#include "race/services.h"
#include "shell/buttons.h"
#include "shell/gameview_owner.h"
#include "shell/mainloop.h"
#include "shell/window.h"
#include "support/datalinks.h"
#include "support/frametext.h"
#include "support/testutil.h"

namespace {

constexpr float kFix = 65536.0f;

// ---- The car's parts --------------------------------------------------------------------

TEST(CarParts, TheGeneratedCarsLampsAndMirrorsAreFoundByTheirNames) {
    std::unique_ptr<Car> saloon(carfx::LoadCar("POR"));
    ASSERT_NE(saloon, nullptr);
    const CarDrawing* d = saloon->drawing;
    ASSERT_NE(d, nullptr);
    // Two lamps a group (two triangles each); the indicators by side.
    struct Case {
        int group;
        int triangles;
    } cases[] = {{LIGHT_BRAKE, 4},       {LIGHT_TAIL, 4},      {LIGHT_HEAD, 4},      {LIGHT_INDICATOR_1, 4},
                 {LIGHT_INDICATOR_2, 4}, {LIGHT_REVERSE, 2},   {LIGHT_REAR_FOG, 0},  {LIGHT_FRONT_FOG, 0}};
    for (const Case& c : cases) EXPECT_EQ(d->lights[c.group].triangleCount, c.triangles) << c.group;
    EXPECT_EQ(d->lights[LIGHT_BRAKE].colour.r, saloon->lightColours[LIGHT_BRAKE].r);
    // The skinned body material names the colour set's skin.
    EXPECT_FALSE(d->usesDefaultSkin);
    EXPECT_STREQ(saloon->model->materials[0].texture, "POR_default");
    // Three mirrors facing the driver: the centre one planar, the side ones
    // bulging (their corner normals spread outwards).
    for (int m = 0; m < CAR_MIRRORS; ++m) {
        const CarMirror& mirror = d->mirrors[m];
        ASSERT_TRUE(mirror.present) << m;
        EXPECT_LT(mirror.normal.y, -0.5f) << "towards the driver behind it";
        EXPECT_GT(mirror.radius, 0);
        const float spread = mirror.cornerNormals[0].x - mirror.cornerNormals[1].x;
        if (m == 0) {
            EXPECT_EQ(spread, 0.0f);
        } else {
            EXPECT_NE(spread, 0.0f);
        }
    }
    EXPECT_LT(d->mirrors[1].point.x, 0.0f) << "side 1 on the left";
    EXPECT_GT(d->mirrors[2].point.x, 0.0f);
    // The formula car has no roof for a centre mirror.
    std::unique_ptr<Car> formula(carfx::LoadCar("HSP"));
    ASSERT_NE(formula, nullptr);
    EXPECT_FALSE(formula->drawing->mirrors[0].present);
    EXPECT_TRUE(formula->drawing->mirrors[1].present);
    // The brake lamps light with the brake, the indicators blink.
    saloon->lamps[0] = 1;
    EXPECT_TRUE(CarLitLightGroups(saloon.get()) & (1u << LIGHT_BRAKE));
    saloon->lamps[0] = 0;
    EXPECT_EQ(CarLitLightGroups(saloon.get()), 0u);
    // The model's parts go with the model.
    saloon->UnloadModel();
    EXPECT_EQ(saloon->drawing, nullptr);
}

TEST(CarParts, ASkinIsTheColourSetsAndUnsafeNamesAreRefused) {
    testutil::LinkGeneratedData(testutil::DataRoot());
    std::filesystem::create_directories("data/skins");
    std::unique_ptr<Car> car(carfx::LoadCar("POR"));
    ASSERT_NE(car, nullptr);
    ColourConfig set{};
    car->colours = &set;
    struct Case {
        const char* name;
        bool file;  // a skin file of that name is there
        bool defaultSkin;
    } cases[] = {
        {"default", false, false},   // the generated skins, one per colour set
        {"blue", false, false},
        {"green", false, true},      // missing: drawn in the default skin
        {"mine", true, false},       // a user's own .jpg
        {"..\\mine", true, true},    // a way out of the folder
        {"a/b", false, true},        {"c:mine", false, true}, {"", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::snprintf(set.name, sizeof set.name, "%s", c.name);
        if (c.file) {
            ASSERT_TRUE(testutil::WriteText(std::string("data/skins/POR_") + c.name + ".jpg", "x"));
        }
        EXPECT_EQ(CarUsesDefaultSkin(car.get()), c.defaultSkin);
        ASSERT_EQ(car->LoadModel(), 1);
        EXPECT_EQ(car->drawing->usesDefaultSkin, c.defaultSkin);
        // The skinned material is named by the skin that is drawn.
        const std::string drawn = c.defaultSkin ? "POR_default" : std::string("POR_") + c.name;
        EXPECT_EQ(std::string(car->model->materials[0].texture), drawn);
    }
    EXPECT_FALSE(IsSafeSkinName("x..y"));
    EXPECT_TRUE(IsSafeSkinName("red_2"));
    EXPECT_FALSE(SkinFileExists("POR_..\\mine")) << "the file lookup refuses the name too";
    EXPECT_EQ(GetSkinTexture("../POR_default", 0), nullptr);
    car->colours = nullptr;
}

// ---- Mirror cameras ---------------------------------------------------------------------

// A car of the test's own with one mirror of each kind, in the car's frame:
// the planar centre one 1 m ahead of the eye at (0, 0, 1), the convex one
// 1 m to the right of that.
class MirrorCameras : public ::testing::Test {
protected:
    MirrorCameras() {
        car.orientation = Mat3f{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
        car.seatPosition = Vec3f{0.0f, 0.0f, 0.4f};
        car.hasDriver = 1;
        CarDrawing* d = CarDrawingOf(&car, true);
        Square(&d->mirrors[0], Vec3f{0, 1, 1}, false);
        Square(&d->mirrors[1], Vec3f{1, 1, 1}, true);
    }
    static void Square(CarMirror* m, Vec3f p, bool convex) {
        m->present = true;
        m->point = p;
        m->normal = Vec3f{0, -1, 0};
        m->referenceY = p.y - 0.05f;
        const float h = 0.1f;
        const Vec3f corner[4] = {{p.x - h, p.y, p.z - h}, {p.x + h, p.y, p.z - h}, {p.x + h, p.y, p.z + h}, {p.x - h, p.y, p.z + h}};
        for (int k = 0; k < 4; ++k) {
            m->corners[k] = corner[k];
            Vec3f n{0, -1, 0};
            if (convex) {
                // From the sphere's centre behind the glass.
                n = Vec3f{(corner[k].x - p.x) / SIDE_MIRROR_RADIUS, -1.0f, (corner[k].z - p.z) / SIDE_MIRROR_RADIUS};
                Vec3f::Normalise(&n);
            }
            m->cornerNormals[k] = n;
        }
    }
    Car car;
};

TEST_F(MirrorCameras, PlanarAndConvexMirrorsPlaceTheirCamerasAndFrusta) {
    const Vec3f E{0, 0, 1};
    struct Case {
        const char* what;
        int mirror;
        Vec3f eye, offset;
        int result;
        Vec3f position;
        float nearZ, left, right, bottom, top;
    } cases[] = {
        {"planar: the eye reflected", 0, E, {0, 0, 0}, 1, {0, 2, 1}, 1.0f, -0.1f, 0.1f, -0.1f, 0.1f},
        {"planar, moved aside", 0, E, {0.05f, 0, 0}, 1, {0, 2, 1}, 1.0f, -0.05f, 0.15f, -0.1f, 0.1f},
        {"convex: between the foot and the focus, wider", 1, E, {0.05f, 0, 0}, 1, {0.5f, 1.5f, 1}, 0.56f, 0.745f,
         1.371f, -0.222f, 0.222f},
        {"an eye beside the glass", 0, {3, 1, 1}, {0, 0, 0}, 0, {3, 1, 1}, 0.01f, 0, 0, 0, 0},
        {"the rear eye without a mirror", 2, E, {0, 0, 0}, 0, {0, 0.6f - 0.05f, 0.4f + 0.62f}, 0.2f, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MirrorFrustum f{0.2f, 0, 0, 0, 0};
        Vec3f at{9, 9, 9};
        EXPECT_EQ(SetupMirrorCamera(&car, c.mirror, c.eye, c.offset, &f, &at), c.result);
        EXPECT_NEAR(at.x, c.position.x, 1e-4f);
        EXPECT_NEAR(at.y, c.position.y, 1e-4f);
        EXPECT_NEAR(at.z, c.position.z, 1e-4f);
        EXPECT_NEAR(f.nearZ, c.nearZ, 1e-3f);
        if (c.result) {
            EXPECT_NEAR(f.left, c.left, 0.01f);
            EXPECT_NEAR(f.right, c.right, 0.01f);
            EXPECT_NEAR(f.bottom, c.bottom, 0.01f);
            EXPECT_NEAR(f.top, c.top, 0.01f);
        }
    }
    // Without an out position the camera goes there, in the world.
    car.referencePosition = FixVec{int32_t(100 * kFix), 0, 0};
    MirrorFrustum f{0.2f, 0, 0, 0, 0};
    SetupMirrorCamera(&car, 0, E, Vec3f{0, 0, 0}, &f, nullptr);
    EXPECT_EQ(TheCamera.position.x, int32_t(100 * kFix));
    EXPECT_EQ(TheCamera.position.y, int32_t(2 * kFix));
}

TEST(MirrorPass, TheCombinedEyeSeesEveryMirrorsFrustumAndTheSlotsTileTheTexture) {
    const float l = -0.2f, r = 0.3f, b = -0.1f, t = 0.15f;
    Vec3f p[3] = {{0, 0, 0}, {0.5f, 0.2f, 0}, {-0.4f, -0.1f, 0.3f}};
    FitCombinedMirrorEye(p, 3, l, r, b, t);
    // Every other eye lies inside the union frustum from the first.
    const Vec3f nR{1 / std::sqrt(r * r + 1), r / std::sqrt(r * r + 1), 0};
    const Vec3f nL{-1 / std::sqrt(l * l + 1), -l / std::sqrt(l * l + 1), 0};
    const Vec3f nT{0, t / std::sqrt(t * t + 1), 1 / std::sqrt(t * t + 1)};
    const Vec3f nB{0, -b / std::sqrt(b * b + 1), -1 / std::sqrt(b * b + 1)};
    for (int i = 1; i < 3; ++i) {
        const Vec3f w{p[i].x - p[0].x, p[i].y - p[0].y, p[i].z - p[0].z};
        for (const Vec3f& n : {nR, nL, nT, nB}) EXPECT_LE(w.x * n.x + w.y * n.y + w.z * n.z, 0.0011f) << i;
    }
    EXPECT_GT(p[0].y, 0.2f) << "moved ahead, away from the view";

    // Without VR the three mirrors fill the top half and the two bottom
    // quarters; with VR each eye gets a 1024 x 256 or 512 x 256 strip.
    struct Case {
        int slot;
        bool vr;
        SlotRectangle r;
    } slots[] = {
        {0, false, {0, 0, 1024, 512}},   {2, false, {0, 512, 512, 1024}}, {4, false, {512, 512, 1024, 1024}},
        {1, false, {0, 0, 0, 0}},        {0, true, {0, 0, 1024, 256}},    {1, true, {0, 256, 1024, 512}},
        {2, true, {0, 512, 512, 768}},   {3, true, {0, 768, 512, 1024}},  {4, true, {512, 512, 1024, 768}},
        {5, true, {512, 768, 1024, 1024}},
    };
    for (const Case& c : slots) {
        const SlotRectangle got = MirrorSlotRectangle(c.slot, c.vr);
        EXPECT_EQ(got.x0, c.r.x0) << c.slot << c.vr;
        EXPECT_EQ(got.y0, c.r.y0) << c.slot << c.vr;
        EXPECT_EQ(got.x1, c.r.x1) << c.slot << c.vr;
        EXPECT_EQ(got.y1, c.r.y1) << c.slot << c.vr;
    }
    // The culling viewport keeps the union's aspect within 64 and 16384 rows.
    EXPECT_EQ(MirrorCullHeight(MirrorFrustum{0.2f, -0.5f, 0.5f, -0.25f, 0.25f}), 512);
    EXPECT_EQ(MirrorCullHeight(MirrorFrustum{0.2f, -0.01f, 0.01f, -1.0f, 1.0f}), 16384);
    EXPECT_EQ(MirrorCullHeight(MirrorFrustum{0.2f, -1.0f, 1.0f, -0.01f, 0.01f}), 64);
}

// ---- Shadow casters ------------------------------------------------------------------------

TEST(SceneShadows, OnlyThirtyTwoCarsCastAndTheFourNearestInDetail) {
    carfx::RaceSlots race;
    std::vector<std::unique_ptr<Car>> cars;
    for (int i = 0; i < 40; ++i) {
        cars.emplace_back(new Car);
        Car* c = cars.back().get();
        c->model = CarObjectNew();
        c->orientation = Mat3f{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
        // In a line ahead of the camera, 6 m apart, the farthest first.
        c->referencePosition = FixVec{0, int32_t((250 - 6 * i) * kFix), 0};
        race.Put(i, c, uint8_t(i + 1));
    }
    const int32_t keptMode = Options.shadowMode;
    Camera::Init(&TheCamera, FixVec{0, 0, int32_t(2 * kFix)}, FixVec{0, -65536, 0}, 65536, FixVec{0, 0, 65536});
    Camera::BuildViewMatrix(&TheCamera, false);
    Camera::SetupProjection(&TheCamera, 0, 0, 1024, 512, 0, 0, 1.0f, 0.1f, false);
    SortCarsByDistance(TheCamera.position);
    CarDetailFactor = 1.0f;
    SceneFrame.distanceFactor = 1.0f;
    SceneFrame.carsPrepared = false;
    FlagVisibleCars(PASS_MAIN);
    PrepareCars(2.0f);
    struct Case {
        int mode, pass, detailed;
    } cases[] = {{2, PASS_MAIN, 4}, {2, PASS_MIRROR, 0}, {1, PASS_MAIN, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.pass);
        Options.shadowMode = c.mode;
        for (auto& car : cars) car->drawing->visibility = c.pass == PASS_MIRROR ? 1 : 2;
        SceneFrame.pass = c.pass;
        EXPECT_EQ(RenderCarShadows(), SHADOW_CASTERS);
        int detailed = 0;
        for (int i = 0; i < ShadowCasterCount; ++i) detailed += ShadowCasters[i].detailed;
        EXPECT_EQ(detailed, c.detailed);
        // The body shadows of the near cars first, nearest first; then the
        // plain ones of the cars farther off.
        EXPECT_EQ(ShadowCasters[0].car, cars[39].get());
        EXPECT_EQ(ShadowCasters[0].kind, CAR_SHADOW_BODY);
        EXPECT_EQ(ShadowCasters[SHADOW_CASTERS - 1].kind, CAR_SHADOW_PLAIN);
        for (int i = 1; i < ShadowCasterCount; ++i) EXPECT_LE(ShadowCasters[i - 1].kind, ShadowCasters[i].kind);
        EXPECT_TRUE(ShadowCasters[0].detailed == (c.detailed > 0));
    }
    Options.shadowMode = keptMode;
    DrawOrderTree.Reset();
    CurrentCamera = nullptr;
}

// ---- Whole frames ----------------------------------------------------------------------------

// A race on the default track drawn through the headless device.
class DrawnRace : public viewfix::ViewRace {
protected:
    void SetUp() override {
        ViewRace::SetUp();
        ClientWidth = 1280;
        ClientHeight = 720;
        GraphicsEnabled = 1;
        ASSERT_EQ(VKRE::PreInit(2, 0), VKRE_OK);
        ASSERT_EQ(VKRE::Init(nullptr, -1), VKRE_OK);
    }
    void TearDown() override {
        ViewRace::TearDown();
        ReleaseSceneRenderTargets();
        ReleaseGraphics();
        GraphicsEnabled = 0;
        ClientWidth = ClientHeight = 0;
    }
    // One frame of the view drawn and presented (its buttons kept until
    // the next).
    void DrawnFrame(int32_t ms = 20) {
        BeginFrame2D();
        BeginScene();
        Frame(ms);
        PresentFrame();
    }
    // A key through the screen that runs the race, with Shift held or not.
    static void Key(int key, bool shift = false) {
        ScreenProcess owner{};
        ShiftDown = shift ? 1 : 0;
        OwnerGameViewKey(&owner, key);
        ShiftDown = 0;
    }
    // The frame's button captions on one line with the one that shows text,
    // left to right; "" when no button shows it.
    static std::string RowWith(const std::string& text) {
        const UiButton* found = nullptr;
        for (int i = 0; i < FrameButtonCount() && !found; ++i)
            if (testutil::ButtonText(*FrameButton(i)) == text) found = FrameButton(i);
        if (!found) return "";
        std::vector<const UiButton*> row;
        for (int i = 0; i < FrameButtonCount(); ++i)
            if (std::fabs(FrameButton(i)->top - found->top) < 0.005f && !testutil::ButtonText(*FrameButton(i)).empty())
                row.push_back(FrameButton(i));
        std::sort(row.begin(), row.end(), [](auto* a, auto* b) { return a->left < b->left; });
        std::string out;
        for (const UiButton* b : row) out += (out.empty() ? "" : " ") + testutil::ButtonText(*b);
        return out;
    }
    static int CountShowing(const std::string& text) {
        int n = 0;
        for (int i = 0; i < FrameButtonCount(); ++i) n += testutil::ButtonText(*FrameButton(i)) == text;
        return n;
    }
    // The mouse over the window at a pixel, or outside it.
    static void Mouse(int x, int y) {
        MouseInClient = 1;
        PointerPixelX = x;
        PointerPixelY = y;
    }
};

TEST_F(DrawnRace, TheCockpitViewDrawsTheCarsAndTheMirrorsIntoTheirSlots) {
    GameView* view = StartView({{"me", PLAYER_LOCAL}, {"a", PLAYER_LOCAL_AI}, {"b", PLAYER_LOCAL_AI},
                                {"c", PLAYER_LOCAL_AI}});
    ASSERT_NE(view, nullptr);
    Options.mirrorInternal = 1;  // the cockpit mirrors
    GameView::SetViewMode(3);
    ASSERT_EQ(ViewMode, 3);
    for (int i = 0; i < 3; ++i) DrawnFrame();
    EXPECT_TRUE(LastSceneFrame.drew3D);
    EXPECT_TRUE(LastSceneFrame.mirrorDrawn);
    EXPECT_GT(LastFrameStats().drawCalls, 0);
    // The own car (its cockpit) and, in the mirrors, the cars on the grid
    // behind it.
    EXPECT_GE(SceneFrame.carsDrawn, 3);
    // The centre and the driver's side mirror are on screen, and every
    // slot drawn holds its picture inside its rectangle of the texture.
    int drawn = 0;
    for (int s = 0; s < MIRROR_SLOTS; ++s) {
        const MirrorSlot& m = MirrorSlots[s];
        if (!m.size) continue;
        ++drawn;
        const SlotRectangle r = MirrorSlotRectangle(s, false);
        EXPECT_GE(m.u * 1024, r.x0) << s;
        EXPECT_LE(m.u * 1024, r.x1) << s;
        EXPECT_GE(m.v * 1024, r.y0) << s;
        EXPECT_LE(m.v * 1024, r.y1) << s;
        EXPECT_GT(m.scale, 0.0f);
    }
    EXPECT_EQ(drawn, 2);
    // Behind the own car on the grid: nothing in the mirrors is the own car.
    EXPECT_FALSE(view->ownCar->drawing->visibility & 1) << "the own car is not in its mirrors";
    // The follow view's rear-view strip: no cockpit slots.
    Options.mirrorExternal = 1;
    GameView::SetViewMode(0);
    DrawnFrame();
    EXPECT_EQ(LastSceneFrame.mirrorMode, 2);
    EXPECT_TRUE(LastSceneFrame.mirrorDrawn);
    for (const MirrorSlot& m : MirrorSlots) EXPECT_EQ(m.size, 0);
    // The cars seen in the last frame are the near-car list's candidates.
    int seen = 0;
    for (int i = 0; i < race->playerCount; ++i) seen += CarWasVisible(race->players[i].car);
    EXPECT_GE(seen, 2);
}

TEST_F(DrawnRace, AWorldPinIsSeenWhereTheCameraSeesItsPointAndNotBehindTheEye) {
    GameView* view = StartView({{"me", PLAYER_LOCAL}, {"a", PLAYER_LOCAL_AI}});
    ASSERT_NE(view, nullptr);
    GameView::SetViewMode(0);  // following the own car from behind
    DrawnFrame();
    ASSERT_NE(WorldPinProjection, nullptr);
    const Car* car = view->ownCar;
    float x = 9.0f, y = 9.0f;
    int32_t depth = 0;
    ASSERT_TRUE(WorldPinProjection(car->referencePosition, &x, &y, &depth));
    EXPECT_NEAR(x, 0.0f, 0.2f) << "the followed car is in the middle";
    EXPECT_GT(depth, 2 * 65536);
    EXPECT_LT(depth, 30 * 65536);
    // A point a few metres to the car's right is seen right of it.
    const Vec3f rightLocal{3.0f, 0.0f, 0.0f};
    FixVec right;
    Mat3f::TransformToFixed(&car->orientation, &rightLocal, &car->referencePosition, &right);
    float rx = 0.0f, ry = 0.0f;
    ASSERT_TRUE(WorldPinProjection(right, &rx, &ry, &depth));
    EXPECT_GT(rx, x + 0.05f);
    // The camera's own position and a point behind it are not pinned.
    const FixVec eye = TheCamera.position;
    EXPECT_FALSE(WorldPinProjection(eye, &x, &y, &depth));
    const Vec3f behindLocal{0.0f, -60.0f, 0.0f};
    FixVec behind;
    Mat3f::TransformToFixed(&car->orientation, &behindLocal, &car->referencePosition, &behind);
    EXPECT_FALSE(WorldPinProjection(behind, &x, &y, &depth));
}

}  // namespace

// ---- Through the OpenGL renderer -------------------------------------------------------------

namespace {

constexpr int kShotW = 640, kShotH = 360;

bool Reddish(uint32_t p) {
    const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
    return r > g + 30 && r > b + 30;
}

// The race drawn by the OpenGL back-end offscreen (Mesa's software
// renderer through EGL), its frames read back as they were presented.
class ShotRace : public viewfix::ViewRace {
protected:
    void SetUp() override {
        char why[160];
        if (!plat::OffscreenGlAvailable(why, sizeof why)) GTEST_SKIP() << "no offscreen OpenGL: " << why;
        gl = plat::CreateGlGraphics(true);
        plat::SetGraphicsBackend(plat::AsBackend(gl));
        RequestedDisplay = RequestedDisplayRecord{kShotW, kShotH, true, 0, false};
        ASSERT_EQ(VKRE::PreInit(2, 0), VKRE_OK);
        ASSERT_EQ(VKRE::Init(nullptr, -1), VKRE_OK);
        ClientWidth = kShotW;
        ClientHeight = kShotH;
        ViewRace::SetUp();  // the track loads headless
        GraphicsEnabled = 1;
    }
    void TearDown() override {
        if (!gl) return;
        ViewRace::TearDown();
        ClearInterfaceList();
        ReleaseSceneRenderTargets();
        ReleaseGraphics();
        plat::SetGraphicsBackend(nullptr);
        plat::DestroyGlGraphics(gl);
        GraphicsEnabled = 0;
        ClientWidth = ClientHeight = 0;
    }
    // One frame of the view, the mirror texture shown over the top right
    // quarter of the screen as the mirror overlay shows it, presented and
    // read back.
    const uint32_t* Shot() {
        Frame(20);
        if (MirrorRenderTarget) {
            TextureHandle* mirror = CreateTextureHandle(MirrorRenderTarget, 0);
            DrawPicture(mirror, 0.0f, -1.0f, 1.0f, 0.0f);
            DrawInterfaceList();
            ClearInterfaceList();
            ReleaseTextureHandle(&mirror);
        }
        EXPECT_TRUE(PresentFrame());
        int w = 0, h = 0;
        const uint32_t* pixels = nullptr;
        EXPECT_TRUE(ReadPresentedFrame(&w, &h, &pixels));
        EXPECT_EQ(w, kShotW);
        EXPECT_EQ(h, kShotH);
        return pixels;
    }
    plat::GlGraphics* gl = nullptr;
};

}  // namespace

TEST_F(ShotRace, TheFollowViewShowsTheCarsBodyInTheMiddleAndTheMirrorStripTheCarsBehind) {
    // The own car on pole, the others behind it in the grid's columns (one
    // straight behind at 16 m).
    GameView* view = StartView({{"me", PLAYER_LOCAL}, {"a", PLAYER_LOCAL_AI}, {"b", PLAYER_LOCAL_AI}});
    ASSERT_NE(view, nullptr);
    Options.mirrorExternal = 1;
    GameView::SetViewMode(0);
    const uint32_t* frame = Shot();
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(LastSceneFrame.mirrorDrawn);
    // The middle of the picture: the own car's body in its default skin's
    // paint (red), in a small square round the centre.
    int red = 0;
    for (int y = kShotH / 2 - 4; y <= kShotH / 2 + 4; ++y)
        for (int x = kShotW / 2 - 4; x <= kShotW / 2 + 4; ++x) red += Reddish(frame[y * kShotW + x]);
    EXPECT_GT(red, 60) << "of 81 pixels, the centre " << std::hex << (frame[(kShotH / 2) * kShotW + kShotW / 2] & 0xFFFFFF);
    // The rear-view strip is the mirror texture's top quarter (rows 0..256
    // of 1024): over the screen's top right quarter its top 45 rows. The
    // car behind shows there in its paint; below the strip the texture
    // keeps its clear colour.
    int strip = 0, below = 0;
    for (int y = 0; y < kShotH / 8; ++y)
        for (int x = kShotW / 2; x < kShotW; ++x) strip += Reddish(frame[y * kShotW + x]);
    for (int y = kShotH / 4; y < kShotH / 2; ++y)
        for (int x = kShotW / 2; x < kShotW; ++x) below += Reddish(frame[y * kShotW + x]);
    EXPECT_GT(strip, 20) << "the car behind in the mirror";
    EXPECT_EQ(below, 0);
}

TEST_F(ShotRace, TheCockpitViewLooksOutOverTheRoadNotAtTheInsideOfTheBody) {
    GameView* view = StartView({{"me", PLAYER_LOCAL}, {"a", PLAYER_LOCAL_AI}});
    ASSERT_NE(view, nullptr);
    Options.mirrorInternal = 0;
    Options.mirrorExternal = 0;
    GameView::SetViewMode(3);
    ASSERT_EQ(ViewMode, 3);
    const uint32_t* frame = Shot();
    ASSERT_NE(frame, nullptr);
    // No one colour fills the picture: the most common one (to 5 bits a
    // channel; here the sky) covers at most three quarters of it, and little
    // of it is the body's red paint.
    std::vector<int> counts(1 << 15, 0);
    int red = 0;
    for (int i = 0; i < kShotW * kShotH; ++i) {
        const uint32_t p = frame[i];
        ++counts[((p >> 9) & 0x7C00) | ((p >> 6) & 0x3E0) | ((p >> 3) & 0x1F)];
        red += Reddish(p);
    }
    int most = 0;
    for (int c : counts) most = c > most ? c : most;
    const int all = kShotW * kShotH;
    EXPECT_LT(most, all * 3 / 4) << "one colour covers " << most << " of " << all;
    EXPECT_LT(red, all / 10);
    // The sky above the horizon and the ground below it differ.
    auto average = [&](int y0, int y1) {
        int64_t sum[3] = {};
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < kShotW; ++x)
                for (int k = 0; k < 3; ++k) sum[k] += (frame[y * kShotW + x] >> (16 - 8 * k)) & 0xFF;
        const int64_t n = int64_t(y1 - y0) * kShotW;
        return std::vector<int>{int(sum[0] / n), int(sum[1] / n), int(sum[2] / n)};
    };
    const std::vector<int> top = average(0, kShotH / 6), bottom = average(kShotH * 5 / 6, kShotH);
    EXPECT_GT(std::abs(top[0] - bottom[0]) + std::abs(top[1] - bottom[1]) + std::abs(top[2] - bottom[2]), 30)
        << "top " << top[0] << "," << top[1] << "," << top[2] << " bottom " << bottom[0] << "," << bottom[1] << ","
        << bottom[2];
    EXPECT_GE(top[2], top[0]) << "the sky is not red";
}

TEST_F(ShotRace, TheCockpitViewShowsTheDashboardAndTheSteeringWheelInTheLowerPartOfThePicture) {
    GameView* view = StartView({{"me", PLAYER_LOCAL}, {"a", PLAYER_LOCAL_AI}});
    ASSERT_NE(view, nullptr);
    Options.mirrorInternal = 0;
    GameView::SetViewMode(3);
    // The same view twice: with the cockpit parts and with them hidden (the
    // custom view's draw kind that leaves them out hides them the same way).
    const uint32_t* frame = Shot();
    ASSERT_NE(frame, nullptr);
    const std::vector<uint32_t> with(frame, frame + kShotW * kShotH);
    Car* own = view->viewedCar;
    ASSERT_NE(own, nullptr);
    ASSERT_NE(own->drawing, nullptr);
    ASSERT_NE(own->drawing->cockpit, nullptr) << "the model has cockpit parts";
    Mesh* cockpit = own->drawing->cockpit;
    own->drawing->cockpit = nullptr;
    frame = Shot();
    own->drawing->cockpit = cockpit;
    ASSERT_NE(frame, nullptr);
    // Where the two differ is the cockpit: a good share of the lower third,
    // next to nothing of the upper half (the sky and the road ahead).
    auto changed = [&](int y0, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < kShotW; ++x) n += (with[y * kShotW + x] & 0xFFFFFF) != (frame[y * kShotW + x] & 0xFFFFFF);
        return n;
    };
    const int lower = changed(kShotH * 2 / 3, kShotH), upper = changed(0, kShotH / 2);
    EXPECT_GT(lower, kShotW * (kShotH / 3) / 4) << "of " << kShotW * (kShotH / 3) << " pixels";
    EXPECT_LT(upper, kShotW * (kShotH / 2) / 50);
    // The cockpit is dark trim, not the paint of the body round it.
    int dark = 0, red = 0;
    for (int y = kShotH * 2 / 3; y < kShotH; ++y)
        for (int x = 0; x < kShotW; ++x) {
            const uint32_t p = with[y * kShotW + x];
            if ((p & 0xFFFFFF) == (frame[y * kShotW + x] & 0xFFFFFF)) continue;
            dark += ((p >> 16) & 0xFF) < 90 && ((p >> 8) & 0xFF) < 90 && (p & 0xFF) < 90;
            red += Reddish(p);
        }
    EXPECT_GT(dark, lower / 2);
    EXPECT_EQ(red, 0);
}

TEST_F(DrawnRace, TheViewKeyOfTheRaceScreenChangesTheViewMode) {
    // Keys reach the view through the screen that started the race.
    GameView* view = StartView({{"me", PLAYER_LOCAL}, {"a", PLAYER_LOCAL_AI}});
    ASSERT_NE(view, nullptr);
    GameView::SetViewMode(3);
    DrawnFrame();
    ScreenProcess owner{};
    OwnerGameViewKey(&owner, 'V');
    DrawnFrame();
    EXPECT_EQ(ViewMode, 4);
    OwnerGameViewKey(&owner, 'V');
    DrawnFrame();
    EXPECT_EQ(ViewMode, 0);
}

TEST(ViewedCarFlags, TheShellIsHiddenFromTheInsideAndTheCockpitFromTheMirrorsAndTheCustomViewsThatLeaveItOut) {
    struct Case {
        int mode, pass;
        int32_t kind;
        bool inside;
        uint32_t flags;
    };
    const Case cases[] = {
        {3, PASS_MAIN, 3, false, CAR_PASS_HIDE_SHELL},
        {3, PASS_MIRROR, 3, false, CAR_PASS_HIDE_COCKPIT},  // the mirrors see the shell
        {0, PASS_MAIN, 4, false, 0u},
        {4, PASS_MAIN, DRIVER_SEEN_INSIDE, true, CAR_PASS_HIDE_SHELL | CAR_PASS_HIDE_COCKPIT},
        {4, PASS_MAIN, DRIVER_SEEN_FROM_OUTSIDE, false, 0u},
        {4, PASS_MAIN, DRIVER_DRAWN, true, CAR_PASS_HIDE_SHELL},
        {4, PASS_MAIN, DRIVER_HIDDEN, false, CAR_PASS_HIDE_COCKPIT},
        {4, PASS_MIRROR, DRIVER_DRAWN, true, 0u},
    };
    const int32_t savedMode = ViewMode, savedInside = ViewCamera.insideCar;
    for (const Case& c : cases) {
        ViewMode = c.mode;
        ViewCamera.insideCar = c.inside;
        EXPECT_EQ(ViewedCarPassFlags(c.pass, c.kind), c.flags) << "mode " << c.mode << " pass " << c.pass << " kind " << c.kind;
    }
    ViewMode = savedMode;
    ViewCamera.insideCar = savedInside;
}

// ---- What the view's keys and the mouse change in the frame -----------------------------------

TEST_F(DrawnRace, TheNamesKeyShowsThePlayerListOverTheRace) {
    const int32_t keptNames = Options.showNames, keptFlags = Options.screenFlags;
    Options.showNames = 0;
    Options.screenFlags |= SCREEN_POSITION_LIST;
    GameView* view = StartView({{"Ann", PLAYER_LOCAL}, {"Bob", PLAYER_LOCAL_AI}, {"Cid", PLAYER_LOCAL_AI}});
    ASSERT_NE(view, nullptr);
    // Until the race order is first made (every 128 steps).
    for (int i = 0; i < 100; ++i) DrawnFrame();
    const std::string car = CarModelCode(view->ownCar);
    ASSERT_FALSE(LessonHidesHud()) << "no lesson hides the display";
    // "Show Names " 0: the HUD's own position list, no player list.
    EXPECT_EQ(CountShowing("Bob"), 1);
    EXPECT_EQ(CountShowing("DRIVER"), 0);
    // N: "connection list". The rows in race order, the position list gone
    // under it.
    Key('N');
    EXPECT_EQ(Options.showNames, 1);
    DrawnFrame();
    EXPECT_EQ(RowWith("DRIVER"), "DRIVER CAR");
    ASSERT_GE(race->orderCount, 3);
    for (int k = 0; k < 3; ++k) {
        const PlayerSlot& slot = race->players[race->order[k]];
        EXPECT_EQ(RowWith(slot.desc.name), std::to_string(k + 1) + " " + slot.desc.name + " " + car) << k;
    }
    EXPECT_EQ(CountShowing("Bob"), 1) << "the position list leaves room for the player list";
    EXPECT_EQ(HudState.listsHidden, 1u);
    // A click on a name views that car.
    for (int i = 0; i < FrameButtonCount(); ++i) {
        UiButton* b = FrameButton(i);
        if (testutil::ButtonText(*b) == "Cid" && b->onClick) b->onClick(b->owner, 1, b->value);
    }
    EXPECT_STREQ(race->PlayerByCar(view->viewedCar, nullptr)->desc.name, "Cid");
    // N again: names over the cars; the list goes.
    Key('N');
    EXPECT_EQ(Options.showNames, 2);
    DrawnFrame();
    EXPECT_EQ(CountShowing("DRIVER"), 0);
    EXPECT_EQ(HudState.listsHidden, 0u);
    // The list with the HUD off (Shift+F) does not show either.
    Options.showNames = 1;
    Key('F', true);
    DrawnFrame();
    EXPECT_EQ(CountShowing("DRIVER"), 0);
    Key('F', true);
    DrawnFrame();
    EXPECT_EQ(RowWith("DRIVER"), "DRIVER CAR") << "back in HUD mode 1";
    Options.showNames = keptNames;
    Options.screenFlags = keptFlags;
}

TEST_F(DrawnRace, TheCursorHidesWhileDrivingAndShowsWithTheShowMouseKeyOrOutsideTheWindow) {
    const int32_t keptShowMouse = Options.showMouse, keptNames = Options.showNames;
    Options.showMouse = 0;
    Options.showNames = 0;
    GameView* view = StartView({{"me", PLAYER_LOCAL}});
    ASSERT_NE(view, nullptr);
    Mouse(640, 300);
    DrawnFrame();
    ApplyCursorShown();
    EXPECT_FALSE(plat::RealCursorShown()) << "over the race the cursor is hidden";
    EXPECT_EQ(ViewCursorHidden, 1) << "the mouse looks around";
    // Shift+Z: "show mouse".
    Key('Z', true);
    DrawnFrame();
    ApplyCursorShown();
    EXPECT_TRUE(plat::RealCursorShown());
    EXPECT_EQ(ViewCursorHidden, 0);
    Key('Z', true);
    DrawnFrame();
    ApplyCursorShown();
    EXPECT_FALSE(plat::RealCursorShown());
    // A menu over the race works with the cursor.
    ScreenProcess owner{}, menu{};
    owner.child = &menu;
    view->owner = &owner;
    DrawnFrame();
    ApplyCursorShown();
    EXPECT_TRUE(plat::RealCursorShown());
    view->owner = nullptr;
    DrawnFrame();
    ApplyCursorShown();
    EXPECT_FALSE(plat::RealCursorShown());
    // The player list wants the cursor for its clicks.
    Options.showNames = 1;
    DrawnFrame();
    ApplyCursorShown();
    EXPECT_TRUE(plat::RealCursorShown());
    Options.showNames = 0;
    // Off the window the cursor is the desktop's.
    MouseInClient = 0;
    DrawnFrame();
    ApplyCursorShown();
    EXPECT_TRUE(plat::RealCursorShown());
    Options.showMouse = keptShowMouse;
    Options.showNames = keptNames;
}

TEST_F(DrawnRace, InAReplayTheCursorRestsAwayAndTheBarShowsForItsTimeAfterTheMouseCameToIt) {
    // A session driven and played back.
    ASSERT_NE(StartView({{"me", PLAYER_LOCAL}}), nullptr);
    while (CurrentGameView && race->stepCounter < 600) Frame();
    GameView::RequestLeave();
    CurrentGameView->Frame();
    ASSERT_EQ(CurrentGameView, nullptr);
    GameView* view = StartView({{"me", PLAYER_LOCAL}}, "data/spr/temp_spr.spr");
    ASSERT_NE(view, nullptr) << (openError ? openError : "no view");
    view->leaveAtReplayEnd = 1;
    // Past the start hold (the bar shows through it) and its show time.
    Mouse(640, 300);
    for (int i = 0; i < 150 && view->startHold; ++i) DrawnFrame();
    ASSERT_FALSE(view->startHold);
    for (int t = 0; t < 1600; t += 20) DrawnFrame();
    EXPECT_EQ(ReplayBar.shown, 0u) << "the bar is away";
    EXPECT_TRUE(GameViewFlags.cursorHidden) << "the mouse has rested";
    // A move wakes the cursor, which rests away again after 1.5 s.
    Mouse(650, 300);
    DrawnFrame();
    EXPECT_FALSE(GameViewFlags.cursorHidden);
    EXPECT_EQ(ReplayBar.shown, 0u) << "a move away from the bar leaves it away";
    for (int t = 0; t < 1400; t += 20) DrawnFrame();
    EXPECT_FALSE(GameViewFlags.cursorHidden);
    for (int t = 0; t < 200; t += 20) DrawnFrame();
    EXPECT_TRUE(GameViewFlags.cursorHidden);
    // Down at the bar (the bottom 5 % of the window) it shows with the
    // cursor, and stays for 1.5 s after the mouse left it.
    Mouse(650, 700);
    DrawnFrame();
    EXPECT_EQ(ReplayBar.shown, 1u);
    EXPECT_FALSE(GameViewFlags.cursorHidden);
    Mouse(650, 300);
    for (int t = 0; t < 1400; t += 20) {
        DrawnFrame();
        ASSERT_EQ(ReplayBar.shown, 1u) << t << " ms after";
    }
    for (int t = 0; t < 200; t += 20) DrawnFrame();
    EXPECT_EQ(ReplayBar.shown, 0u);
    MouseInClient = 0;
}

TEST_F(DrawnRace, CtrlAndTheArrowsTurnAndZoomTheTrackCamera) {
    GameView* view = StartView({{"me", PLAYER_LOCAL}});
    ASSERT_NE(view, nullptr);
    const float keptDelay = Options.cameraDelay;
    Options.cameraDelay = 0.5f;
    GameView::SetViewMode(2);
    for (int i = 0; i < 60; ++i) DrawnFrame();
    const FixVec ahead = TheCamera.forward;
    const float width = CurrentView.viewWidth;
    ASSERT_GT(width, 0.0f);
    // Ctrl+Right for half a second: a turn of pi/4 to the right once the
    // camera's delay has passed.
    CtrlDown = 1;
    KeyHeld[SC_RIGHT] = 1;
    for (int t = 0; t < 500; t += 20) DrawnFrame();
    KeyHeld[SC_RIGHT] = 0;
    for (int t = 0; t < 600; t += 20) DrawnFrame();
    const FixVec turned = TheCamera.forward;
    const double ax = ahead.x, ay = ahead.y, bx = turned.x, by = turned.y;
    const double angle = std::atan2(ax * by - ay * bx, ax * bx + ay * by);  // positive to the left
    EXPECT_NEAR(angle, -3.14159265 / 4, 0.03);
    // Ctrl+Down for a second: zoomed in twice, half the view's width.
    KeyHeld[SC_DOWN] = 1;
    for (int t = 0; t < 1000; t += 20) DrawnFrame();
    KeyHeld[SC_DOWN] = 0;
    for (int t = 0; t < 600; t += 20) DrawnFrame();
    EXPECT_NEAR(CurrentView.viewWidth, width / 2, width * 0.03f);
    // Left and Right together straighten it, Up and Down together unzoom.
    KeyHeld[SC_LEFT] = KeyHeld[SC_RIGHT] = KeyHeld[SC_UP] = KeyHeld[SC_DOWN] = 1;
    DrawnFrame();
    KeyHeld[SC_LEFT] = KeyHeld[SC_RIGHT] = KeyHeld[SC_UP] = KeyHeld[SC_DOWN] = 0;
    CtrlDown = 0;
    for (int t = 0; t < 600; t += 20) DrawnFrame();
    EXPECT_NEAR(CurrentView.viewWidth, width, width * 0.01f);
    const FixVec back = TheCamera.forward;
    EXPECT_NEAR(std::atan2(double(ahead.x) * back.y - double(ahead.y) * back.x,
                           double(ahead.x) * back.x + double(ahead.y) * back.y),
                0.0, 0.01);
    Options.cameraDelay = keptDelay;
}

TEST_F(DrawnRace, ShiftMCyclesTheCustomViewsMirrorAndTheFrameDrawsWhatItNames) {
    GameView* view = StartView({{"me", PLAYER_LOCAL}, {"a", PLAYER_LOCAL_AI}});
    ASSERT_NE(view, nullptr);
    const int32_t kept = TheCustomView.mirrorMode;
    TheCustomView.mirrorMode = 0;
    GameView::SetViewMode(4);
    ASSERT_EQ(ViewMode, 4);
    DrawnFrame();
    EXPECT_FALSE(LastSceneFrame.mirrorDrawn) << "off";
    struct Step {
        int mode;
        bool cockpitSlots;  // the real mirrors into their slots, else the rear-view strip
    } steps[] = {{1, true}, {2, false}};
    for (const Step& st : steps) {
        TheCustomView.changed = 0;
        Key('M', true);
        EXPECT_EQ(TheCustomView.mirrorMode, st.mode);
        EXPECT_EQ(TheCustomView.changed, 1) << "kept in the custom view's file";
        DrawnFrame();
        EXPECT_EQ(LastSceneFrame.mirrorMode, st.mode);
        EXPECT_TRUE(LastSceneFrame.mirrorDrawn) << st.mode;
        bool slots = false;
        for (const MirrorSlot& m : MirrorSlots) slots = slots || m.size != 0;
        EXPECT_EQ(slots, st.cockpitSlots) << st.mode;
    }
    Key('M', true);
    EXPECT_EQ(TheCustomView.mirrorMode, 0);
    DrawnFrame();
    EXPECT_FALSE(LastSceneFrame.mirrorDrawn);
    TheCustomView.mirrorMode = kept;
}

TEST_F(DrawnRace, TheForcesKeyDrawsEachWheelsForceOnTheCar) {
    GameView* view = StartView({{"me", PLAYER_LOCAL}});
    ASSERT_NE(view, nullptr);
    GameView::SetViewMode(0);  // from behind the car
    ForceDisplayFlag = false;
    for (int i = 0; i < 60; ++i) DrawnFrame();
    CarDrawing* d = view->ownCar->drawing;
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->forcesDrawn, 0);
    Key('F');
    EXPECT_TRUE(ForceDisplayFlag);
    DrawnFrame();
    EXPECT_EQ(d->forcesDrawn, view->ownCar->wheelCount) << "one bar a wheel on the ground";
    Key('F');
    EXPECT_FALSE(ForceDisplayFlag);
    const int32_t drawn = d->forcesDrawn;
    DrawnFrame();
    EXPECT_EQ(d->forcesDrawn, drawn);
}
