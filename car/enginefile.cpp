// The engine record's stored form: reading every inner version, writing the
// newest, and the engine files.
//
// A read never changes the engine half-way: the parameters and the sound
// part are read into copies, checked against what the stream still holds
// before every field, and put in place only when the whole record came.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/datafile.h"
#include "base/language.h"
#include "base/services.h"
#include "car/engine.h"

namespace {

constexpr Colour kErrorColour = {250, 140, 120, 0};
constexpr const char* kCouldNotReadEngine = "Could not read engine";

// Reads from a stream that must hold every byte asked for; the first short
// read marks the reader failed and every later read gives nothing.
struct CheckedReader {
    DataFile* file;
    bool failed = false;

    bool Need(int64_t bytes) {
        if (!failed && !file->Holds(bytes, 1)) failed = true;
        return !failed;
    }
    int Byte() { return Need(1) ? file->ReadByte() : 0; }
    int32_t Int() { return Need(4) ? file->ReadInt() : 0; }
    int32_t Short() { return Need(2) ? file->ReadShort() : 0; }
    void Skip(int32_t bytes) {
        if (Need(bytes)) file->Skip(bytes);
    }
    // A float field; a value that is not a finite number gives fallback.
    void Float(float* field, float fallback) {
        if (!Need(4)) return;
        float v = file->ReadFloat();
        *field = std::isfinite(v) ? v : fallback;
    }
    void SoundValue(CarEngineSound* s, int index) {
        Float(&s->values[index], EngineSoundValueTable[index].defaultValue);
    }
};

int WaveCountForVersion(int32_t v) {
    if (v < 6) return 4;
    if (v == 6) return 6;
    if (v == 7) return 7;
    return ENGINE_WAVE_COUNT;
}

// Frees the samples of staged waves that current does not hold.
void DropStagedWaves(const CarEngineSound& current, CarEngineSound* staged) {
    for (int i = 0; i < ENGINE_WAVE_COUNT; i++)
        if (staged->waves[i].samples != current.waves[i].samples) WaveBlock::Free(&staged->waves[i], false);
}

// Puts a staged sound part in place of current, freeing the samples it replaced.
void CommitSound(CarEngineSound* current, const CarEngineSound& staged) {
    for (int i = 0; i < ENGINE_WAVE_COUNT; i++)
        if (current->waves[i].samples != staged.waves[i].samples) WaveBlock::Free(&current->waves[i], false);
    *current = staged;
}

// Reads the sound part of inner version v over a copy of current. Fields the
// version does not carry keep current's values; waves read with samples get
// new buffers (current's stay untouched until the copy is committed).
bool ReadSoundStaged(const CarEngineSound& current, CarEngineSound* staged, DataFile* file,
                     int32_t streamVersion, int32_t v) {
    *staged = current;
    std::memset(staged->name, 0, sizeof staged->name);
    CheckedReader r{file};

    if (v < 2) r.Skip(4);
    int waves = WaveCountForVersion(v);
    for (int i = 0; i < waves; i++) {
        if (!r.Need(4)) break;
        WaveBlock block{};
        if (!ReadWaveBlock(&block, file, streamVersion)) {
            DropStagedWaves(current, staged);
            return false;
        }
        if (block.samples)
            staged->waves[i] = block;
        else
            staged->waves[i].kept = block.kept;
    }

    r.SoundValue(staged, SND_EXHAUST_PIPE_TONE);
    if (v > 11) r.SoundValue(staged, SND_SECOND_VALUE);
    for (int i = SND_SILENCERS; i <= SND_OFF_POWER_VOLUME; i++) r.SoundValue(staged, i);
    if (v > 8) r.SoundValue(staged, SND_IDLE_VOLUME_BOOST);
    if (v < 6) r.Skip(4);
    if (v > 4) r.SoundValue(staged, SND_TURBO_RECORDED_RPM);
    r.SoundValue(staged, SND_TURBO_VOLUME);
    r.SoundValue(staged, SND_TURBO_MUFFLER);
    if (v > 5) {
        r.SoundValue(staged, SND_DUMP_VALVE_VOLUME);
        r.SoundValue(staged, SND_DUMP_VALVE_MUFFLER);
    }
    if (v > 4) {
        if (v < 8) r.Skip(12);
        r.SoundValue(staged, SND_GEAR_WHINE_RECORDED_RPM);
    }
    if (v > 2) {
        r.SoundValue(staged, SND_GEAR_WHINE_VOLUME);
        r.SoundValue(staged, SND_GEAR_WHINE_MUFFLER);
        r.SoundValue(staged, SND_AIR_INTAKE_VOLUME);
    }
    if (v > 5) r.SoundValue(staged, SND_AIR_INTAKE_MUFFLER);
    if (v > 6) {
        r.SoundValue(staged, SND_GEAR_SHIFT_VOLUME);
        r.SoundValue(staged, SND_GEAR_SHIFT_MUFFLER);
    }
    if (v > 7) {
        r.SoundValue(staged, SND_STARTER_VOLUME);
        r.SoundValue(staged, SND_STARTER_MUFFLER);
    }
    if (v < 10) r.Skip(4);
    r.SoundValue(staged, SND_EXHAUST_VOLUME);
    if (v > 8) r.SoundValue(staged, SND_COCKPIT_MUFFLING);
    if (v > 5) {
        r.SoundValue(staged, SND_WIND_VOLUME);
        r.SoundValue(staged, SND_SKID_VOLUME);
    }
    if (v > 10) {
        r.SoundValue(staged, SND_HEADER_MIX);
        r.SoundValue(staged, SND_COLLECTOR_MIX);
        r.SoundValue(staged, SND_TAIL_MIX);
    }

    if (r.failed) {
        DropStagedWaves(current, staged);
        Msg(kCouldNotReadEngine, kErrorColour);
        return false;
    }
    return true;
}

// The parameter fields of the record.
void CopyParameters(CarEngine* to, const CarEngine& from) {
    to->flags = from.flags;
    to->displacement = from.displacement;
    to->cylinders = from.cylinders;
    to->layout = from.layout;
    to->maxBoost = from.maxBoost;
    to->turboLagFactor = from.turboLagFactor;
    to->torqueFactor = from.torqueFactor;
    to->widthFactor = from.widthFactor;
    to->torqueLimit = from.torqueLimit;
    to->maxSpeed = from.maxSpeed;
    to->peakSpeedFactor = from.peakSpeedFactor;
}

}  // namespace

int CarEngine::Read(CarEngine* e, DataFile* file, int32_t streamVersion, CarEngine* soundDest,
                    bool skipSound) {
    CarEngine p;  // the parameters as read so far
    CopyParameters(&p, *e);
    CheckedReader r{file};

    uint32_t stored = static_cast<uint32_t>(r.Int());
    p.flags = stored;
    int32_t v = 0;
    if (stored & ENGINE_HAS_VERSION) {
        v = r.Byte();
        if (!r.failed && v > ENGINE_INNER_VERSION) {
            Msg(kCouldNotReadEngine, kErrorColour);
            return 0;
        }
        r.Skip(3);
    } else {
        p.flags |= ENGINE_HAS_VERSION;
    }

    r.Float(&p.displacement, ENGINE_DEFAULT_DISPLACEMENT);
    p.cylinders = r.Byte();
    p.layout = r.Byte();
    r.Short();
    r.Float(&p.maxBoost, ENGINE_DEFAULT_MAX_BOOST);
    if (v > 12) r.Float(&p.turboLagFactor, 0.0f);
    r.Float(&p.torqueFactor, ENGINE_DEFAULT_TORQUE_FACTOR);
    if (v == ENGINE_INNER_VERSION) {
        r.Float(&p.widthFactor, ENGINE_DEFAULT_WIDTH_FACTOR);
        r.Float(&p.torqueLimit, 0.0f);
        r.Float(&p.maxSpeed, e->maxSpeed);
    } else if (stored & ENGINE_HAS_WIDTH_SPEED) {
        r.Float(&p.widthFactor, ENGINE_DEFAULT_WIDTH_FACTOR);
        r.Float(&p.maxSpeed, e->maxSpeed);
    } else {
        p.flags |= ENGINE_HAS_WIDTH_SPEED;
    }
    r.Float(&p.peakSpeedFactor, ENGINE_DEFAULT_PEAK_SPEED_FACTOR);
    if (v < 2) r.Skip(4);
    if (!std::isfinite(p.maxSpeed)) p.maxSpeed = 0.0f;

    if (r.failed) {
        Msg(kCouldNotReadEngine, kErrorColour);
        return 0;
    }

    if (skipSound && v > 7) {
        CopyParameters(e, p);
        return 1;
    }
    CarEngineSound staged;
    if (!ReadSoundStaged(soundDest->sound, &staged, file, streamVersion, v)) return 0;
    CopyParameters(e, p);
    CommitSound(&soundDest->sound, staged);
    return 1;
}

int CarEngine::ReadSound(CarEngine* dest, DataFile* file, int32_t streamVersion, int32_t innerVersion) {
    CarEngineSound staged;
    if (!ReadSoundStaged(dest->sound, &staged, file, streamVersion, innerVersion)) return 0;
    CommitSound(&dest->sound, staged);
    return 1;
}

void CarEngine::Write(CarEngine* e, DataFile* file, bool parametersOnly) {
    // Every record written holds its inner version byte, the width factor
    // and the maximum speed, so it says so whatever the engine's flags say.
    file->WriteInt(static_cast<int32_t>((e->flags & 15u) | ENGINE_HAS_VERSION | ENGINE_HAS_WIDTH_SPEED));
    file->WriteByte(ENGINE_INNER_VERSION);
    file->WriteByte(0);
    file->WriteByte(0);
    file->WriteByte(0);
    file->WriteFloat(e->displacement);
    file->WriteByte(e->cylinders);
    file->WriteByte(e->layout);
    file->WriteShort(0);
    file->WriteFloat(e->maxBoost);
    file->WriteFloat(e->turboLagFactor);
    file->WriteFloat(e->torqueFactor);
    file->WriteFloat(e->widthFactor);
    file->WriteFloat(e->torqueLimit);
    file->WriteFloat(e->maxSpeed);
    file->WriteFloat(e->peakSpeedFactor);
    if (parametersOnly) return;
    if (!(e->flags & ENGINE_TURBO)) {
        WaveBlock::Free(&e->sound.waves[1], true);
        WaveBlock::Free(&e->sound.waves[5], true);
    }
    for (const WaveBlock& w : e->sound.waves) WriteWaveBlock(&w, file);
    for (float value : e->sound.values) file->WriteFloat(value);
}

namespace {

bool FormatPath(char* out, size_t size, const char* pattern, const char* name) {
    if (!out || size == 0) return false;
    int n = std::snprintf(out, size, pattern, name ? name : "");
    if (n < 0 || static_cast<size_t>(n) >= size) {
        out[0] = 0;
        return false;
    }
    return true;
}

}  // namespace

bool EngineFilePath(char* out, size_t size, const char* name) {
    return FormatPath(out, size, "data\\engine\\%s.eng", name);
}

bool DefaultEngineFilePath(char* out, size_t size, const char* carCode) {
    return FormatPath(out, size, "data\\engine\\%s_default.eng", carCode);
}

int ReadEngineFile(CarEngine* engine, const char* path, ScreenProcess* report, CarEngine* soundDest) {
    DataFile file;
    int32_t version = 0;
    if (!file.OpenRead(report, path, ENGINE_FILE_MAGIC, &version, ENGINE_FILE_VERSION, false)) return 0;
    int ok = CarEngine::Read(engine, &file, version, soundDest, false);
    file.Close();
    return ok;
}

int WriteEngineFile(CarEngine* engine, const char* path, ScreenProcess* report) {
    DataFile file;
    if (!file.CreateWriteSafe(report, path, ENGINE_FILE_MAGIC, ENGINE_FILE_VERSION)) return 0;
    CarEngine::Write(engine, &file, false);
    if (!file.Close()) {
        // The old file, if any, is still there.
        if (report) ShowMessage2(report, Tx(TX_3a_nocrtfil), path);
        return 0;
    }
    return 1;
}
