// Screenshots as BMP, JPEG and PNG files.
#include "scene/screenshot.h"

#include <cstdio>
#include <cstring>

#include "base/options.h"
#include "base/safefile.h"
#include "engine/device.h"
#include "platform/files.h"
#include "platform/pictures.h"
#include "shell/mainloop.h"
#include "shell/services.h"

// The main loop's screenshot keys and the shell's view of the saved name.
static_assert(SCREENSHOT_KIND_FILE == SCREENSHOT_FILE && SCREENSHOT_KIND_CLIPBOARD == SCREENSHOT_CLIPBOARD);
static_assert(SCREENSHOT_SAVED_NAME_BYTES == SCREENSHOT_NAME_CHARS + 8);

FrameGrabFunction ScreenshotFrameSource = ReadPresentedFrame;

namespace {

constexpr int BMP_FILE_HEADER = 14;
constexpr int BMP_INFO_HEADER = 40;
constexpr int BMP_MAX_SIDE = 16384;
// "Next Shot " runs 1..99999999 and starts again at 1.
constexpr int MAX_AUTO_NUMBER = 99999999;

void Put16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void Put32(uint8_t* p, uint32_t v) {
    Put16(p, v);
    Put16(p + 2, v >> 16);
}

bool PlainName(const char* name) {
    size_t n = std::strlen(name);
    if (n == 0 || n > SCREENSHOT_NAME_CHARS || name[0] == '.') return false;
    for (size_t i = 0; i < n; i++) {
        char c = name[i];
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                  c == '-' || c == '.';
        if (!ok) return false;
    }
    return true;
}

const char* const kShotExtensions[3] = {"bmp", "jpg", "png"};

}  // namespace

int ScreenshotFileType() {
    const int type = Options.shotType;
    return type >= SHOT_TYPE_BMP && type <= SHOT_TYPE_PNG ? type : SHOT_TYPE_JPG;
}

bool WriteShotFile(int type, const char* path, int width, int height, const uint32_t* pixels) {
    char error[plat::PICTURE_ERROR_BYTES];
    switch (type) {
        case SHOT_TYPE_BMP: return WriteBmpFile(path, width, height, pixels);
        case SHOT_TYPE_PNG: return plat::WritePngFile(path, width, height, pixels, error);
        default: return plat::WriteJpegFile(path, width, height, pixels, SCREENSHOT_JPEG_QUALITY, error);
    }
}

bool WriteBmpFile(const char* path, int width, int height, const uint32_t* pixels) {
    if (width <= 0 || height <= 0 || width > BMP_MAX_SIDE || height > BMP_MAX_SIDE || !pixels) return false;
    const uint32_t rowBytes = (static_cast<uint32_t>(width) * 3 + 3) & ~3u;
    const uint32_t imageBytes = rowBytes * static_cast<uint32_t>(height);
    uint8_t head[BMP_FILE_HEADER + BMP_INFO_HEADER] = {};
    head[0] = 'B';
    head[1] = 'M';
    Put32(head + 2, BMP_FILE_HEADER + BMP_INFO_HEADER + imageBytes);
    Put32(head + 10, BMP_FILE_HEADER + BMP_INFO_HEADER);
    uint8_t* info = head + BMP_FILE_HEADER;
    Put32(info + 0, BMP_INFO_HEADER);
    Put32(info + 4, static_cast<uint32_t>(width));
    Put32(info + 8, static_cast<uint32_t>(height));  // positive: bottom row first
    Put16(info + 12, 1);                             // planes
    Put16(info + 14, 24);                            // bits per pixel
    Put32(info + 16, 0);                             // no compression
    Put32(info + 20, imageBytes);
    Put32(info + 24, 2835);  // 72 dots per inch
    Put32(info + 28, 2835);

    SafeFile sf;
    FILE* f = sf.Open(path, "wb");
    if (!f) return false;
    bool ok = std::fwrite(head, 1, sizeof head, f) == sizeof head;
    uint8_t row[BMP_MAX_SIDE * 3 + 4];
    for (int y = height - 1; y >= 0 && ok; y--) {
        std::memset(row, 0, rowBytes);
        const uint32_t* src = pixels + static_cast<size_t>(y) * static_cast<size_t>(width);
        for (int x = 0; x < width; x++) {
            row[x * 3 + 0] = static_cast<uint8_t>(src[x]);        // blue
            row[x * 3 + 1] = static_cast<uint8_t>(src[x] >> 8);   // green
            row[x * 3 + 2] = static_cast<uint8_t>(src[x] >> 16);  // red
        }
        ok = std::fwrite(row, 1, rowBytes, f) == rowBytes;
    }
    if (!ok) {
        sf.Abandon();
        return false;
    }
    return sf.Commit();
}

void (*ScreenshotReport)(int result, const char* fileName) = nullptr;

namespace {

int SaveScreenshot(int kind, const char* name, char* savedName) {
    if (kind != SCREENSHOT_FILE) return SCREENSHOT_FAILED;
    if (name && name[0] && !PlainName(name)) return SCREENSHOT_FAILED;
    int width = 0, height = 0;
    const uint32_t* pixels = nullptr;
    if (!ScreenshotFrameSource || !ScreenshotFrameSource(&width, &height, &pixels) || !pixels)
        return SCREENSHOT_FAILED;
    if (!plat::MakeDirectory("data") || !plat::MakeDirectory("data/shots")) return SCREENSHOT_FAILED;

    const int type = ScreenshotFileType();
    const char* ext = kShotExtensions[type];
    char file[SCREENSHOT_NAME_CHARS + 8];
    if (name && name[0]) {
        std::snprintf(file, sizeof file, "%s.%s", name, ext);
    } else {
        // The number "Next Shot " keeps (so shots go on across runs), or the
        // first one after it whose file does not exist yet.
        char probe[plat::MAX_PATH_LEN];
        int number = Options.nextShot >= 1 && Options.nextShot <= MAX_AUTO_NUMBER ? Options.nextShot : 1;
        for (int tries = 0;; ++tries) {
            if (tries >= MAX_AUTO_NUMBER) return SCREENSHOT_FAILED;
            std::snprintf(file, sizeof file, "vkr_%08d.%s", number, ext);
            std::snprintf(probe, sizeof probe, "data/shots/%s", file);
            if (!plat::PathExists(probe)) break;
            number = number >= MAX_AUTO_NUMBER ? 1 : number + 1;
        }
        Options.nextShot = number >= MAX_AUTO_NUMBER ? 1 : number + 1;
    }
    char path[plat::MAX_PATH_LEN];
    std::snprintf(path, sizeof path, "data/shots/%s", file);
    if (!WriteShotFile(type, path, width, height, pixels)) return SCREENSHOT_FAILED;
    if (savedName) std::snprintf(savedName, SCREENSHOT_NAME_CHARS + 8, "%s", file);
    return SCREENSHOT_SAVED;
}

}  // namespace

int TakeScreenshot(int kind, const char* name, char* savedName) {
    char saved[SCREENSHOT_NAME_CHARS + 8] = "";
    const int result = SaveScreenshot(kind, name, saved);
    if (savedName) std::snprintf(savedName, SCREENSHOT_NAME_CHARS + 8, "%s", saved);
    if (ScreenshotReport) ScreenshotReport(result, saved);
    return result;
}
