// The plain twin of maskedCopy: one pixel at a time, each pixel checked against
// both images, its transparency read from the mask's transparency bits, its colour
// converted through a full search of the colour table. The source rectangle is
// read whole before anything is written, so a copy within one image is safe.
#pragma once

#include <cstdint>

class OffscreenImage;

namespace reference {

void plainMaskedCopy(const OffscreenImage* source, int32_t sx, int32_t sy, int32_t width, int32_t height,
                     OffscreenImage* destination, int32_t dx, int32_t dy);

// The colour of one stored pixel as red, green, blue (0xRRGGBB).
uint32_t plainColourAt(const OffscreenImage& image, int32_t x, int32_t y);

}  // namespace reference
