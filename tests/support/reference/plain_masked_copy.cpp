// The plain twin of maskedCopy.
#include "reference/plain_masked_copy.h"

#include <vector>

#include "raster/colour_table.h"
#include "raster/image_mask.h"
#include "raster/offscreen_image.h"

namespace reference {
namespace {

// The stored value of one pixel, its bytes in little-endian order.
uint32_t storedAt(const OffscreenImage& image, int32_t x, int32_t y) {
    const uint8_t* p = image.row(y) + static_cast<intptr_t>(x) * image.bytesPerPixel();
    uint32_t v = 0;
    for (int32_t i = 0; i < image.bytesPerPixel(); ++i) v |= static_cast<uint32_t>(p[i]) << (8 * i);
    return v;
}

// Writes one stored value, its bytes in little-endian order.
void storeAt(OffscreenImage& image, int32_t x, int32_t y, uint32_t v) {
    uint8_t* p = image.row(y) + static_cast<intptr_t>(x) * image.bytesPerPixel();
    for (int32_t i = 0; i < image.bytesPerPixel(); ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Five bits widened to eight, the top bits repeated.
uint32_t widen5(uint32_t v) {
    return (v << 3) | (v >> 2);
}

// The table entry nearest to the colour after GDI's reduction to 5 bits per
// channel, by squared distance over all 256 entries, the first of equals.
uint32_t searchTable(uint32_t rgb) {
    const int r = static_cast<int>(((rgb >> 16) & 0xF8) + 4);
    const int g = static_cast<int>(((rgb >> 8) & 0xF8) + 4);
    const int b = static_cast<int>((rgb & 0xF8) + 4);
    uint32_t best = 0;
    int bestDistance = 1 << 30;
    for (int i = 0; i < kColourTableSize; ++i) {
        const TableColour& c = colourTable()[i];
        const int distance = (r - c.red) * (r - c.red) + (g - c.green) * (g - c.green) + (b - c.blue) * (b - c.blue);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = static_cast<uint32_t>(i);
        }
    }
    return best;
}

// The colour (0xRRGGBB) of a stored value of the depth.
uint32_t colourOf(int32_t depth, uint32_t v) {
    switch (depth) {
        case 8: {
            const TableColour& c = colourTable()[v];
            return (uint32_t{c.red} << 16) | (uint32_t{c.green} << 8) | c.blue;
        }
        case 16: return (widen5((v >> 10) & 31) << 16) | (widen5((v >> 5) & 31) << 8) | widen5(v & 31);
        default: return v & 0xFFFFFF;
    }
}

// The stored value of the depth for a colour (0xRRGGBB).
uint32_t storedOf(int32_t depth, uint32_t rgb) {
    switch (depth) {
        case 8: return searchTable(rgb);
        case 16: return (((rgb >> 19) & 31) << 10) | (((rgb >> 11) & 31) << 5) | ((rgb >> 3) & 31);
        default: return rgb;
    }
}

}  // namespace

// The colour of the pixel, from its stored value.
uint32_t plainColourAt(const OffscreenImage& image, int32_t x, int32_t y) {
    return colourOf(image.depth, storedAt(image, x, y));
}

// Takes every opaque source pixel inside both images, then writes them all.
void plainMaskedCopy(const OffscreenImage* source, int32_t sx, int32_t sy, int32_t width, int32_t height,
                     OffscreenImage* destination, int32_t dx, int32_t dy) {
    if (source == nullptr || destination == nullptr || source->bits == nullptr || destination->bits == nullptr) return;
    if (source->hasMask && source->mask == nullptr) return;
    if (width <= 0 || height <= 0) return;

    struct Pixel {
        int32_t x, y;
        uint32_t value;
    };
    std::vector<Pixel> taken;
    for (int32_t j = 0; j < height; ++j) {
        for (int32_t i = 0; i < width; ++i) {
            const int64_t fx = int64_t{sx} + i, fy = int64_t{sy} + j;
            const int64_t tx = int64_t{dx} + i, ty = int64_t{dy} + j;
            if (fx < 0 || fy < 0 || fx >= source->width || fy >= source->height) continue;
            if (tx < 0 || ty < 0 || tx >= destination->width || ty >= destination->height) continue;
            const int32_t x = static_cast<int32_t>(fx), y = static_cast<int32_t>(fy);
            if (source->mask != nullptr && source->mask->isTransparent(x, y)) continue;
            uint32_t value = storedAt(*source, x, y);
            if (source->depth != destination->depth)
                value = storedOf(destination->depth, colourOf(source->depth, value));
            taken.push_back(Pixel{static_cast<int32_t>(tx), static_cast<int32_t>(ty), value});
        }
    }
    for (const Pixel& p : taken) storeAt(*destination, p.x, p.y, p.value);
}

}  // namespace reference
