// The files of our own that the device services keep: the controller
// profile, keyboard steering and the radio list.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/datafile.h"
#include "base/language.h"
#include "base/services.h"
#include "devices/controls.h"
#include "devices/music.h"

namespace {

constexpr const char* kProfileMagic = "VKRCON";
constexpr int32_t kProfileVersion = 1;
constexpr uint32_t kProfileBody = 4 + 8 + AXIS_FUNCTIONS * 8 + CONTROL_FUNCTIONS * 4;  // 344

constexpr const char* kKbsMagic = "VKRKBS";
constexpr int32_t kKbsVersion = 1;
constexpr uint32_t kKbsBody = 4 + 5 * 4 + 4 * 4;  // 40

constexpr const char* kRadioMagic = "VKRRAD";
constexpr int32_t kRadioVersion = 1;

bool InRange(float v, float lo, float hi) { return v >= lo && v <= hi; }  // false for NaN

void ProfilePath(const char* name, char* out, size_t size) {
    std::snprintf(out, size, "data\\misc\\%s.con", name);
}
void KbsPath(const char* name, char* out, size_t size) {
    std::snprintf(out, size, "data\\misc\\%s.kbs", name);
}

bool ValidPair(const ButtonPair& p) {
    return p.button >= -1 && p.button < BUTTON_STATES && p.key >= -1 && p.key < KEY_CODES;
}

bool ValidProfile(const ControllerProfile& c) {
    if (!InRange(c.wheelTurn, 10.0f, 1080.0f) || c.pedalInput > 2 || c.clutchInput > 1 ||
        c.handbrakeInput > 1 || c.mouseXScale < MOUSE_SCALE_MIN || c.mouseXScale > MOUSE_SCALE_MAX ||
        c.mouseYScale < MOUSE_SCALE_MIN || c.mouseYScale > MOUSE_SCALE_MAX || c.forceFeedback > 1 || c.removeDeadzones > 1)
        return false;
    for (const AxisAssignment& a : c.axes) {
        if (a.axis < AXIS_MOUSE_X || a.axis >= MAX_CONTROLLERS * CONTROLLER_AXES || a.invert < 0 ||
            a.invert > 1)
            return false;
        if (a.minimum < -2000 || a.maximum > 2000 || a.minimum >= a.maximum) return false;
    }
    for (const ButtonPair& p : c.buttons)
        if (!ValidPair(p)) return false;
    return true;
}

void ReadPair(DataFile& f, ButtonPair* p) {
    p->button = int16_t(f.ReadShort());
    p->key = int16_t(f.ReadShort());
}
void WritePair(DataFile& f, const ButtonPair& p) {
    f.WriteShort(p.button);
    f.WriteShort(p.key);
}

}  // namespace

// Controller profile: the settings bytes, then the axis functions, then the
// button pairs of every control function (see docs/formats.md).
bool LoadControls(const char* name) {
    char path[256];
    ProfilePath(name, path, sizeof path);
    if (!FileExists(path)) return false;
    DataFile f;
    int32_t version = 0;
    if (!f.OpenRead(nullptr, path, kProfileMagic, &version, kProfileVersion, false)) {
        ShowMessage2(nullptr, Tx(TX_3g_err_read), path);
        return false;
    }
    ControllerProfile c{};
    bool ok = f.size == DATAFILE_HEADER_SIZE + kProfileBody;
    c.wheelTurn = f.ReadFloat();
    c.pedalInput = uint8_t(f.ReadByte());
    c.clutchInput = uint8_t(f.ReadByte());
    c.handbrakeInput = uint8_t(f.ReadByte());
    c.mouseXScale = uint8_t(f.ReadByte());
    c.mouseYScale = uint8_t(f.ReadByte());
    c.forceFeedback = uint8_t(f.ReadByte());
    c.removeDeadzones = uint8_t(f.ReadByte());
    f.ReadByte();
    for (AxisAssignment& a : c.axes) {
        a.axis = int16_t(f.ReadShort());
        a.invert = int16_t(f.ReadShort());
        a.minimum = int16_t(f.ReadShort());
        a.maximum = int16_t(f.ReadShort());
    }
    for (ButtonPair& p : c.buttons) ReadPair(f, &p);
    f.Close();
    if (!ok || !ValidProfile(c)) {
        ShowMessage2(nullptr, Tx(TX_3g_filecorr), path);
        return false;
    }
    ApplyFixedKeys(&c);  // the file cannot move a fixed key
    Controls = c;
    ControllerList.wheelTurn = c.wheelTurn;
    return true;
}

bool SaveControls(const char* name) {
    char path[256];
    ProfilePath(name, path, sizeof path);
    DataFile f;
    if (!f.CreateWriteSafe(nullptr, path, kProfileMagic, kProfileVersion)) return false;
    const ControllerProfile& c = Controls;
    f.WriteFloat(c.wheelTurn);
    f.WriteByte(c.pedalInput);
    f.WriteByte(c.clutchInput);
    f.WriteByte(c.handbrakeInput);
    f.WriteByte(c.mouseXScale);
    f.WriteByte(c.mouseYScale);
    f.WriteByte(c.forceFeedback);
    f.WriteByte(c.removeDeadzones);
    f.WriteByte(0);
    for (const AxisAssignment& a : c.axes) {
        f.WriteShort(a.axis);
        f.WriteShort(a.invert);
        f.WriteShort(a.minimum);
        f.WriteShort(a.maximum);
    }
    for (const ButtonPair& p : c.buttons) WritePair(f, p);
    return f.Close();
}

int LoadKbsFile(const char* name) {
    char path[256];
    KbsPath(name, path, sizeof path);
    DataFile f;
    int32_t version = 0;
    if (!f.OpenRead(nullptr, path, kKbsMagic, &version, kKbsVersion, false)) return 0;
    KeyboardSteering k{};
    bool ok = f.size == DATAFILE_HEADER_SIZE + kKbsBody;
    k.keyboardSteer = uint8_t(f.ReadByte());
    f.Skip(3);
    k.steerRate = f.ReadFloat();
    k.returnRate = f.ReadFloat();
    k.fastMul = f.ReadFloat();
    k.slowMul = f.ReadFloat();
    k.mouseNonLinear = f.ReadFloat();
    for (ButtonPair& p : k.steerKeys) ReadPair(f, &p);
    f.Close();
    ok = ok && k.keyboardSteer <= 1 && InRange(k.steerRate, 0, 1) && InRange(k.returnRate, 0, 1) &&
         InRange(k.fastMul, 1, 3) && InRange(k.slowMul, 0, 1) && InRange(k.mouseNonLinear, 0, 1);
    for (const ButtonPair& p : k.steerKeys) ok = ok && ValidPair(p);
    if (!ok) return 0;
    KbSteering = k;
    for (int i = 0; i < 4; ++i) Controls.buttons[CF_STEER_LEFT + i] = k.steerKeys[i];
    return 1;
}

int SaveKbsFile(const char* name) {
    char path[256];
    KbsPath(name, path, sizeof path);
    for (int i = 0; i < 4; ++i) KbSteering.steerKeys[i] = Controls.buttons[CF_STEER_LEFT + i];
    DataFile f;
    if (!f.CreateWriteSafe(nullptr, path, kKbsMagic, kKbsVersion)) return 0;
    const KeyboardSteering& k = KbSteering;
    f.WriteByte(k.keyboardSteer);
    f.WriteByte(0);
    f.WriteByte(0);
    f.WriteByte(0);
    f.WriteFloat(k.steerRate);
    f.WriteFloat(k.returnRate);
    f.WriteFloat(k.fastMul);
    f.WriteFloat(k.slowMul);
    f.WriteFloat(k.mouseNonLinear);
    for (const ButtonPair& p : k.steerKeys) WritePair(f, p);
    return f.Close() ? 1 : 0;
}

// Radio list: a channel count, then per channel its name and its tracks.
namespace {
void DefaultRadio() {
    Radio.channelCount = 1;
    std::memset(&Radio.channels[0], 0, sizeof Radio.channels[0]);
    std::snprintf(Radio.channels[0].name, RADIO_NAME_BYTES, "Setup");
    Radio.channel = -1;
    Radio.track = -1;
    Radio.trackName[0] = 0;
    Radio.stalled = false;
}

bool ReadName(DataFile& f, char* out) {
    if (!f.ReadBlock(out, RADIO_NAME_BYTES)) return false;
    return out[RADIO_NAME_BYTES - 1] == 0;  // the field always ends with a zero
}
}  // namespace

bool LoadRadioList(const char* name) {
    DataFile f;
    int32_t version = 0;
    if (!f.OpenRead(nullptr, name, kRadioMagic, &version, kRadioVersion, false)) {
        DefaultRadio();
        return false;
    }
    static RadioChannel channels[RADIO_MAX_CHANNELS];
    std::memset(channels, 0, sizeof channels);
    int count = f.ReadByte();
    bool ok = count >= 1 && count <= RADIO_MAX_CHANNELS;
    for (int c = 0; ok && c < count; ++c) {
        ok = ReadName(f, channels[c].name);
        int tracks = f.ReadByte();
        ok = ok && tracks >= 0 && tracks <= RADIO_MAX_TRACKS;
        for (int t = 0; ok && t < tracks; ++t) ok = ReadName(f, channels[c].tracks[t]);
        channels[c].trackCount = ok ? tracks : 0;
    }
    ok = ok && f.ReadByte() == -1;  // nothing after the last channel
    f.Close();
    if (!ok) {
        ShowMessage2(nullptr, Tx(TX_3g_filecorr), name);
        DefaultRadio();
        return false;
    }
    Radio.channelCount = count;
    std::memcpy(Radio.channels, channels, sizeof channels);
    Radio.channel = -1;
    Radio.track = -1;
    Radio.trackName[0] = 0;
    Radio.stalled = false;
    return true;
}

bool SaveRadioList(const char* name) {
    int count = Radio.channelCount;
    if (count < 1 || count > RADIO_MAX_CHANNELS) return false;
    DataFile f;
    if (!f.CreateWriteSafe(nullptr, name, kRadioMagic, kRadioVersion)) return false;
    f.WriteByte(count);
    for (int c = 0; c < count; ++c) {
        const RadioChannel& ch = Radio.channels[c];
        int tracks =
            ch.trackCount < 0 ? 0 : (ch.trackCount > RADIO_MAX_TRACKS ? RADIO_MAX_TRACKS : ch.trackCount);
        f.WriteString(ch.name, RADIO_NAME_BYTES);
        f.WriteByte(tracks);
        for (int t = 0; t < tracks; ++t) f.WriteString(ch.tracks[t], RADIO_NAME_BYTES);
    }
    return f.Close();
}
