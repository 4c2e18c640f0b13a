#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/options.h"
#include "devices/headtrack.h"
#include "devices/vr.h"
#include "engine/device.h"
#include "race/gameview.h"
#include "shell/messages.h"

// The test plug-ins are built into vrplugins/<variant>/ beside the folder
// each test process works in.
namespace {

void* FakeTarget(int, int) {
    static int target;
    return &target;
}

void Request(const char* variant) {
    StopVr();
    VrState = VrStateRec{};
    VrRequest.requested = true;
    VrRequest.system = VR_SYSTEM_OPENVR;
    SetVrPluginFolder((std::string("../vrplugins/") + variant).c_str());
    SetVrSharedTargetMaker(nullptr);
    ClearShownMessages();
}

}  // namespace

TEST(VrPlugin, LoadFailuresSwitchVrOff) {
    struct Case {
        const char* variant;
        const char* message;
    };
    const Case kCases[] = {
        {"none", "Could not load the VR library ../vrplugins/none/VKROpenVR.so"},
        {"wrongver", "VR library version 2, version 1 needed"},
        {"noexport", "VR library has no VKRVR_Reset"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.variant);
        Request(c.variant);
        EXPECT_FALSE(CheckVrPlugin());
        EXPECT_STREQ(LastShownMessage(), c.message);
        EXPECT_STREQ(VrState.lastError, c.message);
        EXPECT_EQ(VrPlugin(), nullptr);
        EXPECT_FALSE(VrState.loaded);
        EXPECT_TRUE(VrState.offForRun);
        EXPECT_FALSE(VrRequest.requested);
        EXPECT_FALSE(OpenVrOnStart());  // off for the run
    }
}

TEST(VrPlugin, WithoutAGraphicsDeviceVrCannotStart) {
    Request("good");
    ASSERT_TRUE(CheckVrPlugin());
    EXPECT_STREQ(VrState.names.product, "Test Headset");
    EXPECT_STREQ(VrState.names.manufacturer, "Velkor Tests");
    EXPECT_EQ(VrState.hmd.width, 2400);
    ASSERT_NE(VrPlugin(), nullptr);
    EXPECT_NE(VrPlugin()->GetEvent, nullptr);            // optional, present
    EXPECT_EQ(VrPlugin()->GetAudioDeviceGuid, nullptr);  // optional, absent
    EXPECT_FALSE(OpenVrOnStart());
    EXPECT_STREQ(LastShownMessage(), "No graphics device to share a VR render target with");
    EXPECT_EQ(VrPlugin(), nullptr);
    EXPECT_FALSE(VrState.active);
}

TEST(VrPlugin, RunsFramesTrackingAndEventsUntilTheDisplayIsLost) {
    Request("good");
    SetVrSharedTargetMaker(FakeTarget);
    ASSERT_EQ(StartVrCommand(), nullptr);
    EXPECT_TRUE(VrState.active);
    EXPECT_TRUE(VrState.viewActive);
    EXPECT_TRUE(VrFlag());
    EXPECT_EQ(Vr2DSetting(), 0);
    EXPECT_STREQ(StartVrCommand(), "Already open");

    for (int i = 0; i < 3; ++i) EXPECT_TRUE(SubmitVrFrame());
    WaitVrSubmitIdle();
    EXPECT_EQ(VrFramesSubmitted(), 3u);

    VrPose pose{};
    EXPECT_TRUE(IsVrTracking());
    ASSERT_TRUE(UpdateVrTrackingOnce(&pose));
    EXPECT_FLOAT_EQ(pose.heading, 0.5f);
    EXPECT_FLOAT_EQ(pose.pitch, -0.25f);
    EXPECT_FLOAT_EQ(pose.forward, 0.1f);

    PollVrEvents();  // the IPD change, then no event
    EXPECT_FLOAT_EQ(VrState.hmd.ipd, 0.066f);
    EXPECT_TRUE(VrState.active);
    // The headset off and on again pauses and resumes a single-player game.
    {
        GameView* const savedView = CurrentGameView;
        alignas(GameView) static unsigned char storage[sizeof(GameView)];
        std::memset(storage, 0, sizeof storage);
        CurrentGameView = reinterpret_cast<GameView*>(storage);
        GamePaused = 0;
        PollVrEvents();
        EXPECT_FALSE(VrState.visible);
        EXPECT_EQ(GamePaused, 1);
        PollVrEvents();
        EXPECT_TRUE(VrState.visible);
        EXPECT_EQ(GamePaused, 0);
        CurrentGameView = savedView;
    }
    PollVrEvents();  // display lost
    EXPECT_FALSE(VrState.active);
    EXPECT_STREQ(LastShownMessage(), "VR : headset display lost");
    EXPECT_EQ(VrPlugin(), nullptr);
    EXPECT_TRUE(VrState.viewActive);  // kept until exit
}

TEST(VrPlugin, SubmitErrorStopsVr) {
    Request("good");
    SetVrSharedTargetMaker(FakeTarget);
    ASSERT_EQ(StartVrCommand(), nullptr);
    WaitVrSubmitIdle();
    VrPlugin()->AcceptSharedTexture(nullptr);  // the plug-in loses its texture
    EXPECT_TRUE(SubmitVrFrame());
    EXPECT_FALSE(SubmitVrFrame());  // the error of the frame before
    EXPECT_STREQ(LastShownMessage(), "SubmitFrame : RenderTex not supplied");
    EXPECT_FALSE(VrState.active);
    EXPECT_EQ(VrPlugin(), nullptr);
}

TEST(VrPlugin, SwitchingOffForTheRunGoesBackToTheFirstAdapterInAWindow) {
    Request("good");
    SetVrSharedTargetMaker(FakeTarget);
    ASSERT_EQ(StartVrCommand(), nullptr);
    StopVr();
    const AdapterTableRecord savedTable = AdapterTable;
    const RequestedDisplayRecord savedDisplay = RequestedDisplay;
    AdapterTable.adapterCount = 2;
    AdapterTable.selectedAdapter = 1;
    Options.adapterSelect = 1;
    RequestedDisplay.windowed = false;

    SwitchVrOff();
    EXPECT_FALSE(VrFlag());
    EXPECT_FALSE(IsVrTracking());
    EXPECT_EQ(Options.adapterSelect, 0);
    EXPECT_EQ(AdapterTable.selectedAdapter, 0);
    EXPECT_TRUE(RequestedDisplay.windowed);

    // Already on the first adapter: the display is left as it is.
    RequestedDisplay.windowed = false;
    SwitchVrOff();
    EXPECT_FALSE(RequestedDisplay.windowed);
    AdapterTable = savedTable;
    RequestedDisplay = savedDisplay;
}

TEST(HeadTracking, NoClientIsInstalled) {
    EXPECT_EQ(LoadNPClient(), 2);
    EXPECT_FALSE(HeadTracker.available);
    EXPECT_FALSE(StartHeadTracking());
    EXPECT_FALSE(HeadTracker.running);
    EXPECT_EQ(GetHeadTrackerData().status, 1);
    UnloadNPClient();
    EXPECT_FALSE(HeadTracker.available);
}

TEST(ViewLayout, OneScreenThreeScreensAndVrEyes) {
    VrState = VrStateRec{};
    ViewLayout.screenCount = 1;
    RequestViewLayout();
    EXPECT_TRUE(ViewLayout.pending);
    UpdateViewLayout(800, 600);
    EXPECT_FALSE(ViewLayout.pending);
    EXPECT_EQ(ViewLayout.layout, 0);
    EXPECT_FLOAT_EQ(ViewLayout.aspect, 800.0f / 600.0f);
    ViewLayout.screenCount = 3;
    UpdateViewLayout(3 * 800, 600);
    EXPECT_EQ(ViewLayout.layout, 1);
    EXPECT_FLOAT_EQ(ViewLayout.leftColumn, -1.0f / 3.0f);
    EXPECT_FLOAT_EQ(ViewLayout.rightColumn, 1.0f / 3.0f);
    VrState.active = true;
    UpdateViewLayout(2400, 1080);
    EXPECT_EQ(ViewLayout.layout, 2);
    EXPECT_FLOAT_EQ(ViewLayout.aspect, 1200.0f / 1080.0f);
    VrState = VrStateRec{};
    ViewLayout.screenCount = 1;

    float lo = 0, hi = 0;
    for (float set : {5.0f, 200.0f, 75.0f}) {
        SetViewFov(set);
        float got = GetViewFov(&lo, &hi);
        EXPECT_FLOAT_EQ(got, set < 10 ? 10.0f : (set > 120 ? 120.0f : set));
    }
    EXPECT_EQ(lo, 10.0f);
    EXPECT_EQ(hi, 120.0f);
}
