// spritesCollide: the boxes first, then the masks of the common area row by row,
// 64 pixels at a time, stopping at the first word where both are opaque.
#include "engine/sprites_collide.h"

#include <algorithm>
#include <cstdint>

#include "raster/image_mask.h"
#include "raster/offscreen_image.h"

namespace {

// One image's view of the common area: its mask (null: every pixel opaque) and
// where the area starts inside the image.
struct MaskWindow {
    const ImageMask* mask;
    int64_t x;
    int64_t y;
};

// 64 opaque bits of a mask row starting at column `start` (bit 0 = column start);
// columns past the row's words read as transparent.
inline uint64_t bitsAt(const uint64_t* row, int64_t words, int64_t start) {
    const int64_t word = start >> 6;
    const unsigned shift = static_cast<unsigned>(start & 63);
    uint64_t bits = word < words ? row[word] >> shift : 0;
    if (shift != 0 && word + 1 < words) bits |= row[word + 1] << (64 - shift);
    return bits;
}

// Whether the mask's words describe every pixel of the image: the mask covers the
// image entirely (isOpaque calls a point outside the mask opaque).
bool masksCover(const OffscreenImage* image) {
    const ImageMask* mask = image->mask;
    return mask == nullptr || (mask->width() >= image->width && mask->height() >= image->height);
}

// Word-parallel scan of a width x height common area.
bool wordsOverlap(MaskWindow a, MaskWindow b, int64_t width, int64_t height) {
    const uint64_t kAll = ~uint64_t{0};
    if (a.mask == nullptr && b.mask == nullptr) return true;
    const int64_t wordsA = a.mask ? a.mask->wordsPerRow() : 0;
    const int64_t wordsB = b.mask ? b.mask->wordsPerRow() : 0;
    for (int64_t r = 0; r < height; ++r) {
        const uint64_t* rowA = a.mask ? a.mask->opaqueWords(static_cast<int32_t>(a.y + r)) : nullptr;
        const uint64_t* rowB = b.mask ? b.mask->opaqueWords(static_cast<int32_t>(b.y + r)) : nullptr;
        for (int64_t c = 0; c < width; c += 64) {
            uint64_t bits = width - c < 64 ? (uint64_t{1} << (width - c)) - 1 : kAll;
            if (rowA != nullptr) bits &= bitsAt(rowA, wordsA, a.x + c);
            if (rowB != nullptr) bits &= bitsAt(rowB, wordsB, b.x + c);
            if (bits != 0) return true;
        }
    }
    return false;
}

// Pixel by pixel through isOpaque, for an image whose mask does not cover it.
bool pixelsOverlap(OffscreenImage* a, int64_t ax, int64_t ay, OffscreenImage* b, int64_t bx,
                   int64_t by, int64_t width, int64_t height) {
    for (int64_t r = 0; r < height; ++r)
        for (int64_t c = 0; c < width; ++c)
            if (a->isOpaque(static_cast<int16_t>(ax + c), static_cast<int16_t>(ay + r)) &&
                b->isOpaque(static_cast<int16_t>(bx + c), static_cast<int16_t>(by + r)))
                return true;
    return false;
}

}  // namespace

bool spritesCollide(const SpriteData* a, const SpriteData* b) {
    OffscreenImage* imageA = a->CachedImage;
    OffscreenImage* imageB = b->CachedImage;
    if (imageA == nullptr || imageB == nullptr) return false;
    const int64_t xA = a->X, yA = a->Y, xB = b->X, yB = b->Y;
    const int64_t left = std::max(xA, xB);
    const int64_t right = std::min(xA + imageA->width, xB + imageB->width);
    const int64_t top = std::max(yA, yB);
    const int64_t bottom = std::min(yA + imageA->height, yB + imageB->height);
    if (left >= right || top >= bottom) return false;
    const int64_t width = right - left, height = bottom - top;
    if (!masksCover(imageA) || !masksCover(imageB))
        return pixelsOverlap(imageA, left - xA, top - yA, imageB, left - xB, top - yB, width, height);
    return wordsOverlap({imageA->mask, left - xA, top - yA}, {imageB->mask, left - xB, top - yB}, width,
                        height);
}
