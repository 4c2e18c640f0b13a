// The custom view, stored views and user view settings files.
#include "race/viewfiles.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/datafile.h"
#include "world/world.h"

CustomView TheCustomView = {};
TvCamera TvCameras[TV_CAMERA_SLOTS] = {};
int32_t TvCamerasChanged = 0;
UserViewSettings UserViews = {};

namespace {

// The body bytes of a custom view file: the mode bytes, three fields of
// view and two offset blocks of ten (seven before version 9) floats.
constexpr int kModeBytes = 12;
constexpr int kBlockFloatsOld = 7, kBlockFloats = 10;
// Per record of the stored views: used, kind, two reserved, x, y, z,
// heading, pitch, speed, field of view.
constexpr int kTvHeadBytes = 4;
constexpr int kUserRecordBytes = 48;

// Defaults of the custom view.
constexpr int32_t kDrawMode = 1, kClocksMode = 2, kMirrorMode = 2, kAccelerationShift = 1;
constexpr float kFov01 = 90.0f, kFov2 = 60.0f;

// The offset ranges the reader enforces (lateral, forward, vertical, the
// two mirror offsets); pitch and rotation are not clamped.
struct OffsetRanges {
    float lateral[2], forward[2], vertical[2], mirrorLateral[2], mirrorVertical[2];
};
constexpr OffsetRanges kCustomRanges{{-2.0f, 2.0f}, {-3.0f, 3.0f}, {-0.6f, 0.6f}, {0.0f, 0.4f}, {-0.04f, 0.1f}};
constexpr OffsetRanges kDriverRanges{{-0.05f, 0.05f}, {0.0f, 0.2f}, {-0.05f, 0.05f}, {0.0f, 0.4f}, {-0.04f, 0.1f}};

float Clamp(float v, const float range[2]) { return v < range[0] ? range[0] : (v > range[1] ? range[1] : v); }

int32_t ClampInt(int32_t v, int32_t low, int32_t high) { return v < low ? low : (v > high ? high : v); }

// Reads n floats; false when one is not finite.
bool ReadFinite(DataFile* s, float* out, int n) {
    for (int i = 0; i < n; ++i) {
        out[i] = s->ReadFloat();
        if (!std::isfinite(out[i])) return false;
    }
    return true;
}

bool ReadBlock(DataFile* s, int32_t version, int layout, const OffsetRanges& r, ViewOffsets* out) {
    float f[kBlockFloats] = {};
    const int n = version > 8 ? kBlockFloats : kBlockFloatsOld;
    if (!ReadFinite(s, f, n)) return false;
    if (version > 8 && layout < 3) f[7] = f[8] = f[9] = 0.0f;
    out->lateral = Clamp(f[0], r.lateral);
    out->forward = Clamp(f[1], r.forward);
    out->vertical = Clamp(f[2], r.vertical);
    out->pitch = f[3];
    out->rotation = f[4];
    out->mirrorLateral = Clamp(f[5], r.mirrorLateral);
    out->mirrorVertical = Clamp(f[6], r.mirrorVertical);
    for (int i = 0; i < 3; ++i) out->spare[i] = f[7 + i];
    return true;
}

void WriteBlock(DataFile* s, const ViewOffsets& o) {
    const float f[kBlockFloats] = {o.lateral,       o.forward,        o.vertical, o.pitch,    o.rotation,
                                   o.mirrorLateral, o.mirrorVertical, o.spare[0], o.spare[1], o.spare[2]};
    for (float v : f) s->WriteFloat(v);
}

void CustomViewPath(char* out, int size, const char* code) { std::snprintf(out, size, "data\\views\\%s.cvw", code); }

}  // namespace

// ---- Custom view ---------------------------------------------------------------------

void CustomView::ClearCustomOffsets(CustomView* view) { view->custom = ViewOffsets{}; }
void CustomView::ClearDriverOffsets(CustomView* view) { view->driver = ViewOffsets{}; }

void CustomView::Reset(CustomView* view) {
    char code[sizeof view->carCode];
    std::memcpy(code, view->carCode, sizeof code);
    *view = CustomView{};
    std::memcpy(view->carCode, code, sizeof code);
    view->drawMode = kDrawMode;
    view->clocksMode = kClocksMode;
    view->driverAndWheel = 0;
    view->mirrorMode = kMirrorMode;
    view->accelerationShift = kAccelerationShift;
    view->lookFunction = 0;
    view->fieldOfView[0] = view->fieldOfView[1] = kFov01;
    view->fieldOfView[2] = kFov2;
    ClearCustomOffsets(view);
    ClearDriverOffsets(view);
}

bool CustomView::HasCar(const CustomView* view) { return view->carCode[0] != 0; }

bool IsViewFileCode(const char* code) {
    if (!code || !code[0]) return false;
    for (int i = 0; code[i]; ++i)
        if (i >= 3 || !std::isalnum(static_cast<unsigned char>(code[i]))) return false;
    return true;
}

void CustomView::BindToCar(CustomView* view, const char* carCode) {
    char code[4] = {};
    if (carCode) std::strncpy(code, carCode, 3);
    if (std::strncmp(code, view->carCode, 3) == 0) return;
    if (view == &TheCustomView) SaveCustomView();
    std::memset(view->carCode, 0, sizeof view->carCode);
    // Only a code of three letters or digits names a file.
    if (std::strlen(code) < 3 || !IsViewFileCode(code)) return;
    std::memcpy(view->carCode, code, 3);
    if (view == &TheCustomView) LoadCustomView();
}

bool CustomView::Read(CustomView* view, DataFile* s, int32_t version) {
    if (version < CUSTOM_VIEW_OLDEST_VERSION) return true;  // older files keep the defaults
    const int floats = version > 8 ? kBlockFloats : kBlockFloatsOld;
    if (!s->Holds(1, kModeBytes + 4 * (CUSTOM_VIEW_FOVS + 2 * floats))) return false;
    CustomView v = *view;
    uint8_t b[kModeBytes];
    s->ReadBlock(b, sizeof b);
    v.drawMode = b[0] > 2 ? 2 : b[0];
    const int layout = b[2];
    v.clocksMode = b[4] >= 4 ? kClocksMode : b[4];
    v.driverAndWheel = b[5] >= 3 ? 0 : b[5];
    v.mirrorMode = b[6] >= 3 ? kMirrorMode : b[6];
    v.accelerationShift = b[7] >= 2 ? 1 : b[7];
    v.lookFunction = (b[8] >= 5 || version < 8) ? 0 : b[8];
    if (!ReadFinite(s, v.fieldOfView, CUSTOM_VIEW_FOVS)) return false;
    if (!ReadBlock(s, version, layout, kCustomRanges, &v.custom)) return false;
    if (!ReadBlock(s, version, layout, kDriverRanges, &v.driver)) return false;
    if (layout < 2) ClearDriverOffsets(&v);
    if (version >= 10) {
        if (!s->Holds(1, sizeof v.mirrorAngles)) return false;
        for (auto& set : v.mirrorAngles)
            for (auto& mirror : set) {
                mirror[0] = static_cast<int16_t>(ClampInt(s->ReadShort(), -MIRROR_ANGLE_X_LIMIT, MIRROR_ANGLE_X_LIMIT));
                mirror[1] = static_cast<int16_t>(ClampInt(s->ReadShort(), -MIRROR_ANGLE_Y_LIMIT, MIRROR_ANGLE_Y_LIMIT));
            }
    }
    *view = v;
    return true;
}

void CustomView::Write(const CustomView* view, DataFile* s) {
    const uint8_t b[kModeBytes] = {static_cast<uint8_t>(view->drawMode),
                                   0,
                                   CUSTOM_VIEW_LAYOUT_LEVEL,
                                   0,
                                   static_cast<uint8_t>(view->clocksMode),
                                   static_cast<uint8_t>(view->driverAndWheel),
                                   static_cast<uint8_t>(view->mirrorMode),
                                   static_cast<uint8_t>(view->accelerationShift),
                                   static_cast<uint8_t>(view->lookFunction),
                                   0,
                                   0,
                                   0};
    s->WriteBlock(b, sizeof b);
    for (float f : view->fieldOfView) s->WriteFloat(f);
    WriteBlock(s, view->custom);
    WriteBlock(s, view->driver);
    for (const auto& set : view->mirrorAngles)
        for (const auto& mirror : set) {
            s->WriteShort(mirror[0]);
            s->WriteShort(mirror[1]);
        }
}

bool LoadCustomView() {
    CustomView::Reset(&TheCustomView);
    if (!IsViewFileCode(TheCustomView.carCode)) return false;
    char path[64];
    CustomViewPath(path, sizeof path, TheCustomView.carCode);
    DataFile s;
    int32_t version = 0;
    if (!s.OpenRead(nullptr, path, CUSTOM_VIEW_MAGIC, &version, CUSTOM_VIEW_VERSION, false)) return false;
    const bool read = CustomView::Read(&TheCustomView, &s, version);
    if (!read) CustomView::Reset(&TheCustomView);
    s.Close();
    return read;
}

bool SaveCustomView() {
    if (!TheCustomView.changed) return false;
    TheCustomView.changed = 0;
    if (!IsViewFileCode(TheCustomView.carCode)) return false;
    char path[64];
    CustomViewPath(path, sizeof path, TheCustomView.carCode);
    DataFile s;
    if (!s.CreateWriteSafe(nullptr, path, CUSTOM_VIEW_MAGIC, CUSTOM_VIEW_VERSION)) return false;
    CustomView::Write(&TheCustomView, &s);
    return s.Close();
}

void FlagCustomViewChanged() { TheCustomView.changed = 1; }

// ---- Stored views ---------------------------------------------------------------------

void TvCamera::Clear(int slot) {
    if (slot < 0 || slot >= TV_CAMERA_SLOTS) return;
    TvCameras[slot] = TvCamera{};
    TvCamerasChanged = 1;
}

void ClearTvCameras() {
    for (TvCamera& c : TvCameras) c = TvCamera{};
    TvCamerasChanged = 0;
}

bool TvCameraFileName(char* out, int size, const char* trackName, int configuration) {
    if (!trackName || !trackName[0]) return false;
    for (const char* p = trackName; *p; ++p)
        if (!std::isalnum(static_cast<unsigned char>(*p)) && *p != '_' && *p != '-') return false;
    return std::snprintf(out, size, "data\\views\\%s%d.tvw", trackName, configuration) < size;
}

bool ReadTvCameras(DataFile* s) {
    for (TvCamera& c : TvCameras) c = TvCamera{};
    uint8_t head[kTvHeadBytes];
    if (!s->ReadBlock(head, sizeof head)) return false;
    const int count = head[1] > TV_CAMERA_SLOTS ? TV_CAMERA_SLOTS : head[1];
    if (!s->Holds(count, TV_CAMERA_RECORD_BYTES)) return false;
    TvCamera read[TV_CAMERA_SLOTS] = {};
    for (int i = 0; i < count; ++i) {
        TvCamera& c = read[i];
        c.used = static_cast<uint8_t>(s->ReadByte());
        c.kind = static_cast<uint8_t>(s->ReadByte());
        s->Skip(2);
        c.x = s->ReadInt();
        c.y = s->ReadInt();
        c.z = s->ReadInt();
        c.heading = static_cast<uint16_t>(s->ReadShort());
        c.pitch = static_cast<uint16_t>(s->ReadShort());
        float f[2];
        if (!ReadFinite(s, f, 2)) return false;
        c.speed = f[0];
        c.fieldOfView = f[1];
    }
    for (int i = 0; i < TV_CAMERA_SLOTS; ++i) TvCameras[i] = read[i];
    return true;
}

void WriteTvCameras(DataFile* s) {
    const uint8_t head[kTvHeadBytes] = {0, TV_CAMERA_SLOTS, 0, 0};
    s->WriteBlock(head, sizeof head);
    for (const TvCamera& c : TvCameras) {
        s->WriteByte(c.used);
        s->WriteByte(c.kind);
        s->WriteByte(0);
        s->WriteByte(0);
        s->WriteInt(c.x);
        s->WriteInt(c.y);
        s->WriteInt(c.z);
        s->WriteShort(c.heading);
        s->WriteShort(c.pitch);
        s->WriteFloat(c.speed);
        s->WriteFloat(c.fieldOfView);
    }
}

void LoadTvCameras() {
    ClearTvCameras();
    const World* w = CurrentWorld;
    char path[96];
    if (!w || !TvCameraFileName(path, sizeof path, w->trackName, w->configuration)) return;
    DataFile s;
    int32_t version = 0;
    if (!s.OpenRead(nullptr, path, TV_CAMERA_MAGIC, &version, TV_CAMERA_VERSION, false)) return;
    ReadTvCameras(&s);
    s.Close();
    TvCamerasChanged = 0;
}

void SaveTvCameras() {
    const World* w = CurrentWorld;
    char path[96];
    if (TvCamerasChanged && w && TvCameraFileName(path, sizeof path, w->trackName, w->configuration)) {
        DataFile s;
        if (s.CreateWriteSafe(nullptr, path, TV_CAMERA_MAGIC, TV_CAMERA_VERSION)) {
            WriteTvCameras(&s);
            s.Close();
        }
    }
    ClearTvCameras();
}

// ---- User view settings ------------------------------------------------------------

bool UserViewRecord::Read(UserViewRecord* record, DataFile* s) {
    if (!s->Holds(1, kUserRecordBytes)) return false;
    UserViewRecord r = *record;
    r.equalWidths = static_cast<uint8_t>(s->ReadByte());
    r.monitorView = static_cast<uint8_t>(s->ReadByte());
    s->Skip(2);
    r.selection[0] = ClampInt(s->ReadInt(), 0, 5);
    r.selection[1] = ClampInt(s->ReadInt(), 0, 5);
    s->Skip(4);
    float f[2];
    if (!ReadFinite(s, f, 2)) return false;
    r.fieldOfView = f[0];
    r.value = f[1] < 0.0f ? 0.0f : (f[1] > 20.0f ? 20.0f : f[1]);
    r.centreWidth = ClampInt(s->ReadInt(), 1024, 4096);
    r.sideWidth = ClampInt(s->ReadInt(), 1024, 4096);
    if (!ReadFinite(s, f, 2)) return false;
    r.value30 = f[0];
    r.offset = f[1] < -0.75f ? -0.75f : (f[1] > 0.75f ? 0.75f : f[1]);
    s->Skip(8);
    *record = r;
    return true;
}

void UserViewRecord::Write(const UserViewRecord* r, DataFile* s) {
    s->WriteByte(r->equalWidths);
    s->WriteByte(r->monitorView);
    s->WriteByte(0);
    s->WriteByte(0);
    s->WriteInt(r->selection[0]);
    s->WriteInt(r->selection[1]);
    s->WriteInt(0);
    s->WriteFloat(r->fieldOfView);
    s->WriteFloat(r->value);
    s->WriteInt(r->centreWidth);
    s->WriteInt(r->sideWidth);
    s->WriteFloat(r->value30);
    s->WriteFloat(r->offset);
    s->WriteInt(0);
    s->WriteInt(0);
}

void UserViewSettings::SetDefaults(UserViewSettings* settings, bool driverLeft) {
    for (int i = 0; i < USER_VIEW_RECORDS; ++i) {
        UserViewRecord& r = settings->records[i];
        r = UserViewRecord{};
        r.equalWidths = 1;
        r.fieldOfView = i == 2 ? 60.0f : 90.0f;
        r.centreWidth = r.sideWidth = 1024;
        r.value30 = 30.0f;
    }
    settings->records[1].selection[0] = driverLeft ? 0 : 1;
    settings->records[1].selection[1] = driverLeft ? 1 : 0;
    settings->records[2].selection[0] = settings->records[2].selection[1] = 1;
}

bool UserViewSettings::Read(UserViewSettings* settings, DataFile* s, int32_t version) {
    if (version < 1) return true;
    UserViewSettings v = *settings;
    s->Skip(4);
    if (!UserViewRecord::Read(&v.records[0], s)) return false;
    if (version >= 2) {
        if (!UserViewRecord::Read(&v.records[1], s) || !UserViewRecord::Read(&v.records[2], s)) return false;
    } else {
        UserViewRecord dropped{};
        if (!UserViewRecord::Read(&dropped, s)) return false;
    }
    *settings = v;
    return true;
}

void LoadUserViews(bool driverLeft) {
    UserViewSettings::SetDefaults(&UserViews, driverLeft);
    DataFile s;
    int32_t version = 0;
    if (!s.OpenRead(nullptr, USER_VIEWS_FILE, USER_VIEWS_MAGIC, &version, USER_VIEWS_VERSION, false)) return;
    UserViewSettings::Read(&UserViews, &s, version);
    s.Close();
}

bool SaveUserViews() {
    DataFile s;
    if (!s.CreateWriteSafe(nullptr, USER_VIEWS_FILE, USER_VIEWS_MAGIC, USER_VIEWS_VERSION)) return false;
    s.WriteInt(0);
    for (const UserViewRecord& r : UserViews.records) UserViewRecord::Write(&r, &s);
    return s.Close();
}
