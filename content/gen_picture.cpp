// The one writer of uncompressed DDS pictures the content uses (car skins,
// the logo): a 128-byte header and the rows top first, four bytes a pixel
// stored B, G, R, A (or X).
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "content/generators.h"
#include "platform/files.h"

namespace content {

bool WritePlainDds(const char* path, int width, int height, bool alpha, const PixelSource& pixel) {
    FILE* f = plat::OpenFile(path, "wb");
    if (!f) {
        std::fprintf(stderr, "cannot write %s\n", path);
        return false;
    }
    uint8_t head[128] = {};
    auto put32 = [&](int at, uint32_t v) {
        for (int i = 0; i < 4; ++i) head[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    constexpr uint32_t kAlphaPixels = 0x1, kRgb = 0x40;
    std::memcpy(head, "DDS ", 4);
    put32(4, 124);                             // header size
    put32(8, 0x1 | 0x2 | 0x4 | 0x1000 | 0x8);  // caps, height, width, pixel format, pitch
    put32(12, uint32_t(height));
    put32(16, uint32_t(width));
    put32(20, uint32_t(width) * 4);  // pitch
    put32(28, 1);                    // one level
    put32(76, 32);                   // pixel format block size
    put32(80, alpha ? kRgb | kAlphaPixels : kRgb);
    put32(88, 32);
    put32(92, 0xFF0000);
    put32(96, 0xFF00);
    put32(100, 0xFF);
    if (alpha) put32(104, 0xFF000000u);
    put32(108, 0x1000);  // a texture
    bool ok = std::fwrite(head, 1, sizeof head, f) == sizeof head;
    std::vector<uint8_t> row(size_t(width) * 4);
    for (int y = 0; y < height && ok; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint32_t argb = pixel(x, y);
            uint8_t* px = row.data() + 4 * size_t(x);
            px[0] = uint8_t(argb);
            px[1] = uint8_t(argb >> 8);
            px[2] = uint8_t(argb >> 16);
            px[3] = alpha ? uint8_t(argb >> 24) : 0xFF;
        }
        ok = std::fwrite(row.data(), 1, row.size(), f) == row.size();
    }
    const bool closed = std::fclose(f) == 0;
    if (!(ok && closed)) std::fprintf(stderr, "cannot write %s\n", path);
    return ok && closed;
}

}  // namespace content
