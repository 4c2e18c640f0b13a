// The logo picture the intro and the entry screen draw: "VELKOR" in white
// block letters on a clear ground, in the upper 0.32 of a 256 x 256
// A8R8G8B8 DDS picture (the part the logo quad shows), the letters leaning
// forward and a speed line under them.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "content/generators.h"
#include "platform/files.h"

namespace content {

namespace {

constexpr int kSide = 256;
constexpr int kLogoRows = 81;  // 0.32 of the picture's height

// 5 x 7 cells of each letter, top row first.
struct Letter {
    char c;
    const char* rows[7];
};
constexpr Letter kLetters[] = {
    {'V', {"X...X", "X...X", "X...X", "X...X", ".X.X.", ".X.X.", "..X.."}},
    {'E', {"XXXXX", "X....", "X....", "XXXX.", "X....", "X....", "XXXXX"}},
    {'L', {"X....", "X....", "X....", "X....", "X....", "X....", "XXXXX"}},
    {'K', {"X...X", "X..X.", "X.X..", "XX...", "X.X..", "X..X.", "X...X"}},
    {'O', {".XXX.", "X...X", "X...X", "X...X", "X...X", "X...X", ".XXX."}},
    {'R', {"XXXX.", "X...X", "X...X", "XXXX.", "X.X..", "X..X.", "X...X"}},
};

const Letter* FindLetter(char c) {
    for (const Letter& l : kLetters)
        if (l.c == c) return &l;
    return nullptr;
}

}  // namespace

bool WriteLogoContent() {
    if (!plat::MakeDirectory("data/pic")) {
        std::fprintf(stderr, "logo: cannot create data/pic\n");
        return false;
    }
    // Alpha of each pixel: the letters, 6 pixels a cell, with a one-cell gap.
    std::vector<uint8_t> alpha(size_t(kSide) * kSide, 0);
    const char* word = "VELKOR";
    constexpr int kCell = 6, kGap = 1;
    const int letters = int(std::strlen(word));
    const int width = (letters * (5 + kGap) - kGap) * kCell;
    const int left = (kSide - width) / 2, top = 12;
    for (int i = 0; i < letters; ++i) {
        const Letter* l = FindLetter(word[i]);
        if (!l) continue;
        for (int row = 0; row < 7; ++row)
            for (int col = 0; col < 5; ++col) {
                if (l->rows[row][col] != 'X') continue;
                for (int y = row * kCell; y < (row + 1) * kCell; ++y) {
                    const int lean = (7 * kCell - y) / 4;  // leaning forward
                    for (int x = col * kCell; x < (col + 1) * kCell; ++x) {
                        const int px = left + i * (5 + kGap) * kCell + x + lean - 5, py = top + y;
                        if (px >= 0 && px < kSide && py < kLogoRows) alpha[size_t(py) * kSide + size_t(px)] = 255;
                    }
                }
            }
    }
    // The speed line, fading out to the left.
    for (int y = top + 7 * kCell + 6; y < top + 7 * kCell + 10 && y < kLogoRows; ++y)
        for (int x = left - 6; x < left + width; ++x)
            if (x >= 0) alpha[size_t(y) * kSide + size_t(x)] = uint8_t(255 * (x - left + 6) / (width + 6));

    // White throughout: the logo's colour comes from the quad that draws it.
    return WritePlainDds("data/pic/VKRLOGO_ALP.dds", kSide, kSide, true, [&](int x, int y) {
        return uint32_t(alpha[size_t(y) * kSide + size_t(x)]) << 24 | 0xFFFFFFu;
    });
}

}  // namespace content
