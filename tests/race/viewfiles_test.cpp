// The three view files: the custom view of a car, the stored views of a
// track configuration and the user view settings. Each round-trips through
// its writer and reader, clamps what is out of range, reads the older
// versions its own way, and refuses a file that breaks off or holds a
// number that is not finite, changing nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>

#include "base/datafile.h"
#include "race/viewfiles.h"
#include "support/bytewriter.h"
#include "support/testutil.h"
#include "world/world.h"

namespace {

using testutil::ByteWriter;

class ViewFiles : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories("data/views");
        std::filesystem::create_directories("data/misc");
        std::memset(TheCustomView.carCode, 0, sizeof TheCustomView.carCode);
        CustomView::Reset(&TheCustomView);
        ClearTvCameras();
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all("data/views", ec);
        std::filesystem::remove("data/misc/views.bin", ec);
        std::memset(TheCustomView.carCode, 0, sizeof TheCustomView.carCode);
        CustomView::Reset(&TheCustomView);
        ClearTvCameras();
        CurrentWorld = nullptr;
    }
    static bool Write(const char* path, const ByteWriter& w) { return testutil::WriteBytes(path, w.bytes); }

    // A custom view file body: the mode bytes, three fields of view and two
    // blocks of floats (ten each, seven before version 9).
    static ByteWriter CustomFile(int version, const uint8_t modes[12], const float fovs[3], const float* custom,
                                 const float* driver) {
        ByteWriter w(version, CUSTOM_VIEW_MAGIC);
        for (int i = 0; i < 12; ++i) w.U8(modes[i]);
        for (int i = 0; i < 3; ++i) w.F32(fovs[i]);
        const int n = version >= 9 ? 10 : 7;
        for (int i = 0; i < n; ++i) w.F32(custom[i]);
        for (int i = 0; i < n; ++i) w.F32(driver[i]);
        return w;
    }
    static void Bind(const char* code) {
        std::memset(TheCustomView.carCode, 0, sizeof TheCustomView.carCode);
        std::memcpy(TheCustomView.carCode, code, 3);
    }
};

// Field by field: the records have padding.
bool Same(const TvCamera& a, const TvCamera& b) {
    return a.used == b.used && a.kind == b.kind && a.x == b.x && a.y == b.y && a.z == b.z && a.heading == b.heading &&
           a.pitch == b.pitch && a.speed == b.speed && a.fieldOfView == b.fieldOfView;
}
bool Same(const UserViewRecord& a, const UserViewRecord& b) {
    return a.equalWidths == b.equalWidths && a.monitorView == b.monitorView && a.selection[0] == b.selection[0] &&
           a.selection[1] == b.selection[1] && a.fieldOfView == b.fieldOfView && a.value == b.value &&
           a.centreWidth == b.centreWidth && a.sideWidth == b.sideWidth && a.value30 == b.value30 &&
           a.offset == b.offset;
}
bool Same(const UserViewSettings& a, const UserViewSettings& b) {
    for (int i = 0; i < USER_VIEW_RECORDS; ++i)
        if (!Same(a.records[i], b.records[i])) return false;
    return true;
}

const float kFovs[3] = {75.0f, 80.0f, 55.0f};
const float kCustom[10] = {5.0f, -4.0f, 0.25f, 0.1f, -0.2f, 0.5f, -0.05f, 1.0f, 2.0f, 3.0f};
const float kDriver[10] = {0.03f, 0.3f, -0.09f, -0.05f, 0.4f, 0.2f, 0.2f, 4.0f, 5.0f, 6.0f};

TEST_F(ViewFiles, ACustomViewRoundTripsThroughItsFile) {
    Bind("POR");
    CustomView& v = TheCustomView;
    v.drawMode = 2;
    v.clocksMode = 3;
    v.driverAndWheel = 1;
    v.mirrorMode = 0;
    v.accelerationShift = 0;
    v.lookFunction = 4;
    v.fieldOfView[0] = 70.5f;
    v.fieldOfView[2] = 45.25f;
    v.custom = ViewOffsets{-1.5f, 2.5f, 0.5f, 0.125f, -0.75f, 0.3f, 0.08f, {1.0f, 2.0f, 3.0f}};
    v.driver = ViewOffsets{-0.04f, 0.15f, 0.02f, -0.1f, 0.2f, 0.1f, -0.03f, {7.0f, 8.0f, 9.0f}};
    const CustomView kept = v;
    EXPECT_FALSE(SaveCustomView()) << "nothing changed: nothing written";
    EXPECT_FALSE(std::filesystem::exists("data/views/POR.cvw"));
    FlagCustomViewChanged();
    ASSERT_TRUE(SaveCustomView());
    EXPECT_EQ(v.changed, 0);
    EXPECT_EQ(std::filesystem::file_size("data/views/POR.cvw"), 136u);
    EXPECT_FALSE(std::filesystem::exists("data/views/POR.cvw.tmp"));
    CustomView::Reset(&v);
    ASSERT_TRUE(LoadCustomView());
    EXPECT_EQ(std::memcmp(&v, &kept, sizeof v), 0) << "every field back";

    // Binding another car saves the changed one and loads the other's
    // defaults; binding it back reads the file again.
    v.fieldOfView[1] = 66.0f;
    FlagCustomViewChanged();
    CustomView::BindToCar(&v, "XRAextra");
    EXPECT_STREQ(v.carCode, "XRA");
    EXPECT_EQ(v.fieldOfView[1], 90.0f) << "no file: the defaults";
    CustomView::BindToCar(&v, "POR");
    EXPECT_EQ(v.fieldOfView[1], 66.0f);
    // A code that is no file name binds nothing.
    CustomView::BindToCar(&v, "../");
    EXPECT_FALSE(CustomView::HasCar(&v));
}

TEST_F(ViewFiles, CustomViewReadersClampAndReadOldVersionsTheirWay) {
    struct Case {
        const char* what;
        int version;
        uint8_t modes[12];
        int draw, clocks, driverWheel, mirror, shift, look;
        bool driverBlockKept, sparesKept;
    } cases[] = {
        {"out of range bytes", 9, {7, 0, 3, 0, 4, 3, 3, 2, 5, 0, 0, 0}, 2, 2, 0, 2, 1, 0, true, true},
        {"in range", 9, {0, 0, 3, 0, 3, 2, 1, 0, 4, 0, 0, 0}, 0, 3, 2, 1, 0, 4, true, true},
        {"layout 2: no spares", 9, {1, 0, 2, 0, 1, 1, 1, 1, 1, 0, 0, 0}, 1, 1, 1, 1, 1, 1, true, false},
        {"layout 1: no driver block", 9, {1, 0, 1, 0, 1, 1, 1, 1, 1, 0, 0, 0}, 1, 1, 1, 1, 1, 1, false, false},
        {"version 8: seven floats", 8, {1, 0, 3, 0, 1, 1, 1, 1, 3, 0, 0, 0}, 1, 1, 1, 1, 1, 3, true, false},
        {"version 7: no look function", 7, {1, 0, 3, 0, 1, 1, 1, 1, 3, 0, 0, 0}, 1, 1, 1, 1, 1, 0, true, false},
    };
    Bind("BKG");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Write("data/views/BKG.cvw", CustomFile(c.version, c.modes, kFovs, kCustom, kDriver)));
        ASSERT_TRUE(LoadCustomView());
        const CustomView& v = TheCustomView;
        EXPECT_EQ(v.drawMode, c.draw);
        EXPECT_EQ(v.clocksMode, c.clocks);
        EXPECT_EQ(v.driverAndWheel, c.driverWheel);
        EXPECT_EQ(v.mirrorMode, c.mirror);
        EXPECT_EQ(v.accelerationShift, c.shift);
        EXPECT_EQ(v.lookFunction, c.look);
        EXPECT_EQ(v.fieldOfView[2], 55.0f);
        // The custom block clamped to its ranges; pitch and rotation as stored.
        EXPECT_EQ(v.custom.lateral, 2.0f);
        EXPECT_EQ(v.custom.forward, -3.0f);
        EXPECT_EQ(v.custom.vertical, 0.25f);
        EXPECT_EQ(v.custom.pitch, 0.1f);
        EXPECT_EQ(v.custom.rotation, -0.2f);
        EXPECT_EQ(v.custom.mirrorLateral, 0.4f);
        EXPECT_EQ(v.custom.mirrorVertical, -0.04f);
        EXPECT_EQ(v.custom.spare[2], c.sparesKept ? 3.0f : 0.0f);
        if (c.driverBlockKept) {
            EXPECT_EQ(v.driver.lateral, 0.03f);
            EXPECT_EQ(v.driver.forward, 0.2f) << "the driver's ranges";
            EXPECT_EQ(v.driver.vertical, -0.05f);
            EXPECT_EQ(v.driver.rotation, 0.4f);
            EXPECT_EQ(v.driver.mirrorVertical, 0.1f);
            EXPECT_EQ(v.driver.spare[0], c.sparesKept ? 4.0f : 0.0f);
        } else {
            const ViewOffsets zero{};
            EXPECT_EQ(std::memcmp(&v.driver, &zero, sizeof zero), 0);
        }
    }
}

TEST_F(ViewFiles, BrokenOrNewerCustomViewFilesLeaveTheDefaults) {
    Bind("BKG");
    const uint8_t modes[12] = {0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    float nan[10];
    std::memcpy(nan, kCustom, sizeof nan);
    nan[3] = std::numeric_limits<float>::quiet_NaN();
    float infinite[3] = {90.0f, std::numeric_limits<float>::infinity(), 60.0f};
    const ByteWriter files[] = {
        CustomFile(9, modes, kFovs, kCustom, kDriver).Cut(1),  // breaks off
        CustomFile(9, modes, kFovs, nan, kDriver),             // a pitch that is no number
        CustomFile(9, modes, infinite, kCustom, kDriver),      // an endless field of view
        CustomFile(11, modes, kFovs, kCustom, kDriver),        // newer than the reader
        CustomFile(6, modes, kFovs, kCustom, kDriver),         // older than the oldest read
    };
    CustomView defaults = TheCustomView;
    CustomView::Reset(&defaults);
    for (const ByteWriter& f : files) {
        SCOPED_TRACE(&f - files);
        TheCustomView.drawMode = 2;  // something the reset puts back
        ASSERT_TRUE(Write("data/views/BKG.cvw", f));
        LoadCustomView();
        EXPECT_EQ(std::memcmp(&TheCustomView, &defaults, sizeof defaults), 0);
    }
}

TEST_F(ViewFiles, StoredViewsRoundTripAndClampTheirSlotCount) {
    char name[64];
    ASSERT_TRUE(TvCameraFileName(name, sizeof name, "velkorring", 2));
    EXPECT_STREQ(name, "data\\views\\velkorring2.tvw");
    EXPECT_FALSE(TvCameraFileName(name, sizeof name, "../etc", 1));
    World* w = new World();
    std::snprintf(w->trackName, sizeof w->trackName, "velkorring");
    w->configuration = 2;
    CurrentWorld = w;
    // Leaving without storing a view writes nothing but clears the slots.
    TvCameras[4].used = 1;
    SaveTvCameras();
    EXPECT_FALSE(std::filesystem::exists("data/views/velkorring2.tvw"));
    EXPECT_EQ(TvCameras[4].used, 0);
    // Stored views go out and come back.
    TvCameras[1] = TvCamera{1, TV_CAMERA_FREE, 10 * 65536, -20 * 65536, 3 * 65536, 0xC000, 0x0800, 12.5f, 70.0f};
    TvCameras[9] = TvCamera{1, TV_CAMERA_FOLLOWING, 0, -6 * 65536, 2 * 65536, 0, 0xF000, 1.0f, 45.0f};
    const TvCamera one = TvCameras[1], nine = TvCameras[9];
    TvCamera::Clear(5);
    EXPECT_EQ(TvCamerasChanged, 1);
    SaveTvCameras();
    EXPECT_EQ(std::filesystem::file_size("data/views/velkorring2.tvw"), 292u);
    EXPECT_EQ(TvCameras[1].used, 0) << "cleared after saving";
    LoadTvCameras();
    EXPECT_TRUE(Same(TvCameras[1], one));
    EXPECT_TRUE(Same(TvCameras[9], nine));
    EXPECT_EQ(TvCamerasChanged, 0);

    // A file claiming 200 slots reads ten; one claiming 3 fills 0..2.
    struct Case {
        int count, records;
        int used;
    } cases[] = {{200, 10, 10}, {3, 3, 3}, {0, 0, 0}};
    for (const Case& c : cases) {
        ByteWriter f(0, TV_CAMERA_MAGIC);
        f.U8(0).U8(uint32_t(c.count)).U8(0).U8(0);
        for (int i = 0; i < c.records; ++i) f.U8(1).U8(1).U8(0).U8(0).I32(i).I32(0).I32(0).I16(0).I16(0).F32(1).F32(60);
        ASSERT_TRUE(Write("data/views/velkorring2.tvw", f));
        LoadTvCameras();
        int used = 0;
        for (const TvCamera& t : TvCameras) used += t.used;
        EXPECT_EQ(used, c.used) << c.count;
        if (c.used) {
            EXPECT_EQ(TvCameras[c.used - 1].x, c.used - 1);
        }
    }
    // Cut short, or a speed that is no number: no slot filled.
    ByteWriter cut(0, TV_CAMERA_MAGIC);
    cut.U8(0).U8(2).U8(0).U8(0).U8(1).U8(1).Zeros(26).U8(1);
    ByteWriter nan(0, TV_CAMERA_MAGIC);
    nan.U8(0).U8(1).U8(0).U8(0).U8(1).U8(1).U8(0).U8(0).I32(0).I32(0).I32(0).I16(0).I16(0);
    nan.F32(std::numeric_limits<float>::quiet_NaN()).F32(60);
    for (const ByteWriter* f : {&cut, &nan}) {
        ASSERT_TRUE(Write("data/views/velkorring2.tvw", *f));
        LoadTvCameras();
        for (const TvCamera& t : TvCameras) EXPECT_EQ(t.used, 0);
    }
    CurrentWorld = nullptr;
    delete w;
}

TEST_F(ViewFiles, UserViewSettingsRoundTripClampAndReadVersionOne) {
    UserViewSettings::SetDefaults(&UserViews, false);
    EXPECT_EQ(UserViews.records[1].selection[0], 1);
    EXPECT_EQ(UserViews.records[2].fieldOfView, 60.0f);
    UserViewSettings::SetDefaults(&UserViews, true);
    EXPECT_EQ(UserViews.records[1].selection[0], 0);
    EXPECT_EQ(UserViews.records[1].selection[1], 1);
    UserViews.records[0] = UserViewRecord{0, 2, {3, 4}, 100.0f, 12.5f, 2048, 1600, 33.0f, -0.5f};
    UserViews.records[2].monitorView = 1;
    const UserViewSettings kept = UserViews;
    ASSERT_TRUE(SaveUserViews());
    EXPECT_EQ(std::filesystem::file_size("data/misc/views.bin"), 156u);
    UserViewSettings::SetDefaults(&UserViews, false);
    LoadUserViews(true);
    EXPECT_TRUE(Same(UserViews, kept));

    // Clamps of one record; a version 1 file fills record 0 only.
    auto record = [](ByteWriter& w, int select, float value, int centre, int side, float offset) {
        w.U8(1).U8(0).U8(0).U8(0).I32(select).I32(-3).I32(0).F32(90).F32(value).I32(centre).I32(side).F32(30).F32(offset);
        w.I32(0).I32(0);
    };
    ByteWriter v1(1, USER_VIEWS_MAGIC);
    v1.I32(0);
    record(v1, 9, 25.0f, 500, 5000, 2.0f);
    record(v1, 0, 0.0f, 1024, 1024, 0.0f);  // read and dropped
    ASSERT_TRUE(Write("data/misc/views.bin", v1));
    LoadUserViews(false);
    const UserViewRecord& r = UserViews.records[0];
    EXPECT_EQ(r.selection[0], 5);
    EXPECT_EQ(r.selection[1], 0);
    EXPECT_EQ(r.value, 20.0f);
    EXPECT_EQ(r.centreWidth, 1024);
    EXPECT_EQ(r.sideWidth, 4096);
    EXPECT_EQ(r.offset, 0.75f);
    UserViewSettings defaults;
    UserViewSettings::SetDefaults(&defaults, false);
    EXPECT_TRUE(Same(UserViews.records[1], defaults.records[1]));
    EXPECT_TRUE(Same(UserViews.records[2], defaults.records[2]));

    // A version 2 file cut inside its last record, or with a field of view
    // that is no number, leaves every record at its default.
    ByteWriter cut(2, USER_VIEWS_MAGIC);
    cut.I32(0);
    for (int i = 0; i < 3; ++i) record(cut, 2, 5.0f, 2000, 2000, 0.1f);
    cut.Cut(4);
    ByteWriter nan(2, USER_VIEWS_MAGIC);
    nan.I32(0);
    for (int i = 0; i < 3; ++i) record(nan, 2, 5.0f, 2000, 2000, 0.1f);
    const float bad = std::numeric_limits<float>::quiet_NaN();
    std::memcpy(&nan.bytes[12 + 48 + 16], &bad, 4);
    for (const ByteWriter* f : {&cut, &nan}) {
        ASSERT_TRUE(Write("data/misc/views.bin", *f));
        LoadUserViews(false);
        EXPECT_TRUE(Same(UserViews, defaults));
    }
}

}  // namespace
