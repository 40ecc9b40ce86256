// Rows are compared whole with memcmp; only a row that differs is walked pixel
// by pixel to find the first difference.
#include "surface_diff.h"

#include <cstdio>
#include <cstring>

#include "raster/offscreen_image.h"
#include "standin_host.h"

namespace fuzzing {
namespace {

// The bytes of one pixel in hex, lowest address first.
std::string hexBytes(const uint8_t* pixel, int32_t bytes) {
    std::string text;
    char digits[4];
    for (int32_t i = 0; i < bytes; ++i) {
        std::snprintf(digits, sizeof digits, "%02X", pixel[i]);
        text += digits;
    }
    return text;
}

// An image's size, depth and store, for a difference of shape.
std::string shapeOf(const OffscreenImage* image) {
    if (image == nullptr) return "none";
    char text[80];
    std::snprintf(text, sizeof text, "%d x %d at %d bits%s", image->width, image->height, image->depth,
                  image->bits == nullptr ? ", no pixels" : "");
    return text;
}

// The first differing pixel of two rows known to differ.
Difference firstInRow(const uint8_t* first, const uint8_t* second, int32_t width, int32_t bytes, int32_t y) {
    int32_t x = 0;
    while (x < width && std::memcmp(first + x * bytes, second + x * bytes, static_cast<size_t>(bytes)) == 0) ++x;
    return Difference{x, y, hexBytes(first + x * bytes, bytes), hexBytes(second + x * bytes, bytes)};
}

}  // namespace

std::optional<Difference> imageDifference(const OffscreenImage* first, const OffscreenImage* second) {
    if (first == nullptr && second == nullptr) return std::nullopt;
    const bool sameShape = first != nullptr && second != nullptr && first->width == second->width &&
                           first->height == second->height && first->depth == second->depth &&
                           (first->bits == nullptr) == (second->bits == nullptr);
    if (!sameShape) return Difference{-1, -1, shapeOf(first), shapeOf(second)};
    if (first->bits == nullptr || first->width <= 0) return std::nullopt;
    const int32_t bytes = first->bytesPerPixel();
    const auto rowBytes = static_cast<size_t>(first->width) * static_cast<size_t>(bytes);
    for (int32_t y = 0; y < first->height; ++y)
        if (std::memcmp(first->row(y), second->row(y), rowBytes) != 0)
            return firstInRow(first->row(y), second->row(y), first->width, bytes, y);
    return std::nullopt;
}

std::optional<Difference> windowDifference(const standin::Window& first, const standin::Window& second) {
    if (first.width() != second.width() || first.height() != second.height())
        return Difference{-1, -1, std::to_string(first.width()) + " x " + std::to_string(first.height()),
                          std::to_string(second.width()) + " x " + std::to_string(second.height())};
    const auto rowBytes = static_cast<size_t>(first.width()) * 4;
    for (int32_t y = 0; y < first.height(); ++y) {
        const uint8_t* a = first.pixels() + static_cast<size_t>(y) * first.stride();
        const uint8_t* b = second.pixels() + static_cast<size_t>(y) * second.stride();
        if (std::memcmp(a, b, rowBytes) != 0) return firstInRow(a, b, first.width(), 4, y);
    }
    return std::nullopt;
}

}  // namespace fuzzing
