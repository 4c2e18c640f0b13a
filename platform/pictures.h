#pragma once
// PNG and JPEG pictures through libpng and libjpeg-turbo: read into
// 0xAARRGGBB pixels (top row first), and written from them. A picture the
// library refuses gives false and the library's reason in the error text;
// nothing is written half (writes go through a temporary file).
#include <cstddef>
#include <cstdint>
#include <vector>

namespace plat {

constexpr int PICTURE_MAX_SIDE = 16384;
constexpr int PICTURE_ERROR_BYTES = 160;

struct Picture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;  // 0xAARRGGBB, width x height, top row first
};

// From a file in memory (the whole of it).
bool DecodePng(const uint8_t* data, size_t bytes, Picture* out, char* error);
bool DecodeJpeg(const uint8_t* data, size_t bytes, Picture* out, char* error);
// By the file's first bytes: a PNG or JPEG file; false for any other.
bool DecodePicture(const uint8_t* data, size_t bytes, Picture* out, char* error);
// Reads a whole picture file (PNG or JPEG by its contents).
bool ReadPictureFile(const char* path, Picture* out, char* error);

// Writes the pixels as a PNG (8-bit RGB, no alpha) or a JPEG of the
// quality (1..100); false when the file cannot be written.
bool WritePngFile(const char* path, int width, int height, const uint32_t* pixels, char* error);
bool WriteJpegFile(const char* path, int width, int height, const uint32_t* pixels, int quality, char* error);

}  // namespace plat
