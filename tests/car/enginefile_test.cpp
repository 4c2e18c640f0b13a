#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base/datafile.h"
#include "car/engine.h"
#include "car/vehicleclass.h"
#include "shell/messages.h"
#include "support/testutil.h"

using testutil::TempDir;
using Bytes = std::vector<uint8_t>;

namespace {

// Little-endian bytes of an engine record, written field by field.
struct Rec {
    Bytes b;
    void U8(int v) { b.push_back(static_cast<uint8_t>(v)); }
    void I32(uint32_t v) {
        for (int i = 0; i < 4; i++) U8(static_cast<int>((v >> (8 * i)) & 0xFF));
    }
    void F32(float f) {
        uint32_t v;
        std::memcpy(&v, &f, 4);
        I32(v);
    }
    // A wave block with samples (type 3).
    void Wave(int kept, const std::vector<float>& samples) {
        U8(0), U8(0), U8(3), U8(kept);
        I32(static_cast<uint32_t>(samples.size()));
        for (float s : samples) F32(s);
    }
};

Bytes WithHeader(const Bytes& body, int version = ENGINE_FILE_VERSION) {
    Bytes out(body.size() + DATAFILE_HEADER_SIZE);
    std::memcpy(out.data(), "VKRENG", 6);
    out[6] = static_cast<uint8_t>(version >> 8);
    out[7] = static_cast<uint8_t>(version);
    if (!body.empty()) std::memcpy(out.data() + DATAFILE_HEADER_SIZE, body.data(), body.size());
    return out;
}

void SetSamples(WaveBlock* w, int kept, std::vector<float> samples) {
    WaveBlock::Free(w, true);
    w->kept = static_cast<uint8_t>(kept);
    w->count = static_cast<int32_t>(samples.size());
    w->samples = static_cast<float*>(std::malloc(samples.size() * 4 + 4));
    std::memcpy(w->samples, samples.data(), samples.size() * 4);
}

// An engine of its own with every stored field set apart from the defaults
// and samples in every wave.
struct OwnedEngine {
    CarEngine e;
    explicit OwnedEngine(uint32_t flags = ENGINE_TURBO | ENGINE_V8_SECOND_ORDER) {
        CarEngine::Init(&e);
        e.flags = flags;
        e.displacement = 3996.5f;
        e.cylinders = 8;
        e.layout = ENGINE_V;
        e.maxBoost = 1.75f;
        e.turboLagFactor = 0.45f;
        e.torqueFactor = 1.125f;
        e.widthFactor = 0.875f;
        e.torqueLimit = 640.0f;
        e.maxSpeed = 812.5f;
        e.peakSpeedFactor = 0.9375f;
        for (int i = 0; i < ENGINE_SOUND_VALUE_COUNT; i++) e.sound.values[i] = 100.0f + i;
        for (int w = 0; w < ENGINE_WAVE_COUNT; w++)
            SetSamples(&e.sound.waves[w], 10 + w, {w + 0.5f, -w - 0.25f, 3.0f * w});
        std::strcpy(e.sound.name, "old");
    }
    ~OwnedEngine() { CarEngine::Release(&e); }
};

// The bytes of an engine as the writer lays them down (no header).
Bytes RecordBytes(CarEngine* e) {
    TempDir dir;
    std::string path = dir.file("e.eng");
    EXPECT_EQ(WriteEngineFile(e, path.c_str(), nullptr), 1);
    Bytes file = testutil::ReadBytes(path);
    return Bytes(file.begin() + DATAFILE_HEADER_SIZE, file.end());
}

void ExpectSameParameters(const CarEngine& a, const CarEngine& b) {
    EXPECT_EQ(a.displacement, b.displacement);
    EXPECT_EQ(a.cylinders, b.cylinders);
    EXPECT_EQ(a.layout, b.layout);
    EXPECT_EQ(a.maxBoost, b.maxBoost);
    EXPECT_EQ(a.turboLagFactor, b.turboLagFactor);
    EXPECT_EQ(a.torqueFactor, b.torqueFactor);
    EXPECT_EQ(a.widthFactor, b.widthFactor);
    EXPECT_EQ(a.torqueLimit, b.torqueLimit);
    EXPECT_EQ(a.maxSpeed, b.maxSpeed);
    EXPECT_EQ(a.peakSpeedFactor, b.peakSpeedFactor);
}

TEST(EngineFile, RoundTripReproducesEveryStoredField) {
    TempDir dir;
    std::string path = dir.file("v8.eng");
    OwnedEngine src;
    ASSERT_EQ(WriteEngineFile(&src.e, path.c_str(), nullptr), 1);

    Bytes file = testutil::ReadBytes(path);
    ASSERT_EQ(file.size(), 8u + 44u + 8u * (8u + 12u) + 29u * 4u);
    EXPECT_EQ(std::memcmp(file.data(), "VKRENG\x00\xFB", 8), 0);
    EXPECT_EQ(file[8], (ENGINE_TURBO | ENGINE_V8_SECOND_ORDER | ENGINE_HAS_WIDTH_SPEED | ENGINE_HAS_VERSION));
    EXPECT_EQ(file[12], 14);  // inner version
    EXPECT_EQ(file[20], 8);   // cylinders
    EXPECT_EQ(file[21], ENGINE_V);

    CarEngine back;
    CarEngine::Init(&back);
    ASSERT_EQ(ReadEngineFile(&back, path.c_str(), nullptr, &back), 1);
    ExpectSameParameters(back, src.e);
    EXPECT_EQ(back.flags, src.e.flags | ENGINE_HAS_WIDTH_SPEED | ENGINE_HAS_VERSION);
    EXPECT_EQ(std::memcmp(back.sound.values, src.e.sound.values, sizeof back.sound.values), 0);
    EXPECT_STREQ(back.sound.name, "");
    for (int w = 0; w < ENGINE_WAVE_COUNT; w++) {
        SCOPED_TRACE(w);
        ASSERT_EQ(back.sound.waves[w].count, 3);
        EXPECT_EQ(back.sound.waves[w].kept, 10 + w);
        EXPECT_EQ(std::memcmp(back.sound.waves[w].samples, src.e.sound.waves[w].samples, 12), 0);
    }
    CarEngine::Release(&back);
}

TEST(EngineFile, EngineWithoutTurboLosesItsTurboWaves) {
    OwnedEngine src(0);
    Bytes rec = RecordBytes(&src.e);
    for (int w : {1, 5}) {
        EXPECT_EQ(src.e.sound.waves[w].samples, nullptr);
        EXPECT_EQ(src.e.sound.waves[w].kept, 0);
    }
    EXPECT_NE(src.e.sound.waves[0].samples, nullptr);
    EXPECT_EQ(rec.size(), 44u + 6u * (8u + 12u) + 2u * 8u + 29u * 4u);
}

TEST(EngineFile, NewEngineWrittenReadsBack) {
    // An engine that was never read has neither of the format flags; its
    // file still announces the version byte it carries.
    CarEngine fresh;
    CarEngine::Init(&fresh);
    fresh.maxSpeed = 700.0f;
    TempDir dir;
    std::string path = dir.file("new.eng");
    ASSERT_EQ(WriteEngineFile(&fresh, path.c_str(), nullptr), 1);
    CarEngine back;
    CarEngine::Init(&back);
    ASSERT_EQ(ReadEngineFile(&back, path.c_str(), nullptr, &back), 1);
    ExpectSameParameters(back, fresh);
    EXPECT_EQ(std::memcmp(back.sound.values, fresh.sound.values, sizeof back.sound.values), 0);
    CarEngine::Release(&back);
}

// Each older inner version: the first version that carries each sound value.
constexpr int kFirstVersion[ENGINE_SOUND_VALUE_COUNT] = {
    0, 12, 0, 0, 0, 0, 0, 9, 5, 0, 0, 6, 6, 5, 3, 3, 3, 6, 7, 7, 8, 8, 0, 9, 6, 6, 11, 11, 11,
};

// A record of inner version v as an older writer laid it down: markers
// 200 + i for the sound values, -9999 in the floats a reader skips.
Bytes OldRecord(int v, bool widthSpeedFlag) {
    Rec r;
    uint32_t flags = ENGINE_TURBO | (widthSpeedFlag ? ENGINE_HAS_WIDTH_SPEED : 0);
    if (v > 0) flags |= ENGINE_HAS_VERSION;
    r.I32(flags);
    if (v > 0) r.U8(v), r.U8(0), r.U8(0), r.U8(0);
    r.F32(1600.0f), r.U8(6), r.U8(ENGINE_FLAT), r.U8(0), r.U8(0), r.F32(0.5f);
    if (v > 12) r.F32(0.7f);
    r.F32(1.2f);
    if (v == 14) {
        r.F32(0.8f), r.F32(450.0f), r.F32(900.0f);
    } else if (widthSpeedFlag) {
        r.F32(0.8f), r.F32(900.0f);
    }
    r.F32(1.1f);
    if (v < 2) r.F32(-9999.0f);
    // Sound part.
    auto val = [&](int i) {
        if (v >= kFirstVersion[i]) r.F32(200.0f + i);
    };
    auto skip = [&](bool present) {
        if (present) r.F32(-9999.0f);
    };
    skip(v < 2);
    int waves = v < 6 ? 4 : v == 6 ? 6 : v == 7 ? 7 : 8;
    for (int w = 0; w < waves; w++) {
        if (w == 0) {
            r.U8(2), r.U8(0), r.U8(0), r.U8(40);  // type 0: two items of 4 floats skipped
            for (int k = 0; k < 8; k++) r.F32(-9999.0f);
        } else if (w == 1) {
            r.U8(3), r.U8(0), r.U8(1), r.U8(41);  // type 1: three items of 2 floats
            for (int k = 0; k < 6; k++) r.F32(-9999.0f);
        } else if (w == 2) {
            r.U8(0), r.U8(0), r.U8(2), r.U8(42);  // type 2: nothing more
        } else {
            r.Wave(40 + w, {static_cast<float>(w)});
        }
    }
    val(0), val(1);
    for (int i = 2; i <= 7; i++) val(i);
    skip(v < 6);
    val(8), val(9), val(10), val(11), val(12);
    skip(v > 4 && v < 8), skip(v > 4 && v < 8), skip(v > 4 && v < 8);
    for (int i = 13; i <= 21; i++) val(i);
    skip(v < 10);
    for (int i = 22; i <= 28; i++) val(i);
    return r.b;
}

TEST(EngineFile, EveryOlderInnerVersionConverts) {
    InitVehicleClasses();
    for (int v = 0; v <= 14; v++) {
        for (bool flag : {false, true}) {
            SCOPED_TRACE(v * 10 + flag);
            Bytes file = WithHeader(OldRecord(v, flag));
            DataFile f;
            int32_t version;
            ASSERT_TRUE(f.OpenMemory(file.data(), static_cast<uint32_t>(file.size()), &version));

            OwnedEngine e;  // previous values: 100 + i, width 0.875, speed 812.5, limit 640
            ASSERT_EQ(CarEngine::Read(&e.e, &f, version, &e.e, false), 1);
            EXPECT_EQ(f.BytesLeft(), 0);
            // Inner version 14 keeps the stored bit 2 as it is; older records
            // without it gain it.
            uint32_t width = v == 14 && !flag ? 0u : ENGINE_HAS_WIDTH_SPEED;
            EXPECT_EQ(e.e.flags & 15u, ENGINE_TURBO | width | ENGINE_HAS_VERSION);
            EXPECT_EQ(e.e.displacement, 1600.0f);
            EXPECT_EQ(e.e.cylinders, 6);
            EXPECT_EQ(e.e.layout, ENGINE_FLAT);
            EXPECT_EQ(e.e.maxBoost, 0.5f);
            EXPECT_EQ(e.e.turboLagFactor, v > 12 ? 0.7f : 0.45f);
            EXPECT_EQ(e.e.torqueFactor, 1.2f);
            bool widthSpeed = v == 14 || flag;
            EXPECT_EQ(e.e.widthFactor, widthSpeed ? 0.8f : 0.875f);
            EXPECT_EQ(e.e.maxSpeed, widthSpeed ? 900.0f : 812.5f);
            EXPECT_EQ(e.e.torqueLimit, v == 14 ? 450.0f : 640.0f);
            EXPECT_EQ(e.e.peakSpeedFactor, 1.1f);
            for (int i = 0; i < ENGINE_SOUND_VALUE_COUNT; i++)
                EXPECT_EQ(e.e.sound.values[i], v >= kFirstVersion[i] ? 200.0f + i : 100.0f + i)
                    << "value " << i;
            // Blocks without samples keep the samples they had; a version
            // with fewer blocks leaves the rest alone.
            int waves = v < 6 ? 4 : v == 6 ? 6 : v == 7 ? 7 : 8;
            for (int w = 0; w < ENGINE_WAVE_COUNT; w++) {
                const WaveBlock& b = e.e.sound.waves[w];
                ASSERT_NE(b.samples, nullptr);
                EXPECT_EQ(b.kept, w < waves ? 40 + w : 10 + w) << "wave " << w;
                EXPECT_EQ(b.samples[0], w < waves && w > 2 ? static_cast<float>(w) : w + 0.5f);
            }
            // The converted engine sets up and runs without a NaN.
            ASSERT_TRUE(CarEngine::Setup(&e.e, 1));
            EXPECT_TRUE(std::isfinite(e.e.maxPower) && e.e.maxPower > 0.0f);
        }
    }
}

TEST(EngineFile, CarDataRecordEndsBeforeItsSoundFromVersionEight) {
    struct {
        int version;
        size_t parameterBytes;  // what car data holds of a record of that version
    } cases[] = {{7, 0}, {8, 36}, {14, 44}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        Bytes rec = OldRecord(c.version, true);
        if (c.parameterBytes) rec.resize(c.parameterBytes);
        Rec data;
        data.b = rec;
        data.I32(0xC0FFEE);  // the car data goes on
        Bytes file = WithHeader(data.b);

        DataFile f;
        int32_t version;
        ASSERT_TRUE(f.OpenMemory(file.data(), static_cast<uint32_t>(file.size()), &version));
        CarEngine car;
        CarEngine::Init(&car);
        ASSERT_EQ(CarEngine::Read(&car, &f, version, &car, true), 1);
        EXPECT_EQ(car.displacement, 1600.0f);
        EXPECT_EQ(f.ReadInt(), 0xC0FFEE);
        // Older records carry their sound inside the car data.
        EXPECT_EQ(car.sound.values[SND_EXHAUST_PIPE_TONE], c.parameterBytes ? 40.0f : 200.0f);
        CarEngine::Release(&car);
    }
}

// A refused file: the message shown, and nothing of the engine changed.
TEST(EngineFile, TruncatedOrLyingFilesChangeNothing) {
    OwnedEngine good;
    Bytes rec = RecordBytes(&good.e);
    Bytes file = WithHeader(rec);
    const size_t sound = 8 + 44;

    struct Case {
        const char* name;
        std::function<Bytes()> make;
        const char* message;
    };
    auto cut = [&](size_t n) { return Bytes(file.begin(), file.begin() + static_cast<long>(n)); };
    auto patched = [&](size_t at, std::vector<uint8_t> bytes) {
        Bytes b = file;
        for (size_t i = 0; i < bytes.size(); i++) b[at + i] = bytes[i];
        return b;
    };
    const Case cases[] = {
        {"inside the flags", [&] { return cut(10); }, "Could not read engine"},
        {"inside the parameters", [&] { return cut(30); }, "Could not read engine"},
        {"inside a wave header", [&] { return cut(sound + 2); }, "Could not read engine"},
        {"inside samples", [&] { return cut(sound + 8 + 6); }, "Could not read wave"},
        {"inside the last wave", [&] { return cut(sound + 7 * 20 + 10); }, "Could not read wave"},
        {"one byte short", [&] { return cut(file.size() - 1); }, "Could not read engine"},
        {"inner version 15", [&] { return patched(12, {15}); }, "Could not read engine"},
        {"wave type 4", [&] { return patched(sound + 2, {4}); }, "Could not read wave"},
        {"wave count past the end",
         [&] {
             return patched(sound + 4, {0x00, 0x00, 0x10, 0x00});
         },
         "Could not read wave"},
        {"negative wave count",
         [&] {
             return patched(sound + 4, {0xFF, 0xFF, 0xFF, 0xFF});
         },
         "Could not read wave"},
        {"header only", [&] { return cut(8); }, nullptr},
        {"later version",
         [&] {
             return patched(6, {0x00, 0xFC});
         },
         nullptr},
        {"wrong magic", [&] { return patched(0, {'Q'}); }, nullptr},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = dir.file("bad.eng");
        ASSERT_TRUE(testutil::WriteBytes(path, c.make()));

        OwnedEngine current;
        CarEngine scratch;
        CarEngine::Init(&scratch);
        unsigned char engineBefore[sizeof(CarEngine)], scratchBefore[sizeof(CarEngine)];
        std::memcpy(engineBefore, &current.e, sizeof current.e);
        std::memcpy(scratchBefore, &scratch, sizeof scratch);
        ClearShownMessages();

        EXPECT_EQ(ReadEngineFile(&scratch, path.c_str(), nullptr, &current.e), 0);
        if (c.message) { EXPECT_STREQ(LastShownMessage(), c.message); }
        EXPECT_EQ(std::memcmp(engineBefore, &current.e, sizeof current.e), 0);
        EXPECT_EQ(std::memcmp(scratchBefore, &scratch, sizeof scratch), 0);
        EXPECT_EQ(current.e.sound.waves[3].samples[0], 3.5f);  // the old samples are still there
    }
}

TEST(EngineFile, ValuesThatAreNotNumbersTakeTheDefaults) {
    OwnedEngine src;
    src.e.displacement = NAN;
    src.e.maxBoost = INFINITY;
    src.e.turboLagFactor = NAN;
    src.e.torqueFactor = -INFINITY;
    src.e.widthFactor = NAN;
    src.e.torqueLimit = NAN;
    src.e.maxSpeed = NAN;
    src.e.peakSpeedFactor = NAN;
    src.e.sound.values[SND_EXHAUST_VOLUME] = NAN;
    src.e.sound.values[SND_TAIL_MIX] = INFINITY;
    TempDir dir;
    std::string path = dir.file("nan.eng");
    ASSERT_EQ(WriteEngineFile(&src.e, path.c_str(), nullptr), 1);

    InitVehicleClasses();
    CarEngine e;
    CarEngine::Init(&e);
    e.maxSpeed = 750.0f;
    ASSERT_EQ(ReadEngineFile(&e, path.c_str(), nullptr, &e), 1);
    EXPECT_EQ(e.displacement, 2800.0f);
    EXPECT_EQ(e.maxBoost, 1.0f);
    EXPECT_EQ(e.turboLagFactor, 0.0f);
    EXPECT_EQ(e.torqueFactor, 1.0f);
    EXPECT_EQ(e.widthFactor, 1.0f);
    EXPECT_EQ(e.torqueLimit, 0.0f);
    EXPECT_EQ(e.maxSpeed, 750.0f);  // no default: the value it had
    EXPECT_EQ(e.peakSpeedFactor, 1.0f);
    EXPECT_EQ(e.sound.values[SND_EXHAUST_VOLUME], 0.9f);
    EXPECT_EQ(e.sound.values[SND_TAIL_MIX], 1.0f);
    EXPECT_EQ(e.sound.values[SND_HEADER_MIX], 100.0f + static_cast<float>(SND_HEADER_MIX));

    ASSERT_TRUE(CarEngine::Setup(&e, 1));
    e.running = 1;
    e.throttle = 1.0f;
    e.engineSpeed = 400.0f;
    float power, limiter = 1.0f;
    for (int i = 0; i < 200; i++) {
        CarEngine::UpdateClutch(&e);
        CarEngine::Step(&e, 0.0005f, &power, &limiter);
    }
    EXPECT_TRUE(std::isfinite(e.engineSpeed) && std::isfinite(e.turboSpeed) && std::isfinite(power));
    CarEngine::Release(&e);
}

}  // namespace

namespace {

TEST(EngineFile, PathsInTheEngineFolder) {
    char path[32];
    EXPECT_TRUE(EngineFilePath(path, sizeof path, "XRT"));
    EXPECT_STREQ(path, "data\\engine\\XRT.eng");
    EXPECT_TRUE(DefaultEngineFilePath(path, sizeof path, "XRT"));
    EXPECT_STREQ(path, "data\\engine\\XRT_default.eng");
    EXPECT_FALSE(EngineFilePath(path, sizeof path, "a name much too long to fit"));
    EXPECT_STREQ(path, "");
}

}  // namespace
