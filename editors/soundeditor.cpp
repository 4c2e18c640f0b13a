// The car sound editor (editors/soundeditor.h).
#include "editors/soundeditor.h"

#include <strings.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/services.h"
#include "car/car.h"
#include "car/carcatalogue.h"
#include "devices/sound.h"
#include "devices/wave.h"
#include "platform/files.h"
#include "race/services.h"
#include "race/services.h"
#include "shell/buttons.h"
#include "shell/profile.h"
#include "shell/rows.h"
#include "shell/textdialog.h"
#include "shell/uicolours.h"

SoundEditBufferRecord SoundEditBuffer = {};

namespace {

constexpr const char* kEngineFolder = "data\\engine\\%s.eng";
constexpr const char* kWaveFolder = "data\\engine\\%s.wav";
// Exported waves: the rate the engine sounds are recorded at.
constexpr int32_t kWaveRate = 44100;
constexpr int kPackNameLength = 28;
// Steps the recording speeds are kept at (rpm).
constexpr float kTurboRpmStep = 5000.0f, kGearWhineRpmStep = 500.0f;
// Slack for values a file stores just past a range's end (float rounding
// of what the sliders wrote).
constexpr float kRangeSlack = 1e-4f;

// The panel on the right-hand columns: its rows and their columns.
constexpr float kPanelLeft = 0.34f, kPanelRight = 1.0f, kTop = -0.97f;
constexpr float kRow = 0.054f;
constexpr float kLabelLeft = 0.35f, kLabelRight = 0.63f, kValueLeft = 0.63f, kValueRight = 0.88f;
constexpr float kSoloLeft = 0.885f, kOnLeft = 0.925f, kOnRight = 0.995f;

enum Button : intptr_t { B_LOAD = 1, B_SAVE, B_UNDO, B_PACK, B_CLOSE };

// The car the panel shows in this frame (the handlers act on it).
Car* g_car = nullptr;

struct SliderEntry {
    int value;  // EngineSoundValue
    int sound;  // the sound whose solo and on/off buttons stand beside it, -1 none
    bool gapBefore;
    bool turboOnly;
};
const SliderEntry kSliders[] = {
    {SND_EXHAUST_PULSE_TONE, ENGINE_SOUND_PULSE, false, false},
    {SND_OFF_POWER_TONE, -1, false, false},
    {SND_OFF_POWER_VOLUME, -1, false, false},
    {SND_IDLE_VOLUME_BOOST, -1, false, false},
    {SND_UNEVENNESS, -1, false, false},
    {SND_EXHAUST_PIPE_TONE, -1, false, false},
    {SND_SECOND_VALUE, -1, false, false},
    {SND_HEADER_MIX, -1, false, false},
    {SND_COLLECTOR_MIX, -1, false, false},
    {SND_TAIL_MIX, -1, false, false},
    {SND_SILENCERS, -1, false, false},
    {SND_EXHAUST_VOLUME, -1, false, false},
    {SND_COCKPIT_MUFFLING, -1, false, false},
    {SND_TURBO_RECORDED_RPM, ENGINE_SOUND_TURBO, true, true},
    {SND_TURBO_MUFFLER, -1, false, true},
    {SND_TURBO_VOLUME, -1, false, true},
    {SND_DUMP_VALVE_MUFFLER, ENGINE_SOUND_DUMP_VALVE, true, true},
    {SND_DUMP_VALVE_VOLUME, -1, false, true},
    {SND_GEAR_WHINE_RECORDED_RPM, ENGINE_SOUND_GEAR_WHINE, true, false},
    {SND_GEAR_WHINE_MUFFLER, -1, false, false},
    {SND_GEAR_WHINE_VOLUME, -1, false, false},
    {SND_AIR_INTAKE_MUFFLER, ENGINE_SOUND_AIR_INTAKE, true, false},
    {SND_AIR_INTAKE_VOLUME, -1, false, false},
    {SND_GEAR_SHIFT_MUFFLER, ENGINE_SOUND_GEAR_SHIFT, true, false},
    {SND_GEAR_SHIFT_VOLUME, -1, false, false},
    {SND_STARTER_MUFFLER, ENGINE_SOUND_STARTER, true, false},
    {SND_STARTER_VOLUME, -1, false, false},
    {SND_WIND_VOLUME, ENGINE_SOUND_WIND, true, false},
    {SND_SKID_VOLUME, ENGINE_SOUND_SKID, true, false},
};

// The tone variation has a row in the editor only (the value table keeps
// it without one, as the car data code reads it).
struct RowInfo {
    const char* format;
    float low, high;
};
RowInfo Row(int value) {
    if (value == SND_SECOND_VALUE) return {"Tone variation %.2f", 0.0f, 1.0f};
    const EngineSoundValueInfo& i = EngineSoundValueTable[value];
    return {i.editorRow, i.minimum, i.maximum};
}

int CarIndex(const Car* car) { return FindCarByCode(car->code); }

void CopyToBuffer(const Car* car) {
    std::memcpy(SoundEditBuffer.name, car->engine.sound.name, sizeof SoundEditBuffer.name);
    SoundEditBuffer.name[sizeof SoundEditBuffer.name - 1] = 0;
    std::memcpy(SoundEditBuffer.values, car->engine.sound.values, sizeof SoundEditBuffer.values);
}

// The name a car stores: empty for its own default file.
void StoreName(Car* car, const char* name) {
    char defaultName[16];
    std::snprintf(defaultName, sizeof defaultName, "%s_DEFAULT", car->code);
    const char* kept = strcasecmp(name, defaultName) == 0 ? "" : name;
    std::snprintf(car->engine.sound.name, sizeof car->engine.sound.name, "%s", kept);
    const int index = CarIndex(car);
    if (index >= 0)
        std::snprintf(Player.cars[index].engineName, sizeof Player.cars[index].engineName, "%s", kept);
}

// The edits are gone: the buffer holds the car's sound again.
void Settle(Car* car) {
    CopyToBuffer(car);
    car->soundEdited = 0;
    CarSoundState::Init(&car->sound);
}

// The first value out of its slider's range (or not a number), -1 none.
int BadValue(const float* values) {
    for (int i = 0; i < ENGINE_SOUND_VALUE_COUNT; ++i) {
        const RowInfo r = Row(i);
        if (!r.format) continue;
        const float v = values[i];
        if (!(v >= r.low - kRangeSlack && v <= r.high + kRangeSlack)) return i;
    }
    return -1;
}

// The dialogs' start text and fixed prefix: the car's sound name, or its
// code and "_".
int DialogStart(const Car* car, char* out, size_t size) {
    if (car->engine.sound.name[0]) {
        std::snprintf(out, size, "%s", car->engine.sound.name);
    } else {
        std::snprintf(out, size, "%s_", car->code);
    }
    return int(std::strlen(car->code)) + 1;
}

void LoadEntered(ScreenProcess* owner, const char* text, int) {
    if (g_car) SoundEditor::Load(g_car, text, owner);
}
void SaveEntered(ScreenProcess* owner, const char* text, int) {
    if (g_car) SoundEditor::Save(g_car, text, owner);
}
void PackEntered(ScreenProcess* owner, const char* text, int) {
    if (g_car) SoundEditor::LoadPack(g_car, text, owner);
}

// The import dialog of wave slot n: its title, its sample limit and
// whether the wave loops.
struct WaveKind {
    const char* title;
    int32_t limit;
    bool loop;
};
WaveKind WaveKindOf(int slot) {
    switch (slot) {
        case ENGINE_SOUND_PULSE: return {"Exhaust pulse (max 8 KB)", 4096, false};
        case ENGINE_SOUND_GEAR_SHIFT: return {"Gear shift (max 16 kb)", 8192, false};
        case ENGINE_SOUND_STARTER: return {"Starter motor (max 64 KB)", 32768, false};
        default: return {"Looping wave (max 64 KB)", 32768, true};
    }
}

void WaveImportEntered(ScreenProcess* owner, const char* text, int slot) {
    if (g_car) SoundEditor::ImportWave(g_car, slot, text, owner);
}
void WaveExportEntered(ScreenProcess*, const char* text, int slot) {
    if (g_car) SoundEditor::ExportWave(g_car, slot, text);
}
void WaveClicked(ScreenProcess* owner, int, intptr_t value) {
    const int slot = int(value & 0xFF);
    if (!g_car || slot < 0 || slot >= ENGINE_WAVE_COUNT) return;
    if (value & 0x100) {
        AskText(owner, WaveExportEntered, "Enter name of wave to save", ENGINE_SOUND_NAME_SIZE, slot, "", 0,
                TEXT_DIALOG_SAVE, kWaveFolder);
    } else {
        AskText(owner, WaveImportEntered, WaveKindOf(slot).title, ENGINE_SOUND_NAME_SIZE, slot, "", 0,
                TEXT_DIALOG_LOAD, kWaveFolder);
    }
}

void Clicked(ScreenProcess* owner, int, intptr_t value) {
    Car* car = g_car;
    if (!car) return;
    char start[ENGINE_SOUND_NAME_SIZE + 8];
    switch (value) {
        case B_LOAD: {
            const int prefix = DialogStart(car, start, sizeof start);
            AskText(owner, LoadEntered, "Enter name of engine to LOAD", ENGINE_SOUND_NAME_SIZE, 0, start, prefix,
                    TEXT_DIALOG_LOAD, kEngineFolder);
            break;
        }
        case B_SAVE: {
            const int prefix = DialogStart(car, start, sizeof start);
            AskText(owner, SaveEntered, "Enter name of engine to SAVE", ENGINE_SOUND_NAME_SIZE, 0, start, prefix,
                    TEXT_DIALOG_SAVE, kEngineFolder);
            break;
        }
        case B_UNDO: SoundEditor::Undo(car); break;
        case B_PACK:
            AskText(owner, PackEntered, "Enter name of PACK to LOAD", kPackNameLength, 0, "", 0, TEXT_DIALOG_PLAIN,
                    nullptr);
            break;
        case B_CLOSE: SetHudPanelChoice(0); break;
        default: break;
    }
}

void SoloClicked(ScreenProcess*, int, intptr_t sound) {
    if (g_car) SoundEditor::SoloSound(g_car, int(sound));
}
void OnOffClicked(ScreenProcess*, int, intptr_t sound) {
    if (g_car) SoundEditor::ToggleSound(g_car, int(sound));
}
void SliderMoved(ScreenProcess*, int, intptr_t) {
    if (g_car) SoundEditor::BufferChanged(g_car);
}

void TopRow(Car* car, ScreenProcess* owner, float y) {
    const InterfaceColoursRecord& c = InterfaceColours;
    const bool edited = car->soundEdited != 0;
    const char* name = SoundEditBuffer.name[0] ? SoundEditBuffer.name : "DEFAULT";
    struct Entry {
        float left, right;
        const char* caption;
        intptr_t value;
        bool enabled;
    };
    const Entry entries[] = {
        {0.35f, 0.59f, name, B_LOAD, true},    {0.59f, 0.68f, "load", B_LOAD, true},
        {0.68f, 0.77f, "save", B_SAVE, edited}, {0.77f, 0.86f, "undo", B_UNDO, edited},
        {0.86f, 0.94f, "PACK", B_PACK, true},
    };
    for (const Entry& e : entries)
        AddButton(e.enabled ? owner : nullptr, e.left, y, e.right, y + kRow, e.value, e.caption, 0, 0,
                  BUTTON_KIND_PLAIN, e.enabled ? &c.textUnselected : &c.textUnavailable,
                  e.enabled ? Clicked : nullptr);
    const bool clipping = SoundState.clipping;
    AddButton(owner, 0.94f, y, kPanelRight, y + kRow, B_CLOSE, clipping ? "CLIPPING" : "X", 0, 0, BUTTON_KIND_PLAIN,
              clipping ? &c.buttonRed : &c.textUnselected, Clicked);
}

}  // namespace

namespace SoundEditor {

uint16_t HeardMask(const Car* car) { return uint16_t(ENGINE_SOUNDS_ALL & ~car->soundMuted); }

void ToggleSound(Car* car, int sound) {
    if (!car || sound < 0 || sound > ENGINE_SOUND_SKID) return;
    car->soundMuted = uint16_t((car->soundMuted ^ (1u << sound)) & ENGINE_SOUNDS_ALL);
}

void SoloSound(Car* car, int sound) {
    if (!car || sound < 0 || sound > ENGINE_SOUND_SKID) return;
    const uint16_t alone = uint16_t(1u << sound);
    car->soundMuted = HeardMask(car) == alone ? 0 : uint16_t(ENGINE_SOUNDS_ALL & ~alone);
}

void BufferChanged(Car* car) {
    if (!car) return;
    float* v = SoundEditBuffer.values;
    v[SND_TURBO_RECORDED_RPM] = std::round(v[SND_TURBO_RECORDED_RPM] / kTurboRpmStep) * kTurboRpmStep;
    v[SND_GEAR_WHINE_RECORDED_RPM] = std::round(v[SND_GEAR_WHINE_RECORDED_RPM] / kGearWhineRpmStep) * kGearWhineRpmStep;
    std::memcpy(car->engine.sound.values, v, sizeof car->engine.sound.values);
    car->soundEdited = 1;
}

bool Load(Car* car, const char* name, ScreenProcess* owner) {
    char path[96];
    if (!car || !name || !name[0] || !TypedNamePath(kEngineFolder, name, path, sizeof path)) return false;
    // The whole file into records of the editor's own: the car gets its
    // sound only once all of it was read and checked.
    CarEngine parameters;
    CarEngine read;
    CarEngine::Init(&parameters);
    CarEngine::Init(&read);
    bool ok = ReadEngineFile(&parameters, path, owner, &read) == 1;
    if (ok) {
        const int bad = BadValue(read.sound.values);
        if (bad >= 0) {
            // The row's label without its number: "Exhaust pipe tone".
            const char* format = Row(bad).format;
            const int label = int(std::strcspn(format, "%@"));
            char text[96];
            std::snprintf(text, sizeof text, "Engine sound value out of range (%.*s)", label > 0 ? label - 1 : 0,
                          format);
            ShowMessage2(owner, text, path);
            ok = false;
        }
    }
    if (ok) {
        CarEngine::FreeWaves(&car->engine, true);
        car->engine.sound = read.sound;  // the waves go to the car
        std::memset(read.sound.waves, 0, sizeof read.sound.waves);
        StoreName(car, name);
        Settle(car);
    }
    CarEngine::FreeWaves(&read, true);
    CarEngine::FreeWaves(&parameters, true);
    return ok;
}

bool Save(Car* car, const char* name, ScreenProcess* owner) {
    char path[96];
    if (!car || !name || !name[0] || !TypedNamePath(kEngineFolder, name, path, sizeof path)) return false;
    if (!WriteEngineFile(&car->engine, path, owner)) return false;
    StoreName(car, name);
    Settle(car);
    return true;
}

bool ImportWave(Car* car, int slot, const char* name, ScreenProcess* owner) {
    char path[96];
    if (!car || slot < 0 || slot >= ENGINE_WAVE_COUNT || !name || !name[0] ||
        !TypedNamePath(kWaveFolder, name, path, sizeof path))
        return false;
    const WaveKind kind = WaveKindOf(slot);
    WaveSamples wave{};
    if (LoadWaveFile(path, kind.limit, kind.loop, &wave)) return false;  // the reader told the user
    float* samples = wave.count > 0 ? static_cast<float*>(std::malloc(sizeof(float) * size_t(wave.count))) : nullptr;
    if (!samples) {
        FreeWaveSamples(&wave);
        ShowMessage2(owner, "Empty wave", path);
        return false;
    }
    for (int32_t i = 0; i < wave.count; ++i) samples[i] = float(wave.samples[i]);
    WaveBlock& block = car->engine.sound.waves[slot];
    WaveBlock::Free(&block, false);
    block.samples = samples;
    block.count = wave.count;
    FreeWaveSamples(&wave);
    car->soundEdited = 1;
    CarSoundState::Init(&car->sound);
    return true;
}

bool ExportWave(const Car* car, int slot, const char* name) {
    char path[96];
    if (!car || slot < 0 || slot >= ENGINE_WAVE_COUNT || !name || !name[0] ||
        !TypedNamePath(kWaveFolder, name, path, sizeof path))
        return false;
    const WaveBlock& block = car->engine.sound.waves[slot];
    if (!block.samples || block.count <= 0) return false;
    int16_t* out = static_cast<int16_t*>(std::malloc(sizeof(int16_t) * size_t(block.count)));
    if (!out) return false;
    for (int32_t i = 0; i < block.count; ++i) {
        const float v = block.samples[i];
        out[i] = !(v == v) ? 0 : v >= 32767.0f ? 32767 : v <= -32768.0f ? -32768 : int16_t(std::lrint(v));
    }
    const bool ok = SaveWaveFile(path, out, block.count, kWaveRate);
    std::free(out);
    return ok;
}

void Undo(Car* car) {
    if (!car) return;
    CarEngine::SetSoundDefaults(&car->engine);
    car->LoadEngineFile();
    Settle(car);
}

int LoadPack(Car* car, const char* pack, ScreenProcess* owner) {
    if (!pack) pack = "";
    const bool defaultPack = !pack[0] || strcasecmp(pack, "DEFAULT") == 0;
    int counted = 0, last = -1;
    for (int i = 0; i < CAR_MODEL_COUNT; ++i) {
        const char* code = CarCode(i);
        if (!code || !code[0]) continue;
        char engine[ENGINE_SOUND_NAME_SIZE], path[96];
        const int length = defaultPack ? std::snprintf(engine, sizeof engine, "%s_DEFAULT", code)
                                       : std::snprintf(engine, sizeof engine, "%s_%s", code, pack);
        if (length < 0 || length >= int(sizeof engine)) continue;  // a name too long for the record
        if (!EngineFilePath(path, sizeof path, engine) || !plat::PathExists(path)) continue;
        std::memcpy(Player.cars[i].engineName, engine, sizeof engine);
        if (defaultPack) Player.cars[i].engineName[0] = 0;
        ++counted;
        last = i;
        if (car && CarIndex(car) == i) {
            std::snprintf(car->engine.sound.name, sizeof car->engine.sound.name, "%s", Player.cars[i].engineName);
            Undo(car);
        }
    }
    char text[96];
    if (counted == 0) {
        ShowMessage2(owner, "No files in pack", pack);
    } else if (counted == 1) {
        std::snprintf(text, sizeof text, "New engine sound for %s only", CarCode(last));
        ShowMessage(owner, text);
    } else {
        std::snprintf(text, sizeof text, "New engine sound for %d cars", counted);
        ShowMessage(owner, text);
    }
    return counted;
}

void Draw(Car* car, ScreenProcess* owner) {
    if (g_car != car) {
        g_car = car;
        if (car) CopyToBuffer(car);
    }
    if (!car) return;
    const InterfaceColoursRecord& c = InterfaceColours;
    float y = kTop;
    TopRow(car, owner, y);
    y += kRow;
    const RowLayoutRecord saved = CurrentRowLayout;
    CurrentRowLayout = {kLabelLeft, kLabelRight, kValueLeft, kValueRight, 0.0f, 0.0f, kRow};
    const bool turbo = (car->engine.flags & ENGINE_TURBO) != 0;
    const uint16_t heard = HeardMask(car);
    int waveSlot = -1;  // the sound whose wave buttons stand beside this row
    for (const SliderEntry& s : kSliders) {
        if (s.turboOnly && !turbo) continue;
        if (s.gapBefore) y += kRow * 0.5f;
        const RowInfo r = Row(s.value);
        SliderRow(owner, r.format, y, &SoundEditBuffer.values[s.value], r.low, r.high, SliderMoved);
        if (s.sound >= 0) {
            const uint16_t bit = uint16_t(1u << s.sound);
            AddButton(owner, kSoloLeft, y, kOnLeft, y + kRow, s.sound, "\x95", heard == bit ? 1 : 0, 0,
                      BUTTON_KIND_TINTED, &c.textUnselected, SoloClicked);
            AddButton(owner, kOnLeft, y, kOnRight, y + kRow, s.sound, (heard & bit) ? "on" : "off",
                      (heard & bit) ? 1 : 0, 0, BUTTON_KIND_TINTED, &c.textUnselected, OnOffClicked);
        } else if (waveSlot >= 0) {
            AddButton(owner, kSoloLeft, y, kOnLeft, y + kRow, waveSlot, "L", 0, 0, BUTTON_KIND_PLAIN,
                      &c.textUnselected, WaveClicked);
            AddButton(owner, kOnLeft, y, kOnRight, y + kRow, waveSlot | 0x100, "S", 0, 0, BUTTON_KIND_PLAIN,
                      &c.textUnselected, WaveClicked);
        }
        waveSlot = s.sound >= 0 && s.sound < ENGINE_WAVE_COUNT ? s.sound : -1;
        y += kRow;
    }
    CurrentRowLayout = saved;
    DrawPanel(&c.bigCol, 0, kPanelLeft, kTop - 0.01f, kPanelRight, y + 0.01f, 2, 0);
}

}  // namespace SoundEditor

void DrawSoundEditorPanel(Car* car, ScreenProcess* owner) { SoundEditor::Draw(car, owner); }
