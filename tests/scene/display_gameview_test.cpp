// The game view in the real window under a private X server (OpenGL on
// Mesa's software renderer): the default track loaded with its meshes, the
// player's car on the grid seen from behind, and the same camera a second
// later after full throttle.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "base/options.h"
#include "car/car.h"
#include "car/vecops.h"
#include "devices/controls.h"
#include "engine/device.h"
#include "engine/texture.h"
#include "platform/gl_graphics.h"
#include "race/camera.h"
#include "race/view_race_fixture.h"
#include "race/views.h"
#include "scene/cardraw.h"
#include "scene/gameview_scene.h"
#include "scene/hud.h"
#include "shell/display.h"
#include "shell/mainloop.h"
#include "shell/services.h"
#include "shell/window.h"
#include "support/realbackends.h"
#include "world/environment.h"
#include "world/material.h"
#include "world/panel.h"
#include "world/world.h"

namespace {

constexpr int kW = 1280, kH = 720;

struct Picture {
    std::vector<uint32_t> px;
    uint32_t At(int x, int y) const { return px[size_t(y) * kW + size_t(x)] & 0xFFFFFFu; }
};

bool Near(uint32_t p, const Colour& c, int tolerance) {
    return std::abs(int((p >> 16) & 0xFF) - c.r) <= tolerance && std::abs(int((p >> 8) & 0xFF) - c.g) <= tolerance &&
           std::abs(int(p & 0xFF) - c.b) <= tolerance;
}

Colour Unpack(uint32_t p) { return Colour{uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p), 0}; }

// Of the same paint: each channel's share of the brightness within 0.06
// (the light changes how bright a painted face is, not its colour).
bool SamePaint(uint32_t p, const Colour& paint) {
    const float a[3] = {float((p >> 16) & 0xFF), float((p >> 8) & 0xFF), float(p & 0xFF)};
    const float b[3] = {float(paint.r), float(paint.g), float(paint.b)};
    const float sa = a[0] + a[1] + a[2], sb = b[0] + b[1] + b[2];
    if (sa < 30.0f || sb <= 0.0f) return false;
    for (int i = 0; i < 3; ++i)
        if (std::fabs(a[i] / sa - b[i] / sb) > 0.06f) return false;
    return true;
}

// The most frequent texel of the car's skin: its paint.
Colour SkinPaint(Car* car) {
    const CarDrawing* d = CarDrawingOf(car, false);
    if (!d || !d->skin || !d->skin->texture) return Colour{};
    const Texture* t = d->skin->texture;
    if (t->format != plat::GFX_FORMAT_X8R8G8B8 && t->format != plat::GFX_FORMAT_A8R8G8B8) return Colour{};
    std::map<uint32_t, int> counts;
    const size_t n = size_t(t->width) * size_t(t->height);
    if (t->pixels.size() < n * 4) return Colour{};
    for (size_t i = 0; i < n; ++i) {
        uint32_t v;
        std::memcpy(&v, t->pixels.data() + i * 4, 4);
        ++counts[v & 0xFFFFFFu];
    }
    uint32_t best = 0;
    int most = 0;
    for (const auto& [v, c] : counts)
        if (c > most) best = v, most = c;
    return Unpack(best);
}

void PushKey(SDL_Keycode key, SDL_Scancode code, bool down) { testutil::PushSdlKey(key, code, down); }

// A race on the default track in the real window, the track loaded with
// graphics on (so with its meshes), the game view drawn by the OpenGL device.
class DisplayGameView : public viewfix::ViewRace {
protected:
    void SetUp() override {
        if (!real.up()) GTEST_SKIP() << real.why();
        Options.mirrorExternal = 0;
        ASSERT_TRUE(real.StartDrawing(kW, kH));
        ASSERT_EQ(ClientWidth, kW);
        ASSERT_EQ(ClientHeight, kH);
        ASSERT_NE(plat::AsGlGraphics(plat::GetGraphicsBackend()), nullptr);
        InitProgramCamera();  // the light the track's meshes are lit by
        SetDefaultControls();
        BuildSinCosTables();
        trackfix::LinkDataFolder();
        LinkData();
        world = new World();
        ASSERT_EQ(world->OpenWorldFile("velkorring", "VE", 1, 1, 0, 0), 1);
        for (int i = 0; i < 100000 && !world->LoadStep(); ++i) {}
        ASSERT_GT(world->meshCount, 0) << "the track's meshes are built with graphics on";
        CurrentWorld = world;
    }
    void TearDown() override {
        if (!real.up()) return;
        ViewRace::TearDown();
        delete world;
        CurrentWorld = nullptr;
        real.StopDrawing();
    }
    // The frame presented last, read back.
    Picture Presented() {
        Picture f;
        EXPECT_TRUE(PresentFrame());
        int w = 0, h = 0;
        const uint32_t* p = nullptr;
        EXPECT_TRUE(ReadPresentedFrame(&w, &h, &p));
        EXPECT_EQ(w, kW);
        EXPECT_EQ(h, kH);
        if (p && w == kW && h == kH) f.px.assign(p, p + size_t(kW) * kH);
        return f;
    }
    // Frames of the view while the window's keys are read, as the main
    // loop reads them.
    void Drive(int ms) {
        for (int t = 0; t < ms; t += 20) {
            PumpWindowMessages();
            ReadControllerAxes();
            viewfix::ViewRace::Frame(20);
        }
    }
    // The lights go out; the frames meanwhile are not drawn.
    bool WaitForLights() {
        GraphicsEnabled = 0;
        for (int i = 0; i < 100 && !(world->startPhase >= 4 && race->RaceTime() > 0); ++i) viewfix::ViewRace::Frame(200);
        GraphicsEnabled = 1;
        return world->startPhase >= 4;
    }
    const TrackMaterial* Material(const char* name) const {
        for (int i = 0; i < world->materialCount; ++i)
            if (std::strcmp(world->materials[i].name, name) == 0) return &world->materials[i];
        return nullptr;
    }

    testutil::RealBackEnds real;
    World* world = nullptr;
};

}  // namespace

TEST_F(DisplayGameView, TheGridFromBehindTheCarAndTheCarDrivenAwayAtFullThrottle) {
    GameView* view = StartView({{"me", PLAYER_LOCAL}});
    ASSERT_NE(view, nullptr);
    SteeringInputMode = 0;  // the keyboard drives
    view->keysAllowed = 1;
    GameView::SetViewMode(0);
    ASSERT_TRUE(WaitForLights());
    Car* car = view->ownCar;
    const FixVec grid = car->referencePosition;
    Drive(20);
    const Picture a = Presented();
    ASSERT_FALSE(a.px.empty());
    EXPECT_TRUE(LastSceneFrame.drew3D);
    EXPECT_GE(SceneFrame.carsDrawn, 1);

    // The sky's colour over the top rows: the environment's fog, which the
    // 3D area is cleared to and the distance fades into.
    const EnvironmentPreset* preset = CurrentEnvironmentPreset(world);
    ASSERT_NE(preset, nullptr);
    const Colour sky = preset->fogDistance > 0.0f ? preset->fogColour : TheCamera.clearColour;
    int skyPixels = 0;
    for (int y = 0; y < kH / 10; ++y)
        for (int x = 0; x < kW; x += 4) skyPixels += Near(a.At(x, y), sky, 6);
    EXPECT_GT(skyPixels, (kH / 10) * (kW / 4) * 95 / 100) << std::hex << a.At(kW / 2, 4);

    // Under the car, between it and the eye: the track's asphalt as its
    // material is lit (the sun's side, or the shadowed colour).
    const TrackMaterial* asphalt = Material("asphalt");
    ASSERT_NE(asphalt, nullptr);
    const LitColourResult lit = LitColour(Vec3f{0.0f, 0.0f, 1.0f}, asphalt->litColour, 0);
    int road = 0, roadSamples = 0;
    for (int y = kH * 17 / 20; y < kH * 19 / 20; ++y)
        for (int x = kW / 2 - 40; x <= kW / 2 + 40; x += 2, ++roadSamples)
            road += Near(a.At(x, y), Unpack(lit.lit), 8) || Near(a.At(x, y), Unpack(lit.shadowed), 8);
    EXPECT_GT(road, roadSamples * 9 / 10) << std::hex << a.At(kW / 2, kH * 9 / 10) << " for " << lit.lit << "/"
                                          << lit.shadowed;
    // Lit, not black: the material's grey under the day's light.
    const uint32_t under = a.At(kW / 2, kH * 9 / 10);
    const int brightness = int((under >> 16) & 0xFF) + int((under >> 8) & 0xFF) + int(under & 0xFF);
    const int material = asphalt->colour.r + asphalt->colour.g + asphalt->colour.b;
    EXPECT_GT(brightness, material * 3 / 10) << std::hex << under;
    EXPECT_LT(brightness, material * 3 / 2) << std::hex << under;
    EXPECT_TRUE(SamePaint(under, asphalt->colour)) << std::hex << under;
    EXPECT_FALSE(Near(under, sky, 20)) << "the road is not the sky";

    // The middle of the picture is the car in its skin's paint.
    const Colour paint = SkinPaint(car);
    ASSERT_GT(paint.r + paint.g + paint.b, 0) << "the skin was loaded";
    int body = 0;
    for (int y = kH / 2 - 6; y <= kH / 2 + 6; ++y)
        for (int x = kW / 2 - 6; x <= kW / 2 + 6; ++x) body += SamePaint(a.At(x, y), paint);
    EXPECT_GT(body, 13 * 13 * 8 / 10) << std::hex << a.At(kW / 2, kH / 2);

    // A second of full throttle in first gear (the arrow up held, A shifts
    // up), then the scene drawn again from the first frame's camera.
    const Camera camera = TheCamera;
    PushKey(SDLK_a, SDL_SCANCODE_A, true);
    Drive(100);
    PushKey(SDLK_a, SDL_SCANCODE_A, false);
    PushKey(SDLK_UP, SDL_SCANCODE_UP, true);
    Drive(1000);
    PushKey(SDLK_UP, SDL_SCANCODE_UP, false);
    Drive(20);
    const FixVec moved = car->referencePosition;
    const Vec3f forward = vecops::Column(car->orientation, 1);
    const float ahead = (float(moved.x - grid.x) * forward.x + float(moved.y - grid.y) * forward.y) / 65536.0f;
    EXPECT_GT(ahead, 1.0f) << "the car drove forward";
    TheCamera = camera;
    Camera::BuildViewMatrix(&TheCamera, true);
    SortCarsByDistance(TheCamera.position);
    DrawGameScene();
    const Picture b = Presented();
    ASSERT_FALSE(b.px.empty());

    // The frames differ only round the car, where it stood and where it is:
    // not in the sky, not at the sides of the road.
    int minX = kW, maxX = -1, minY = kH, maxY = -1, changed = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const uint32_t p = a.At(x, y), q = b.At(x, y);
            const int d = std::abs(int((p >> 16) & 0xFF) - int((q >> 16) & 0xFF)) +
                          std::abs(int((p >> 8) & 0xFF) - int((q >> 8) & 0xFF)) + std::abs(int(p & 0xFF) - int(q & 0xFF));
            if (d <= 12) continue;
            ++changed;
            minX = std::min(minX, x), maxX = std::max(maxX, x);
            minY = std::min(minY, y), maxY = std::max(maxY, y);
        }
    EXPECT_GT(changed, 2000) << "the car moved in the picture";
    EXPECT_GT(minX, kW / 4);
    EXPECT_LT(maxX, kW * 3 / 4);
    EXPECT_GT(minY, kH / 4) << "the sky stays";
    // Away from the eye: the car's body now reaches less far down.
    int bodyBottomA = 0, bodyBottomB = 0;
    for (int y = kH / 2; y < kH; ++y) {
        if (SamePaint(a.At(kW / 2, y), paint)) bodyBottomA = y;
        if (SamePaint(b.At(kW / 2, y), paint)) bodyBottomB = y;
    }
    EXPECT_LT(bodyBottomB, bodyBottomA - 5);
    EXPECT_TRUE(Near(b.At(kW / 2, bodyBottomA), Unpack(lit.lit), 8) || Near(b.At(kW / 2, bodyBottomA), Unpack(lit.shadowed), 8))
        << "the asphalt shows where the car was: " << std::hex << b.At(kW / 2, bodyBottomA);
}

// The letterbox: with its screen flag the 3D area loses an eighth of the
// window's height at the top and at the bottom, which stay black, while the
// sky fills the top of the area between.
TEST_F(DisplayGameView, TheLetterboxKeepsAnEighthOfTheWindowBlackAboveAndBelowTheScene) {
    const int32_t flags = Options.screenFlags;
    Options.screenFlags = (flags | SCREEN_LETTERBOX) & ~SCREEN_LOGO;
    GameView* view = StartView({{"me", PLAYER_LOCAL}});
    ASSERT_NE(view, nullptr);
    GameView::SetViewMode(0);
    ASSERT_TRUE(WaitForLights());
    Drive(20);
    const Picture a = Presented();
    Options.screenFlags = flags;
    ASSERT_FALSE(a.px.empty());
    EXPECT_TRUE(LastSceneFrame.drew3D);
    const EnvironmentPreset* preset = CurrentEnvironmentPreset(world);
    ASSERT_NE(preset, nullptr);
    const Colour sky = preset->fogDistance > 0.0f ? preset->fogColour : TheCamera.clearColour;
    const Colour black{0, 0, 0, 0};
    const int band = kH / 8;
    int blackTop = 0, blackBottom = 0, skyBelowBand = 0, samples = 0;
    for (int x = kW / 4; x < kW * 3 / 4; x += 8, ++samples) {
        blackTop += Near(a.At(x, band / 2), black, 2);
        blackBottom += Near(a.At(x, kH - band / 2), black, 2);
        skyBelowBand += Near(a.At(x, band + 4), sky, 6);
    }
    EXPECT_EQ(blackTop, samples) << std::hex << a.At(kW / 2, band / 2);
    EXPECT_EQ(blackBottom, samples) << std::hex << a.At(kW / 2, kH - band / 2);
    EXPECT_GT(skyBelowBand, samples * 9 / 10) << std::hex << a.At(kW / 2, band + 4);
    EXPECT_GT(sky.r + sky.g + sky.b, 60) << "the sky is not black";
}
