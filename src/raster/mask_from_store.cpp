// The mask of a picture image: its white pixels become transparent and black.
#include "raster/mask_from_store.h"

#include <cstring>
#include <new>
#include <vector>

#include "raster/colour_table.h"
#include "raster/image_mask.h"
#include "raster/offscreen_image.h"

namespace {

// Marks the white pixels of one row in `transparent` and clears them in the row.
template <int Depth>
void takeWhite(uint8_t* row, int32_t width, uint8_t* transparent) {
    for (int32_t x = 0; x < width; ++x) {
        uint8_t* p = row + x * (Depth / 8);
        bool white;
        if constexpr (Depth == 8) {
            white = p[0] == kWhiteIndex;
        } else if constexpr (Depth == 16) {
            white = p[0] == 0xFF && (p[1] & 0x7F) == 0x7F;
        } else {
            white = p[0] == 0xFF && p[1] == 0xFF && p[2] == 0xFF;
        }
        transparent[x] = white ? 1 : 0;
        if (white) std::memset(p, 0, Depth / 8);
    }
}

using TakeWhite = void (*)(uint8_t*, int32_t, uint8_t*);

// The row routine for a depth; null for an unsupported one.
TakeWhite takeWhiteFor(int32_t depth) {
    switch (depth) {
        case 8: return takeWhite<8>;
        case 16: return takeWhite<16>;
        case 24: return takeWhite<24>;
        case 32: return takeWhite<32>;
        default: return nullptr;
    }
}

}  // namespace

// Builds the mask row by row, clearing each row's white pixels as it goes.
ImageMask* maskFromStore(OffscreenImage& image) {
    const TakeWhite take = takeWhiteFor(image.depth);
    if (image.bits == nullptr || take == nullptr) return nullptr;
    ImageMask* mask = nullptr;
    try {
        std::vector<uint8_t> transparent(static_cast<size_t>(image.width));
        mask = new ImageMask(image.width, image.height);
        for (int32_t y = 0; y < image.height; ++y) {
            take(image.row(y), image.width, transparent.data());
            mask->setRow(y, transparent.data());
        }
        mask->finish(image.bytesPerPixel());
    } catch (const std::bad_alloc&) {
        delete mask;
        return nullptr;
    }
    return mask;
}
