#pragma once
// Screenshots: the presented frame saved as a BMP, JPEG or PNG file under
// data\shots.
#include <cstdint>

// Where the finished frame comes from: a function that gives the frame's
// size and its pixels (0xAARRGGBB, top row first, width x height), at start
// the graphics engine's last presented frame; without it, or when it gives
// nothing (the headless device keeps no picture), there is no frame to save.
using FrameGrabFunction = bool (*)(int* width, int* height, const uint32_t** pixels);
extern FrameGrabFunction ScreenshotFrameSource;

// Writes pixels (0xAARRGGBB, top row first) as an uncompressed 24-bit BMP:
// the 14-byte file header, the 40-byte information header, then the rows
// bottom first, each padded to a multiple of 4 bytes. Written through a
// temporary, so a failed write leaves no half file. Result false for a size
// that is not positive or too large, or when the file cannot be written.
bool WriteBmpFile(const char* path, int width, int height, const uint32_t* pixels);

// "Shot Type ": 0 BMP, 1 JPEG (quality 90), 2 PNG; another value saves JPEG.
constexpr int SHOT_TYPE_BMP = 0;
constexpr int SHOT_TYPE_JPG = 1;
constexpr int SHOT_TYPE_PNG = 2;
constexpr int SCREENSHOT_JPEG_QUALITY = 90;
int ScreenshotFileType();
// Writes a picture file of the type (through libjpeg-turbo and libpng for
// JPEG and PNG).
bool WriteShotFile(int type, const char* path, int width, int height, const uint32_t* pixels);

constexpr int SCREENSHOT_FILE = 1;
constexpr int SCREENSHOT_CLIPBOARD = 2;
constexpr int SCREENSHOT_SAVED = 0;
constexpr int SCREENSHOT_FAILED = 3;
constexpr int SCREENSHOT_NAME_CHARS = 32;

// Saves (kind 1) the presented frame as data\shots\<name>.<type>, or,
// without a name, as data\shots\vkr_<8-digit number>.<type> with the
// number of "Next Shot " or the first unused one after it ("Next Shot " then
// names the one after), the type by "Shot Type " (bmp, jpg or png).
// A name is a plain file name (letters, digits, '_', '-', '.', no folder
// part and not beginning with '.'); any other name is refused. The clipboard
// (kind 2) is not offered. Result SCREENSHOT_SAVED or SCREENSHOT_FAILED;
// savedName (when given, SCREENSHOT_NAME_CHARS + 8 bytes) receives the file
// name saved.
// Every attempt is reported to ScreenshotReport when set (the remote control
// link tells its client): the result and the file name ("" on failure).
int TakeScreenshot(int kind, const char* name, char* savedName);
extern void (*ScreenshotReport)(int result, const char* fileName);
