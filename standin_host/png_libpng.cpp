// PNG files through libpng (the Linux builds): 8-bit RGB written with libpng's
// filters and compression, any PNG read back as 32-bit pixels.
#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "standin_host.h"

namespace standin {
namespace {

// libpng reports errors through this: the text is kept, then control returns to
// the setjmp of the call in progress.
void onPngError(png_structp png, png_const_charp message) {
    auto* error = static_cast<std::string*>(png_get_error_ptr(png));
    if (error != nullptr) *error = message;
    png_longjmp(png, 1);
}

void onPngWarning(png_structp, png_const_charp) {}

void setError(std::string* error, const std::string& text) {
    if (error != nullptr) *error = text;
}

// Writes the rows; false (with libpng's reason in `error`) when libpng fails.
bool writeRows(std::FILE* out, const uint8_t* bgrx, int32_t width, int32_t height, int32_t stride, std::string* error) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, error, onPngError, onPngWarning);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr || setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, out);
    png_set_compression_level(png, 9);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // The pixels are blue, green, red and an unused byte, which libpng drops.
    png_set_bgr(png);
    png_set_filler(png, 0, PNG_FILLER_AFTER);
    for (int32_t y = 0; y < height; ++y) png_write_row(png, bgrx + static_cast<ptrdiff_t>(y) * stride);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool writePng(const std::string& path, const uint8_t* bgrx, int32_t width, int32_t height, int32_t stride,
              std::string* error) {
    if (bgrx == nullptr || width <= 0 || height <= 0) {
        setError(error, "no pixels");
        return false;
    }
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) {
        setError(error, std::strerror(errno));
        return false;
    }
    bool written = writeRows(out, bgrx, width, height, stride, error);
    errno = 0;
    if (std::fclose(out) != 0 && written) {
        setError(error, std::strerror(errno));
        written = false;
    }
    return written;
}

bool readPng(const std::string& path, std::vector<uint8_t>& bgrx, int32_t& width, int32_t& height, std::string* error) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
        setError(error, image.message);
        return false;
    }
    image.format = PNG_FORMAT_BGRA;
    bgrx.assign(PNG_IMAGE_SIZE(image), 0);
    if (png_image_finish_read(&image, nullptr, bgrx.data(), 0, nullptr) == 0) {
        setError(error, image.message);
        png_image_free(&image);
        return false;
    }
    width = static_cast<int32_t>(image.width);
    height = static_cast<int32_t>(image.height);
    return true;
}

}  // namespace standin
