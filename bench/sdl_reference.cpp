// SDL2 surfaces in the library's pixel formats.
#include "sdl_reference.h"

#include <cstring>

#include "raster/colour_table.h"
#include "raster/image_mask.h"
#include "raster/offscreen_image.h"

namespace bench {
namespace {

// The library's 8-bit colour table as an SDL palette, shared by every 8-bit surface
// so that 8-bit blits need no colour mapping.
SDL_Palette* libraryPalette() {
    // Made on the first call and kept for the life of the program. SDL counts references to a
    // palette, so freeing a surface that uses it does not destroy it.
    static SDL_Palette* palette = [] {
        SDL_Palette* p = SDL_AllocPalette(kColourTableSize);
        SDL_Color colours[kColourTableSize];
        for (int32_t k = 0; k < kColourTableSize; ++k) {
            const TableColour& c = colourTable()[k];
            colours[k] = SDL_Color{c.red, c.green, c.blue, 255};
        }
        SDL_SetPaletteColors(p, colours, 0, kColourTableSize);
        return p;
    }();
    return palette;
}

// White in a store of this depth, as the bytes of one pixel.
void writeWhite(uint8_t* p, int32_t depth) {
    // At depth 16 the bytes FF 7F form the little-endian word 0x7FFF, all fifteen colour bits set.
    // At 24 and 32 only the three colour bytes are written, so the fourth byte of a 32-bit pixel
    // keeps its value.
    if (depth == 8)
        p[0] = kWhiteIndex;
    else if (depth == 16)
        p[0] = 0xFF, p[1] = 0x7F;
    else
        std::memset(p, 0xFF, 3);
}

}  // namespace

// SDL names BGR24 by byte order but RGB555 and RGB888 by the bits of a word, so on a little-endian
// machine both BGR24 and RGB888 store blue first. Any depth other than 8, 16 or 24 is treated as
// 32.
uint32_t sdlFormatFor(int32_t depth) {
    switch (depth) {
        case 8: return SDL_PIXELFORMAT_INDEX8;
        case 16: return SDL_PIXELFORMAT_RGB555;
        case 24: return SDL_PIXELFORMAT_BGR24;
        default: return SDL_PIXELFORMAT_RGB888;
    }
}

SDL_Surface* sdlBlank(int32_t width, int32_t height, int32_t depth) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, width, height, depth, sdlFormatFor(depth));
    if (s != nullptr && depth == 8) SDL_SetSurfacePalette(s, libraryPalette());
    // Clears by pitch rather than width, so the padding at the end of each row is zero too.
    if (s != nullptr) std::memset(s->pixels, 0, static_cast<size_t>(s->pitch) * height);
    return s;
}

// Drawing on the surface changes the image itself. SDL does not free pixels it was given, so
// freeing the surface leaves the image intact. Returns null when SDL can't create the surface.
SDL_Surface* sdlViewOf(OffscreenImage& image) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(image.bits, image.width, image.height, image.depth,
                                                        image.stride, sdlFormatFor(image.depth));
    if (s != nullptr && image.depth == 8) SDL_SetSurfacePalette(s, libraryPalette());
    return s;
}

SDL_Surface* sdlCopyOf(const OffscreenImage& image) {
    SDL_Surface* s = sdlBlank(image.width, image.height, image.depth);
    if (s == nullptr) return nullptr;
    const int32_t bytes = image.bytesPerPixel();
    for (int32_t y = 0; y < image.height; ++y) {
        // Rows are copied one at a time because SDL's pitch may differ from the image's stride.
        uint8_t* row = static_cast<uint8_t*>(s->pixels) + static_cast<intptr_t>(y) * s->pitch;
        std::memcpy(row, image.row(y), static_cast<size_t>(image.width) * bytes);
        if (image.mask == nullptr) continue;
        for (int32_t x = 0; x < image.width; ++x)
            if (image.mask->isTransparent(x, y)) writeWhite(row + x * bytes, image.depth);
    }
    if (image.mask != nullptr) {
        // The key must equal the pixel value that writeWhite stored. At depth 8 that is the index
        // itself, with no palette search; at 16 SDL_MapRGB gives 0x7FFF. Opaque pixels that are
        // white would be skipped as well, so masked images must not contain any.
        uint32_t key = 0;
        if (image.depth == 8)
            key = kWhiteIndex;
        else
            key = SDL_MapRGB(s->format, 255, 255, 255);
        SDL_SetColorKey(s, SDL_TRUE, key);
    }
    return s;
}

// Both stores must have the same depth and contain the whole rectangle, as nothing is clipped. An
// empty rectangle counts as equal. At depth 8 the indices are compared, which relies on the shared
// palette.
bool samePixels(const SDL_Surface* surface, const OffscreenImage& image, int32_t x, int32_t y, int32_t width,
                int32_t height) {
    const int32_t bytes = image.bytesPerPixel();
    const int32_t compared = image.depth == 32 ? 3 : bytes;
    for (int32_t r = y; r < y + height; ++r) {
        const uint8_t* a = static_cast<const uint8_t*>(surface->pixels) + static_cast<intptr_t>(r) * surface->pitch;
        const uint8_t* b = image.row(r);
        for (int32_t c = x; c < x + width; ++c)
            if (std::memcmp(a + c * bytes, b + c * bytes, compared) != 0) return false;
    }
    return true;
}

}  // namespace bench
