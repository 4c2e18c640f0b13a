// The on-screen display over real races: the results table of a race of
// computer drivers read back from the text it draws, the replay bar's drag
// seeking a recorded race, and the timing panel in the pixels of the
// OpenGL renderer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <sstream>
#include <string>

#include "base/options.h"
#include "base/text.h"
#include "engine/device.h"
#include "support/glbackend.h"
#include "race/airace_harness.h"
#include "race/spreplay.h"
#include "race/view_race_fixture.h"
#include "scene/hud.h"
#include "shell/buttons.h"
#include "shell/mainloop.h"
#include "shell/process.h"
#include "shell/uicolours.h"
#include "shell/ui_fixture.h"
#include "shell/window.h"
#include "support/frametext.h"
#include "support/testutil.h"
#include "world/world.h"

namespace {

std::string Squeezed(const std::string& s) {
    std::string out;
    for (char c : s)
        if (!(c == ' ' && (out.empty() || out.back() == ' '))) out += c;
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// The table's rows as the text shows them: the runs of one line joined in
// their order across the screen.
std::vector<std::string> Rows(const testutil::FrameText& text) {
    std::vector<testutil::TextRun> runs = text.Runs();
    std::sort(runs.begin(), runs.end(), [](const auto& a, const auto& b) { return a.top < b.top; });
    // Captions of one row stand within a row's height of each other.
    std::vector<std::vector<const testutil::TextRun*>> lines;
    for (const testutil::TextRun& r : runs) {
        if (lines.empty() || r.top - lines.back().front()->top > 0.015f) lines.emplace_back();
        lines.back().push_back(&r);
    }
    std::vector<std::string> rows;
    for (auto& line : lines) {
        std::sort(line.begin(), line.end(), [](auto* a, auto* b) { return a->x < b->x; });
        std::string row;
        for (const testutil::TextRun* r : line) row += r->text + " ";
        rows.push_back(Squeezed(row));
    }
    return rows;
}

std::string Time(uint32_t hundredths, const char* prefix = "") {
    char t[32];
    FormatLapTime(t, prefix, prefix[0] ? 1 : 0, static_cast<int>(hundredths), 0);
    return t;
}

// Races the drivers to confirmed results, draws the results table and
// finds each result's row: position, name, car, best lap, the winner's
// total and the others' gaps, pit stops.
void CheckResultsTable(const airace::Setup& setup, int limitSeconds) {
    airace::AIRace race(testutil::DataRoot(), setup);
    ASSERT_EQ(race.Fault(), nullptr) << race.Fault();
    ASSERT_TRUE(race.RunToResults(limitSeconds)) << race.Summary();
    const RaceSession* r = race.Race();
    ASSERT_EQ(r->resultCount, setup.cars);
    testutil::HeadlessInterface ui;
    ASSERT_TRUE(ui.Ready());
    SetDefaultInterfaceColours();
    Options.screenFlags |= SCREEN_OVERALL_TIMES;
    testutil::FrameText text;
    BeginFrame2D();
    Hud::DrawResultsTable(nullptr, -0.9f);
    Draw2DOverlay();
    const std::vector<std::string> rows = Rows(text);
    ASSERT_FALSE(rows.empty());
    EXPECT_NE(rows.front().find("DRIVER CAR BEST LAP"), std::string::npos) << rows.front();
    ASSERT_EQ(rows.size(), size_t(setup.cars) + 1) << text.All();
    for (int k = 0; k < r->resultCount; ++k) {
        const RaceResult& res = r->results[k];
        std::ostringstream want;
        want << k + 1 << " " << res.name << " " << res.carCode << " " << Time(res.bestLap) << " "
             << (k == 0 ? Time(res.totalTime) : Time(res.totalTime - r->results[0].totalTime, "+")) << " "
             << int(res.pitStops);
        EXPECT_EQ(rows[size_t(k) + 1], Squeezed(want.str())) << "result " << k + 1;
    }
}

TEST(HudRaceResults, TwoCarsOfOneLapReadBackFromTheTable) {
    airace::Setup setup;
    setup.cars = 2;
    setup.laps = 1;
    CheckResultsTable(setup, 6 * 60);
}

TEST(HudRaceResultsSlow, TwelveCarsOfThreeLapsReadBackFromTheTable) {
    airace::Setup setup;  // twelve cars, three laps
    CheckResultsTable(setup, 20 * 60);
}

// ---- The replay bar over a recorded race ---------------------------------------------

class HudReplayBar : public viewfix::ViewRace {
protected:
    static constexpr uint32_t kSteps = 1500;
    void Record() {
        ASSERT_NE(StartView({{"me", PLAYER_LOCAL}}), nullptr);
        while (CurrentGameView && race->stepCounter < kSteps) Frame();
        GameView::RequestLeave();
        CurrentGameView->Frame();
        ASSERT_EQ(CurrentGameView, nullptr);
    }
    // Frames until the seek ends.
    void FinishSeek() {
        for (int f = 0; f < 100 && SeekActive && CurrentGameView; ++f) Frame();
    }
    // The pointer at a share of the progress bar.
    static float At(float share) {
        const float left = ReplayBar.barLeft, right = HudRightEdge - ReplayBar.rightReserve;
        return left + share * (right - left);
    }
};

TEST_F(HudReplayBar, ADragSeeksToTheStepUnderThePointer) {
    Record();
    ASSERT_FALSE(HasFatalFailure());
    GameView* view = StartView({{"me", PLAYER_LOCAL}}, "data/spr/temp_spr.spr");
    ASSERT_NE(view, nullptr) << (openError ? openError : "no view");
    view->leaveAtReplayEnd = 1;
    while (CurrentGameView && race->stepCounter < 300) Frame();
    HudMode = 1;
    HudRightEdge = 1.0f;
    ReplayBarUpdateRange();
    const int32_t start = ReplayBar.start, length = ReplayBar.length;
    ASSERT_GT(length, 1000);

    // The bar draws its buttons and the press area over the progress.
    BeginFrame2D();
    ScreenProcess owner{};
    ReplayBarDraw(&owner, ReplayBarAction);
    bool area = false;
    for (int i = 0; i < FrameButtonCount(); ++i) {
        const UiButton* b = FrameButton(i);
        if (b->kind == BUTTON_KIND_PRESS_AREA && b->onClick == ReplayBarOnPress) {
            area = true;
            EXPECT_FLOAT_EQ(b->left, -0.8f);
            EXPECT_FLOAT_EQ(b->right, 0.8f);
        }
    }
    EXPECT_TRUE(area);
    EXPECT_EQ(ReplayBar.shown, 1u);

    // Pressed at a quarter, dragged to three quarters and let go there.
    PointerX = At(0.25f);
    ReplayBarOnPress(&owner, 1, 0);
    ASSERT_EQ(ReplayBar.dragging, 1u);
    EXPECT_EQ(ReplayBar.target, start + static_cast<int32_t>(std::lround(0.25 * length)));
    PointerX = At(0.75f);
    EXPECT_NE(ReplayBarOnRelease(1, 0), 0) << "the button still held: the drag goes on";
    EXPECT_EQ(ReplayBarOnRelease(0, 0), SEEK_REACHED);
    EXPECT_EQ(ReplayBar.dragging, 0u);
    const uint32_t wanted = uint32_t(start + std::lround(0.75 * length));
    FinishSeek();
    EXPECT_EQ(race->stepCounter, wanted);

    // The right button cancels without a seek; a press in HudMode 2 starts
    // no drag.
    PointerX = At(0.1f);
    ReplayBarOnPress(&owner, 1, 0);
    EXPECT_EQ(ReplayBarOnRelease(0, 1), 1);
    EXPECT_FALSE(SeekActive);
    EXPECT_EQ(race->stepCounter, wanted);
    HudMode = 2;
    ReplayBarOnPress(&owner, 1, 0);
    EXPECT_EQ(ReplayBar.dragging, 0u);
    HudMode = 1;

    // Through the game view's mouse: let go beyond the right end, the
    // replay's end; a bar squeezed to no width reads its start rather than
    // divide by nothing.
    ReplayBarOnPress(&owner, 1, 0);
    PointerX = 1.5f;
    CurrentGameView->OnMouse(1);
    EXPECT_EQ(ReplayBar.dragging, 1u) << "held: the drag goes on";
    CurrentGameView->OnMouse(0);
    EXPECT_EQ(ReplayBar.dragging, 0u);
    EXPECT_TRUE(SeekActive);
    EXPECT_EQ(SeekTargetStep, uint32_t(start + length));
    ReplayBar.dragging = 1;
    HudRightEdge = ReplayBar.barLeft + ReplayBar.rightReserve;
    ReplayBarTimeAtMouse();
    EXPECT_EQ(ReplayBar.target, start);
    ReplayBar.dragging = 0;
    HudRightEdge = 1.0f;
}

// ---- The timing panel in the OpenGL renderer's pixels -------------------------------------


TEST(HudGl, TheTimingPanelsTextShowsInTheRenderedFrame) {
    testutil::GlBackend backend;
    if (!backend.gl) GTEST_SKIP() << "no offscreen OpenGL";
    auto ui = std::make_unique<testutil::HeadlessInterface>();
    ASSERT_TRUE(ui->Ready());
    World world;
    world.checkpointCount = 1;
    CurrentWorld = &world;
    RaceSession* race = new RaceSession;
    race->Reset();
    race->laps = 3;
    race->stepCounter = 4321;
    CurrentRace = race;
    PlayerDesc d{};
    std::strcpy(d.name, "Ria Vell");
    d.playerId = 1;
    d.kind = PLAYER_LOCAL;
    PlayerSlot* slot = race->AddPlayer(d);
    slot->car = new Car;
    slot->race.lapState = 2;
    HudMode = 1;
    HudState = Hud{};
    UiScreen screen;
    screen.draw = [slot](ScreenProcess*) { Hud::DrawTimingPanel(slot->car, 1.0f); };
    InitProcess(&screen.head, nullptr, UiScreenFrame, UiScreenKey, ProcessButtonsForward, nullptr, 1, 0);
    RootProcess = &screen.head;
    testutil::FrameText text;
    ui->Frame();
    const testutil::TextRun* label = text.Find("time");
    ASSERT_NE(label, nullptr) << text.All();
    int w = 0, h = 0;
    const uint32_t* pixels = nullptr;
    ASSERT_TRUE(ReadPresentedFrame(&w, &h, &pixels) && pixels);
    // Bright text pixels inside the label's box, none well below the panel.
    auto bright = [&](float x0, float y0, float x1, float y1) {
        int n = 0;
        for (int py = int((y0 + 1) * 0.5f * h); py < int((y1 + 1) * 0.5f * h); ++py)
            for (int px = int((x0 + 1) * 0.5f * w); px < int((x1 + 1) * 0.5f * w); ++px) {
                const uint32_t p = pixels[py * w + px];
                if (((p >> 16) & 0xFF) > 160 && ((p >> 8) & 0xFF) > 160 && (p & 0xFF) > 160) ++n;
            }
        return n;
    };
    EXPECT_GT(bright(label->x, label->top, label->right, label->bottom), 5);
    EXPECT_EQ(bright(0.3f, 0.2f, 0.98f, 0.6f), 0);
    RootProcess = nullptr;
    race->FreePlayerObjects();
    delete race;
    CurrentRace = nullptr;
    CurrentWorld = nullptr;
}

}  // namespace
