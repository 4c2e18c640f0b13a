// Wave blocks stored inside other data files.
#include <cstdlib>
#include <cstring>

#include "base/datafile.h"
#include "base/services.h"
#include "car/services.h"

namespace {
constexpr int32_t kMaxBlockSamples = 44100 * 120;
}

void WaveBlock::Free(WaveBlock* block, bool clear) {
    if (!block) return;
    std::free(block->samples);
    block->samples = nullptr;
    block->count = 0;
    if (clear) std::memset(block, 0, sizeof *block);
}

int ReadWaveBlock(WaveBlock* block, DataFile* file, int32_t streamVersion) {
    (void)streamVersion;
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
        if (count < 0 || count > kMaxBlockSamples || !file->Holds(count, 4)) {
            ShowMessage(nullptr, kCouldNotReadWave);
            return 0;
        }
        // At least one sample's room, so that a block read with samples is
        // never told apart from an empty one by its pointer alone.
        float* samples = static_cast<float*>(std::malloc(size_t(count ? count : 1) * 4));
        if (!samples || !file->ReadBlock(samples, uint32_t(count) * 4u)) {
            std::free(samples);
            ShowMessage(nullptr, kCouldNotReadWave);
            return 0;
        }
        WaveBlock::Free(block, false);
        block->samples = samples;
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
