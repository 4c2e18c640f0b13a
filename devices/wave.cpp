#include "devices/wave.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/language.h"
#include "base/services.h"
#include "platform/files.h"

namespace {

constexpr long kMaxWaveFileBytes = 64L << 20;

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatExtensible = 0xFFFE;
// The sub-format of the extensible layout is a GUID whose last fourteen
// bytes are these for every format that has a plain format tag.
constexpr uint8_t kSubFormatTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                        0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

uint32_t Le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
void PutLe32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
void PutLe16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

// Reads a whole file of at most kMaxWaveFileBytes; null when it cannot.
uint8_t* ReadWhole(const char* name, long* size, const char** why) {
    FILE* f = plat::OpenFile(name, "rb");
    if (!f) {
        *why = Tx(TX_3a_cnocolon);
        return nullptr;
    }
    uint8_t* data = nullptr;
    long n = -1;
    if (std::fseek(f, 0, SEEK_END) == 0) n = std::ftell(f);
    if (n < 0 || n > kMaxWaveFileBytes || std::fseek(f, 0, SEEK_SET) != 0) {
        *why = n > kMaxWaveFileBytes ? Tx(TX_3g_wavetool) : Tx(TX_3g_err_read);
    } else {
        data = static_cast<uint8_t*>(std::malloc(size_t(n) + 1));
        if (!data || std::fread(data, 1, size_t(n), f) != size_t(n)) {
            std::free(data);
            data = nullptr;
            *why = Tx(TX_3g_err_read);
        }
    }
    std::fclose(f);
    *size = n;
    return data;
}

const char* ParseWave(const uint8_t* d, long size, int32_t sampleLimit, bool loop, WaveSamples* out) {
    if (size < 12 || std::memcmp(d, "RIFF", 4) != 0 || std::memcmp(d + 8, "WAVE", 4) != 0)
        return Tx(TX_3g_notpcmwv);
    long pos = 12;
    bool haveFormat = false;
    int chans = 1;
    while (pos + 8 <= size) {
        const uint8_t* c = d + pos;
        uint32_t len = Le32(c + 4);
        long body = pos + 8;
        if (len > uint32_t(size - body)) return Tx(TX_3g_filecorr);
        if (std::memcmp(c, "fmt ", 4) == 0) {
            if (len < 16) return Tx(TX_3g_filecorr);
            uint16_t tag = Le16(d + body);
            uint16_t channels = Le16(d + body + 2);
            uint32_t rate = Le32(d + body + 4);
            uint16_t bits = Le16(d + body + 14);
            if (tag == kFormatExtensible) {
                // The real format is the first two bytes of the sub-format
                // that follows the extension's size, valid bits and speaker
                // mask.
                if (len < 40 || Le16(d + body + 16) < 22) return Tx(TX_3g_filecorr);
                if (std::memcmp(d + body + 26, kSubFormatTail, sizeof kSubFormatTail) != 0)
                    return Tx(TX_3g_notpcmwv);
                tag = Le16(d + body + 24);
            }
            if (tag != kFormatPcm) return Tx(TX_3g_notpcmwv);
            if (channels != 1 && channels != 2) return Tx(TX_3g_wv_mo_st);
            if (bits != 16) return Tx(TX_3g_wavemb16);
            if (rate < uint32_t(WAVE_MIN_RATE) || rate > uint32_t(WAVE_MAX_RATE)) return Tx(TX_3g_srnotsup);
            out->rate = int32_t(rate);
            chans = channels;
            haveFormat = true;
        } else if (std::memcmp(c, "data", 4) == 0) {
            if (!haveFormat) return Tx(TX_3g_notpcmwv);
            // A stereo wave is kept as the mean of its two channels.
            uint32_t count = len / (2u * uint32_t(chans));
            if (count > uint32_t(sampleLimit) || count > uint32_t(WAVE_MAX_SAMPLES))
                return Tx(TX_3g_wavetool);
            int16_t* s = static_cast<int16_t*>(std::malloc(count ? count * sizeof(int16_t) : 1));
            if (!s) return Tx(TX_3g_err_read);
            const uint8_t* p = d + body;
            for (uint32_t i = 0; i < count; ++i) {
                if (chans == 1) {
                    s[i] = int16_t(Le16(p + 2 * i));
                } else {
                    int l = int16_t(Le16(p + 4 * i)), r = int16_t(Le16(p + 4 * i + 2));
                    s[i] = int16_t((l + r) >> 1);
                }
            }
            out->samples = s;
            out->count = int32_t(count);
            out->loop = loop ? 1 : 0;
            return nullptr;
        }
        pos = body + long(len) + long(len & 1);
    }
    return haveFormat ? Tx(TX_3g_filecorr) : Tx(TX_3g_notpcmwv);
}

}  // namespace

void FreeWaveSamples(WaveSamples* w) {
    if (!w) return;
    std::free(w->samples);
    std::memset(w, 0, sizeof *w);
}

const char* LoadWaveFile(const char* name, int32_t sampleLimit, bool loop, WaveSamples* out) {
    std::memset(out, 0, sizeof *out);
    long size = 0;
    const char* why = nullptr;
    uint8_t* data = ReadWhole(name, &size, &why);
    if (data) {
        WaveSamples w{};
        why = ParseWave(data, size, sampleLimit, loop, &w);
        std::free(data);
        if (!why) {
            *out = w;
            return nullptr;
        }
    }
    ShowMessage2(nullptr, why, name);
    return why;
}

bool SaveWaveFile(const char* name, const int16_t* samples, int32_t count, int32_t rate) {
    if (count < 0 || count > WAVE_MAX_SAMPLES || rate <= 0 || (count > 0 && !samples)) return false;
    char tmp[plat::MAX_PATH_LEN];
    if (std::snprintf(tmp, sizeof tmp, "%s.tmp", name) >= int(sizeof tmp)) return false;
    FILE* f = plat::OpenFile(tmp, "wb");
    if (!f) return false;
    uint8_t h[44];
    uint32_t bytes = uint32_t(count) * 2;
    std::memcpy(h, "RIFF", 4);
    PutLe32(h + 4, 36 + bytes);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    PutLe32(h + 16, 16);
    PutLe16(h + 20, 1);
    PutLe16(h + 22, 1);
    PutLe32(h + 24, uint32_t(rate));
    PutLe32(h + 28, uint32_t(rate) * 2);
    PutLe16(h + 32, 2);
    PutLe16(h + 34, 16);
    std::memcpy(h + 36, "data", 4);
    PutLe32(h + 40, bytes);
    bool ok = std::fwrite(h, 1, sizeof h, f) == sizeof h;
    uint8_t buf[4096];
    for (int32_t i = 0; ok && i < count;) {
        int n = 0;
        for (; n < int(sizeof buf) / 2 && i < count; ++n, ++i) PutLe16(buf + 2 * n, uint16_t(samples[i]));
        ok = std::fwrite(buf, 2, size_t(n), f) == size_t(n);
    }
    ok = ok && std::fflush(f) == 0 && plat::SyncFile(f);
    ok = (std::fclose(f) == 0) && ok;
    if (ok) ok = plat::RenameReplace(tmp, name);
    if (!ok) plat::RemoveFile(tmp);
    return ok;
}

// ---- Wave blocks ----------------------------------------------------------------

#include "base/datafile.h"

void WaveBlock::Free(WaveBlock* block, bool clear) {
    if (!block) return;
    std::free(block->samples);
    block->samples = nullptr;
    block->count = 0;
    if (clear) std::memset(block, 0, sizeof *block);
}

int ReadWaveBlock(WaveBlock* block, DataFile* file, int32_t streamVersion) {
    (void)streamVersion;  // every version so far lays the block out alike
    int items = file->ReadByte();
    file->ReadByte();
    int type = file->ReadByte();
    int kept = file->ReadByte();
    if (items < 0 || type < 0 || type > 3 || kept < 0) {
        ShowMessage(nullptr, kCouldNotReadWave);
        return 0;
    }
    if (type == 3) {
        int32_t count = file->ReadInt();
        if (count < 0 || count > WAVE_BLOCK_MAX_SAMPLES ||
            (file->size && uint32_t(count) * 4u > file->size)) {
            ShowMessage(nullptr, kCouldNotReadWave);
            return 0;
        }
        float* s = static_cast<float*>(std::malloc(count ? size_t(count) * 4 : 4));
        if (!s || !file->ReadBlock(s, uint32_t(count) * 4u)) {
            std::free(s);
            ShowMessage(nullptr, kCouldNotReadWave);
            return 0;
        }
        WaveBlock::Free(block, false);
        block->samples = s;
        block->count = count;
    } else if (type == 0) {
        file->Skip(items * 4 * 4);
    } else if (type == 1) {
        file->Skip(items * 2 * 4);
    }
    block->kept = uint8_t(kept);
    return 1;
}

void WriteWaveBlock(const WaveBlock* block, DataFile* file) {
    file->WriteByte(0);
    file->WriteByte(0);
    file->WriteByte(3);
    file->WriteByte(block->kept);
    int32_t count = block->samples ? block->count : 0;
    file->WriteInt(count);
    if (count > 0) file->WriteBlock(block->samples, uint32_t(count) * 4u);
}
