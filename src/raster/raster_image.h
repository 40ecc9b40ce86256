// RasterImage: the abstract image with its three operations besides destroy.
#pragma once

#include <cstdint>

#include "host/host_types.h"

class RasterImage {
public:
    virtual ~RasterImage() = default;
    // Lends the 64 x 64 tile at (x, y) of this image to the PaintTile handler,
    // which receives (control, graphics, xpos, ypos), and draws the result back.
    virtual void paintTile(void* handler, HostObject control, int32_t xpos, int32_t ypos, int32_t x,
                           int32_t y) = 0;
    // Moves every pixel by (dx, dy) within the image; the uncovered strip keeps its pixels.
    virtual void shift(int16_t dx, int16_t dy) = 0;
    // True where the image is opaque (no mask, or mask bit 0, or outside the mask).
    virtual bool isOpaque(int16_t x, int16_t y) = 0;
};
