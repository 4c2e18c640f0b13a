// Field reads from a stream held in memory, the way every format reader
// consumes a file opened whole.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "base/datafile.h"

static void BM_DataFileMemoryFields(benchmark::State& state) {
    const int fields = 1 << 16;
    std::vector<uint8_t> block(8 + fields * 4, 1);
    std::memcpy(block.data(), "VKRBEN\0\1", 8);
    for (auto _ : state) {
        DataFile f;
        int32_t version;
        f.OpenMemory(block.data(), static_cast<uint32_t>(block.size()), &version);
        int64_t sum = 0;
        for (int i = 0; i < fields / 2; ++i) sum += f.ReadInt() + f.ReadShort() + f.ReadByte() + f.ReadByte();
        benchmark::DoNotOptimize(sum);
        f.Close();
    }
    state.SetItemsProcessed(state.iterations() * fields * 2);
}
BENCHMARK(BM_DataFileMemoryFields);
