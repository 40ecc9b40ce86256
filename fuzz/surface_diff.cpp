// Rows are compared whole with memcmp; only a row that differs is walked pixel
// by pixel to find the first difference.
#include "surface_diff.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "raster/offscreen_image.h"
#include "standin_host.h"

namespace fuzzing {
namespace {

// The bytes of one pixel in hex, lowest address first.
std::string hexBytes(const uint8_t* pixel, int32_t bytes) {
    std::string text;
    // Two hex digits and the terminating null fit, since a byte never prints wider than FF. Bytes
    // 00 7C give "007C".
    char digits[4];
    for (int32_t i = 0; i < bytes; ++i) {
        std::snprintf(digits, sizeof digits, "%02X", pixel[i]);
        text += digits;
    }
    return text;
}

// The shape and rows of an image, or of a copy of one.
struct Rows {
    bool exists, hasPixels;
    int32_t width, height, depth;
    // With both this and image null there is nothing to read: row() may be called only when one of
    // them is set.
    const uint8_t* bytes;  // a copy's rows, one after another; null for an image's own
    const OffscreenImage* image;
    const uint8_t* row(int32_t y) const {
        // A copy's rows are packed without padding, so the step is width times bytes per pixel: at
        // width 33 and depth 24 a row takes 99 bytes and row 2 starts at byte 198. The casts come
        // before the multiplication so that a large image's offset is computed in size_t and not
        // in int32_t.
        return bytes != nullptr ? bytes + static_cast<size_t>(y) * static_cast<size_t>(width) * (depth / 8)
                                : image->row(y);
    }
};

Rows rowsOf(const OffscreenImage* image) {
    if (image == nullptr) return Rows{false, false, 0, 0, 0, nullptr, nullptr};
    return Rows{true, image->bits != nullptr, image->width, image->height, image->depth, nullptr, image};
}

// An image's size, depth and store, for a difference of shape.
std::string shapeOf(const Rows& image) {
    if (!image.exists) return "none";
    char text[80];
    std::snprintf(text, sizeof text, "%d x %d at %d bits%s", image.width, image.height, image.depth,
                  image.hasPixels ? "" : ", no pixels");
    return text;
}

// The first differing pixel of two rows known to differ.
Difference firstInRow(const uint8_t* first, const uint8_t* second, int32_t width, int32_t bytes, int32_t y) {
    // The rows must differ somewhere within width pixels. On equal rows x would stop at width and
    // hexBytes would read past the last pixel.
    int32_t x = 0;
    while (x < width && std::memcmp(first + x * bytes, second + x * bytes, static_cast<size_t>(bytes)) == 0) ++x;
    return Difference{x, y, hexBytes(first + x * bytes, bytes), hexBytes(second + x * bytes, bytes)};
}

std::optional<Difference> rowsDifference(const Rows& first, const Rows& second) {
    // Two absent images count as equal. This has to come before the shape test, which requires
    // both to exist.
    if (!first.exists && !second.exists) return std::nullopt;
    const bool sameShape = first.exists && second.exists && first.width == second.width &&
                           first.height == second.height && first.depth == second.depth &&
                           first.hasPixels == second.hasPixels;
    if (!sameShape) return Difference{-1, -1, shapeOf(first), shapeOf(second)};
    // Equal shapes are settled here when there is nothing to read. A negative width would also
    // turn into a huge rowBytes in the cast below.
    if (!first.hasPixels || first.width <= 0) return std::nullopt;
    const int32_t bytes = first.depth / 8;
    const auto rowBytes = static_cast<size_t>(first.width) * static_cast<size_t>(bytes);
    // Rows go in index order, so the difference reported is the one with the lowest y, and within
    // that row the lowest x.
    for (int32_t y = 0; y < first.height; ++y)
        if (std::memcmp(first.row(y), second.row(y), rowBytes) != 0)
            return firstInRow(first.row(y), second.row(y), first.width, bytes, y);
    return std::nullopt;
}

// FNV-1a over the pixels of every row.
uint64_t checksumOf(const Rows& image) {
    // The caller makes sure that the image has pixels and a positive width. Padding stays out of
    // the sum, so images with equal pixels give equal sums whatever their padding holds.
    uint64_t sum = 0xCBF29CE484222325u;
    const auto rowBytes = static_cast<size_t>(image.width) * static_cast<size_t>(image.depth / 8);
    for (int32_t y = 0; y < image.height; ++y) {
        const uint8_t* row = image.row(y);
        for (size_t i = 0; i < rowBytes; ++i) sum = (sum ^ row[i]) * 0x100000001B3u;
    }
    return sum;
}

}  // namespace

ImageCopy copyOf(const OffscreenImage* image, bool withPixels) {
    ImageCopy copy;
    if (image == nullptr) return copy;
    copy.exists = true;
    copy.hasPixels = image->bits != nullptr;
    copy.width = image->width;
    copy.height = image->height;
    copy.depth = image->depth;
    // The shape is kept but bytes stay empty and checksum stays 0. imageDifference tests the same
    // two conditions, so it doesn't take such a copy for one that holds a checksum.
    if (!copy.hasPixels || image->width <= 0) return copy;
    if (!withPixels) {
        copy.checksum = checksumOf(rowsOf(image));
        return copy;
    }
    // Rows::row finds these rows again with depth / 8 bytes per pixel, so bytesPerPixel() has to
    // agree with that or the copy is read at wrong offsets.
    const auto rowBytes = static_cast<size_t>(image->width) * static_cast<size_t>(image->bytesPerPixel());
    // A negative height gives an empty buffer instead of a huge size, and the loop below then
    // copies nothing.
    copy.bytes.resize(rowBytes * static_cast<size_t>(std::max(image->height, 0)));
    for (int32_t y = 0; y < image->height; ++y)
        std::memcpy(copy.bytes.data() + static_cast<size_t>(y) * rowBytes, image->row(y), rowBytes);
    return copy;
}

std::optional<Difference> imageDifference(const OffscreenImage* first, const OffscreenImage* second) {
    return rowsDifference(rowsOf(first), rowsOf(second));
}

std::optional<Difference> imageDifference(const ImageCopy& first, const OffscreenImage* second) {
    const bool summed = first.hasPixels && first.width > 0 && first.bytes.empty();
    // With only a checksum kept, both row sources are null, so rows then serves for its shape
    // alone and must not reach rowsDifference.
    const Rows rows{first.exists, first.hasPixels, first.width,
                    first.height, first.depth,     summed ? nullptr : first.bytes.data(),
                    nullptr};
    if (!summed) return rowsDifference(rows, rowsOf(second));
    const Rows now = rowsOf(second);
    // The copy is known to have pixels here, so only the present image's existence and store need
    // testing before checksumOf reads it.
    const bool sameShape = now.exists && now.width == first.width && now.height == first.height &&
                           now.depth == first.depth && now.hasPixels;
    if (!sameShape) return Difference{-1, -1, shapeOf(rows), shapeOf(now)};
    const uint64_t sum = checksumOf(now);
    if (sum == first.checksum) return std::nullopt;
    char a[48], b[48];
    std::snprintf(a, sizeof a, "pixels of checksum %016llX", static_cast<unsigned long long>(first.checksum));
    std::snprintf(b, sizeof b, "pixels of checksum %016llX", static_cast<unsigned long long>(sum));
    return Difference{-1, -1, a, b};
}

std::optional<Difference> windowDifference(const standin::Window& first, const standin::Window& second) {
    if (first.width() != second.width() || first.height() != second.height())
        return Difference{-1, -1, std::to_string(first.width()) + " x " + std::to_string(first.height()),
                          std::to_string(second.width()) + " x " + std::to_string(second.height())};
    // Window pixels take 4 bytes each. Each side steps by its own stride, so windows with
    // different row padding still compare by pixels alone.
    const auto rowBytes = static_cast<size_t>(first.width()) * 4;
    for (int32_t y = 0; y < first.height(); ++y) {
        const uint8_t* a = first.pixels() + static_cast<size_t>(y) * first.stride();
        const uint8_t* b = second.pixels() + static_cast<size_t>(y) * second.stride();
        if (std::memcmp(a, b, rowBytes) != 0) return firstInRow(a, b, first.width(), 4, y);
    }
    return std::nullopt;
}

}  // namespace fuzzing
