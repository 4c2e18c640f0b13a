#include "platform/pictures.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <png.h>

#include "platform/files.h"

namespace plat {

namespace {

void SetError(char* error, const char* text) {
    if (error) std::snprintf(error, PICTURE_ERROR_BYTES, "%s", text);
}

bool SizeOk(long w, long h, char* error) {
    if (w <= 0 || h <= 0 || w > PICTURE_MAX_SIDE || h > PICTURE_MAX_SIDE) {
        char text[96];
        std::snprintf(text, sizeof text, "picture of %ld x %ld pixels", w, h);
        SetError(error, text);
        return false;
    }
    return true;
}

struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char text[JMSG_LENGTH_MAX];
};

void JpegFail(j_common_ptr info) {
    auto* e = reinterpret_cast<JpegError*>(info->err);
    info->err->format_message(info, e->text);
    std::longjmp(e->jump, 1);
}

void JpegQuiet(j_common_ptr, int) {}

// Writes through "<path>.tmp", renamed over the target only when whole.
struct TempFile {
    char temp[MAX_PATH_LEN + 8];
    FILE* f = nullptr;
    bool Open(const char* path) {
        std::snprintf(temp, sizeof temp, "%s.tmp", path);
        f = OpenFile(temp, "wb");
        return f != nullptr;
    }
    bool Commit(const char* path, bool ok) {
        ok = std::fflush(f) == 0 && ok;
        ok = std::fclose(f) == 0 && ok;
        f = nullptr;
        if (ok) ok = RenameReplace(temp, path);
        if (!ok) RemoveFile(temp);
        return ok;
    }
};

}  // namespace

bool DecodePng(const uint8_t* data, size_t bytes, Picture* out, char* error) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, bytes)) {
        SetError(error, image.message);
        return false;
    }
    if (!SizeOk(long(image.width), long(image.height), error)) {
        png_image_free(&image);
        return false;
    }
    // Bytes B, G, R, A: the little-endian words 0xAARRGGBB.
    image.format = PNG_FORMAT_BGRA;
    out->width = int(image.width);
    out->height = int(image.height);
    out->pixels.assign(size_t(out->width) * size_t(out->height), 0);
    if (!png_image_finish_read(&image, nullptr, out->pixels.data(), 0, nullptr)) {
        SetError(error, image.message);
        out->pixels.clear();
        return false;
    }
    return true;
}

bool DecodeJpeg(const uint8_t* data, size_t bytes, Picture* out, char* error) {
    jpeg_decompress_struct info;
    JpegError e;
    info.err = jpeg_std_error(&e.manager);
    e.manager.error_exit = JpegFail;
    e.manager.emit_message = JpegQuiet;
    e.text[0] = 0;
    if (setjmp(e.jump)) {
        SetError(error, e.text);
        jpeg_destroy_decompress(&info);
        out->pixels.clear();
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, static_cast<unsigned long>(bytes));
    jpeg_read_header(&info, TRUE);
    if (!SizeOk(long(info.image_width), long(info.image_height), error)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    info.out_color_space = JCS_EXT_BGRA;
    jpeg_start_decompress(&info);
    out->width = int(info.output_width);
    out->height = int(info.output_height);
    out->pixels.assign(size_t(out->width) * size_t(out->height), 0);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = reinterpret_cast<JSAMPROW>(out->pixels.data() + size_t(info.output_scanline) * size_t(out->width));
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    for (uint32_t& p : out->pixels) p |= 0xFF000000u;
    return true;
}

bool DecodePicture(const uint8_t* data, size_t bytes, Picture* out, char* error) {
    if (bytes >= 8 && std::memcmp(data, "\x89PNG\r\n\x1a\n", 8) == 0) return DecodePng(data, bytes, out, error);
    if (bytes >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) return DecodeJpeg(data, bytes, out, error);
    SetError(error, "not a PNG or JPEG picture");
    return false;
}

bool ReadPictureFile(const char* path, Picture* out, char* error) {
    FILE* f = OpenFile(path, "rb");
    if (!f) {
        SetError(error, "file not found");
        return false;
    }
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
        bytes.insert(bytes.end(), chunk, chunk + got);
        if (bytes.size() > (size_t(256) << 20)) {
            std::fclose(f);
            SetError(error, "file larger than 256 MB");
            return false;
        }
    }
    std::fclose(f);
    return DecodePicture(bytes.data(), bytes.size(), out, error);
}

bool WritePngFile(const char* path, int width, int height, const uint32_t* pixels, char* error) {
    if (!pixels || !SizeOk(width, height, error)) return false;
    std::vector<uint8_t> rgb(size_t(width) * size_t(height) * 3);
    for (size_t i = 0; i < size_t(width) * size_t(height); ++i) {
        rgb[3 * i] = uint8_t(pixels[i] >> 16);
        rgb[3 * i + 1] = uint8_t(pixels[i] >> 8);
        rgb[3 * i + 2] = uint8_t(pixels[i]);
    }
    TempFile t;
    if (!t.Open(path)) {
        SetError(error, "the file cannot be created");
        return false;
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width);
    image.height = png_uint_32(height);
    image.format = PNG_FORMAT_RGB;
    const bool ok = png_image_write_to_stdio(&image, t.f, 0, rgb.data(), 0, nullptr) != 0;
    if (!ok) SetError(error, image.message);
    png_image_free(&image);
    if (!t.Commit(path, ok)) {
        if (ok) SetError(error, "the file cannot be written");
        return false;
    }
    return true;
}

bool WriteJpegFile(const char* path, int width, int height, const uint32_t* pixels, int quality, char* error) {
    if (!pixels || !SizeOk(width, height, error)) return false;
    TempFile t;
    if (!t.Open(path)) {
        SetError(error, "the file cannot be created");
        return false;
    }
    jpeg_compress_struct info;
    JpegError e;
    info.err = jpeg_std_error(&e.manager);
    e.manager.error_exit = JpegFail;
    e.manager.emit_message = JpegQuiet;
    e.text[0] = 0;
    if (setjmp(e.jump)) {
        SetError(error, e.text);
        jpeg_destroy_compress(&info);
        t.Commit(path, false);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, t.f);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = 4;
    info.in_color_space = JCS_EXT_BGRX;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality < 1 ? 1 : (quality > 100 ? 100 : quality), TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = reinterpret_cast<JSAMPROW>(const_cast<uint32_t*>(pixels + size_t(info.next_scanline) * size_t(width)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    if (!t.Commit(path, true)) {
        SetError(error, "the file cannot be written");
        return false;
    }
    return true;
}

}  // namespace plat
