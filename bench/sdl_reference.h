// SDL2 surfaces that hold exactly the library's pixels, for the reference blits:
// the same formats (8-bit with the library's colour table, 5-5-5, B-G-R bytes,
// B-G-R-X words) and, for a masked image, white put back where the mask is
// transparent, with white as the colour key.
#pragma once

#include <SDL.h>

#include <cstdint>

class OffscreenImage;

namespace bench {

// The SDL format of a library pixel store of this depth.
uint32_t sdlFormatFor(int32_t depth);
// A new surface with the image's pixels; keyed by white when the image has a mask.
SDL_Surface* sdlCopyOf(const OffscreenImage& image);
// A new surface of width x height in the format of a store of this depth, zero-filled.
SDL_Surface* sdlBlank(int32_t width, int32_t height, int32_t depth);
// A surface over the image's own pixel store (not copied; the image must outlive it).
SDL_Surface* sdlViewOf(OffscreenImage& image);
// True when the rectangle holds the same colours in the SDL surface and the image
// (the fourth byte of 32-bit pixels ignored).
bool samePixels(const SDL_Surface* surface, const OffscreenImage& image, int32_t x, int32_t y, int32_t width,
                int32_t height);

}  // namespace bench
