// The front end's pictures: the menu backgrounds that the screens name
// (data/bkg/<name>.png: a dark sky band at the top, where the titles and the
// logo stand, over a light ground that the black row labels read on, with
// faint diagonal speed streaks, tinted a little per screen) and the car
// selection's atlas (data/pic/carsel.jpg in colour and carsel.jbw, the same
// in black and white): every catalogue car as a side view of its kind of
// body in its own paint, in a cell of 4 columns and 8 rows.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "car/carcatalogue.h"
#include "content/generators.h"
#include "platform/files.h"
#include "platform/pictures.h"

namespace content {

namespace {

uint32_t Rgb(int r, int g, int b) {
    auto c = [](int v) { return uint32_t(v < 0 ? 0 : v > 255 ? 255 : v); };
    return 0xFF000000u | c(r) << 16 | c(g) << 8 | c(b);
}

bool WritePng(const char* path, int w, int h, const std::vector<uint32_t>& pixels) {
    char error[plat::PICTURE_ERROR_BYTES] = "";
    if (plat::WritePngFile(path, w, h, pixels.data(), error)) return true;
    std::fprintf(stderr, "menus: cannot write %s: %s\n", path, error);
    return false;
}

bool WriteJpeg(const char* path, int w, int h, const std::vector<uint32_t>& pixels) {
    char error[plat::PICTURE_ERROR_BYTES] = "";
    if (plat::WriteJpegFile(path, w, h, pixels.data(), 92, error)) return true;
    std::fprintf(stderr, "menus: cannot write %s: %s\n", path, error);
    return false;
}

// ---- Menu backgrounds ----------------------------------------------------------------

struct Background {
    const char* name;
    int tint[3];  // added to the ground
};
constexpr Background kBackgrounds[] = {
    {"entry", {0, 0, 8}},   {"setup", {4, 4, 0}},     {"garage", {6, 0, -4}}, {"options", {-4, 2, 6}},
    {"replay", {0, 6, 4}},  {"track", {-2, 8, -4}},   {"credits", {0, 0, 0}},
};

bool WriteBackground(const Background& b) {
    constexpr int kSide = 512;
    std::vector<uint32_t> pixels(size_t(kSide) * kSide);
    for (int y = 0; y < kSide; ++y) {
        const double t = double(y) / (kSide - 1);
        // Sky band to 0.12, a blend to 0.24, then the ground darkening a little downwards.
        const double sky = t < 0.12 ? 1.0 : t < 0.24 ? (0.24 - t) / 0.12 : 0.0;
        const double ground = 1.0 - 0.16 * t;
        for (int x = 0; x < kSide; ++x) {
            // Streaks along the diagonal, every 37 pixels, 6 wide.
            const int d = (x + 2 * y) % 37;
            const int streak = d < 6 ? 6 : 0;
            const double r = sky * 38 + (1 - sky) * (124 * ground + streak + b.tint[0]);
            const double g = sky * 46 + (1 - sky) * (128 * ground + streak + b.tint[1]);
            const double bl = sky * 62 + (1 - sky) * (134 * ground + streak + b.tint[2]);
            pixels[size_t(y) * kSide + size_t(x)] = Rgb(int(std::lround(r)), int(std::lround(g)), int(std::lround(bl)));
        }
    }
    char path[64];
    std::snprintf(path, sizeof path, "data/bkg/%s.png", b.name);
    return WritePng(path, kSide, kSide, pixels);
}

// ---- The car selection atlas ----------------------------------------------------------

constexpr int kAtlasSide = 512, kCellW = kAtlasSide / 4, kCellH = kAtlasSide / 8;

enum Body { SALOON, ROADSTER, BUGGY, FORMULA };

Body BodyOf(int car) {
    if (CarCatalogue.category[car] == 5) return FORMULA;
    if (CarCatalogue.category[car] == 2) return BUGGY;
    return CarCatalogue.flag[car] ? ROADSTER : SALOON;
}

// A paint per car: hues around the wheel in catalogue order, the race cars
// (sequential and paddle gearboxes) brighter.
void PaintOf(int car, int rgb[3]) {
    const double hue = std::fmod(car * 0.381966, 1.0) * 6.0;
    const double race = CarCatalogue.category[car] >= 3 ? 1.0 : 0.8;
    const int i = int(hue) % 6;
    const double f = hue - std::floor(hue);
    const double v = 220 * race, p = 40, q = v - (v - p) * f, u = p + (v - p) * f;
    const double table[6][3] = {{v, u, p}, {q, v, p}, {p, v, u}, {p, q, v}, {u, p, v}, {v, p, q}};
    for (int c = 0; c < 3; ++c) rgb[c] = int(std::lround(table[i][c]));
}

// Whether the point (x to the front, y up, both 0..1 of the drawing) is
// body, glass, tyre or rim: 1 body, 2 glass, 3 tyre, 4 rim, 0 none.
int Part(Body body, double x, double y) {
    const double wheelR = body == FORMULA ? 0.15 : body == BUGGY ? 0.17 : 0.13;
    const double frontX = body == FORMULA ? 0.80 : 0.78, rearX = body == FORMULA ? 0.16 : 0.22;
    for (double wx : {frontX, rearX}) {
        const double r = std::hypot(x - wx, y - wheelR);
        if (r < wheelR * 0.5) return 4;
        if (r < wheelR) return 3;
    }
    switch (body) {
        case FORMULA: {
            if (y > 0.08 && y < 0.24 && x > 0.05 && x < 0.98 - 0.1 * (0.24 - y) / 0.16) return 1;  // tub and nose
            if (x > 0.36 && x < 0.56 && y >= 0.24 && y < 0.36 - 0.4 * (x - 0.46) * (x - 0.46)) return 2;  // driver
            if (x > 0.02 && x < 0.12 && y > 0.24 && y < 0.46) return y > 0.38 ? 1 : 0;  // rear wing
            return 0;
        }
        case BUGGY:
            if (y > 0.14 && y < 0.30 && x > 0.06 && x < 0.94) return 1;
            if (y >= 0.30 && y < 0.58 && x > 0.30 && x < 0.66 && (x < 0.33 || x > 0.63 || y > 0.54)) return 1;  // roll cage
            return 0;
        case ROADSTER:
            if (y > 0.08 && y < 0.28 && x > 0.03 && x < 0.97) return 1;
            if (y >= 0.28 && y < 0.40 && x > 0.50 && x < 0.56 + (0.40 - y)) return 2;  // windscreen
            return 0;
        case SALOON:
        default:
            if (y > 0.08 && y < 0.30 && x > 0.02 && x < 0.98) return 1;
            if (y >= 0.30 && y < 0.52) {
                const double left = 0.20 + (y - 0.30) * 0.35, right = 0.72 - (y - 0.30) * 0.9;
                if (x > left && x < right) return (y > 0.33 && x > left + 0.04 && x < right - 0.04) ? 2 : 1;
            }
            return 0;
    }
}

bool WriteCarAtlas() {
    std::vector<uint32_t> colour(size_t(kAtlasSide) * kAtlasSide, Rgb(226, 228, 230));
    for (int car = 0; car < CAR_MODEL_COUNT; ++car) {
        const int column = car % 4, row = car / 4;
        int paint[3];
        PaintOf(car, paint);
        const Body body = BodyOf(car);
        // The band of the cell the screen shows: its middle 0.8.
        const int x0 = column * kCellW + 8, x1 = (column + 1) * kCellW - 8;
        const int y0 = row * kCellH + kCellH / 10 + 2, y1 = (row + 1) * kCellH - kCellH / 10 - 2;
        for (int py = y0; py < y1; ++py)
            for (int px = x0; px < x1; ++px) {
                const double x = double(px - x0) / (x1 - x0), y = double(y1 - 1 - py) / (y1 - y0) * 0.7;
                const int part = Part(body, x, y);
                uint32_t c = 0;
                if (part == 1) c = Rgb(paint[0] - int(60 * y), paint[1] - int(60 * y), paint[2] - int(60 * y));
                if (part == 2) c = Rgb(70, 90, 110);
                if (part == 3) c = Rgb(28, 28, 30);
                if (part == 4) c = Rgb(170, 172, 176);
                if (!part && y < 0.03) c = Rgb(150, 152, 155);  // the shadow on the ground
                if (c) colour[size_t(py) * kAtlasSide + size_t(px)] = c;
            }
    }
    std::vector<uint32_t> grey(colour.size());
    for (size_t i = 0; i < colour.size(); ++i) {
        const uint32_t c = colour[i];
        const int l = int((299 * ((c >> 16) & 255) + 587 * ((c >> 8) & 255) + 114 * (c & 255)) / 1000);
        grey[i] = Rgb(l, l, l);
    }
    return WriteJpeg("data/pic/carsel.jpg", kAtlasSide, kAtlasSide, colour) &&
           WriteJpeg("data/pic/carsel.jbw", kAtlasSide, kAtlasSide, grey);
}

}  // namespace

bool WriteMenuPictureContent() {
    for (const char* dir : {"data/bkg", "data/pic"})
        if (!plat::MakeDirectory(dir)) {
            std::fprintf(stderr, "menus: cannot create %s\n", dir);
            return false;
        }
    for (const Background& b : kBackgrounds)
        if (!WriteBackground(b)) return false;
    return WriteCarAtlas();
}

}  // namespace content
