// spritesCollide: the boxes first, then the masks of the common area 64 pixels of
// a row at a time, stopping at the first word where both are opaque.
#include "engine/sprites_collide.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "raster/bit_words.h"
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

// Whether the mask's words describe every pixel of the image: the mask covers the
// image entirely (isOpaque calls a point outside the mask opaque).
bool masksCover(const OffscreenImage* image) {
    const ImageMask* mask = image->mask;
    return mask == nullptr || (mask->width() >= image->width && mask->height() >= image->height);
}

// Word-parallel scan of a width x height common area, 64 columns over every row at
// a time (the answer does not depend on the order), stopping at the first word
// where both are opaque. Every column of the area lies inside both masks.
bool wordsOverlap(MaskWindow a, MaskWindow b, int64_t width, int64_t height) {
    if (a.mask == nullptr && b.mask == nullptr) return true;
    if (a.mask == nullptr) std::swap(a, b);
    const int64_t strideA = a.mask->wordsPerRow();
    const uint64_t* firstA = a.mask->opaqueWords(static_cast<int32_t>(a.y));
    const int64_t strideB = b.mask != nullptr ? b.mask->wordsPerRow() : 0;
    const uint64_t* firstB = b.mask != nullptr ? b.mask->opaqueWords(static_cast<int32_t>(b.y)) : nullptr;
    for (int64_t c = 0; c < width; c += 64) {
        const uint64_t keep = bit_words::lowBits(width - c);
        const bit_words::BitWindow blockA = bit_words::bitWindow(a.x + c, strideA);
        const uint64_t* rowA = firstA;
        if (firstB == nullptr) {  // B is opaque everywhere
            for (int64_t r = 0; r < height; ++r, rowA += strideA)
                if ((bit_words::windowBits(rowA, blockA) & keep) != 0) return true;
            continue;
        }
        const bit_words::BitWindow blockB = bit_words::bitWindow(b.x + c, strideB);
        const uint64_t* rowB = firstB;
        for (int64_t r = 0; r < height; ++r, rowA += strideA, rowB += strideB)
            if ((bit_words::windowBits(rowA, blockA) & bit_words::windowBits(rowB, blockB) & keep) != 0) return true;
    }
    return false;
}

// Pixel by pixel through isOpaque, for an image whose mask does not cover it.
bool pixelsOverlap(OffscreenImage* a, int64_t ax, int64_t ay, OffscreenImage* b, int64_t bx, int64_t by, int64_t width,
                   int64_t height) {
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
    return wordsOverlap({imageA->mask, left - xA, top - yA}, {imageB->mask, left - xB, top - yB}, width, height);
}
