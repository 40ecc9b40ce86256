// RasterServices: a surface's stateless entry to the raster layer. It makes images
// (null when the object cannot be allocated; the caller owns and destroys what
// it gets) and performs the copies the scene engine needs: masked and tiled
// copies between images, and copies to and from the control's window.
#pragma once

#include <cstdint>

#include "host/host_types.h"
#include "raster/offscreen_image.h"
#include "raster/window_target.h"

class RasterServices {
public:
    OffscreenImage* imageFromPicture(HostObject picture, int16_t depth, bool withMask) noexcept;
    OffscreenImage* blankImage(int16_t width, int16_t height, int16_t depth) noexcept;

    // Copies a rectangle; where the source has a mask, its transparent pixels leave
    // the destination unchanged. Clipped to both images.
    void maskedCopy(const OffscreenImage* source, int32_t sx, int32_t sy, int32_t width, int32_t height,
                    OffscreenImage* destination, int32_t dx, int32_t dy) noexcept;
    // Fills the destination rectangle with the source repeated in both directions,
    // the source's pixel (startX mod W, startY mod H) landing on (dx, dy).
    void tiledCopy(const OffscreenImage* source, int32_t startX, int32_t startY, int32_t width, int32_t height,
                   OffscreenImage* destination, int32_t dx, int32_t dy) noexcept;
    // Copies a rectangle of the image to (dx, dy) of the control on its window,
    // through the image's kept memory context (OffscreenImage::windowContext).
    void copyToWindow(const OffscreenImage* source, int32_t sx, int32_t sy, int32_t width, int32_t height,
                      const WindowTarget* target, int32_t dx, int32_t dy) noexcept;
    // The same through the window's context of the target's latest copy, asking
    // the host for one only when the target has none: drawing added to a
    // presentation (the diagnostics' overlay) takes no context of its own.
    void copyToWindowAgain(const OffscreenImage* source, int32_t sx, int32_t sy, int32_t width, int32_t height,
                           const WindowTarget* target, int32_t dx, int32_t dy) noexcept;
    // Copies the rectangle at (sx, sy) of the control, in window coordinates,
    // back into the image at (dx, dy), converted to its format (the self-check);
    // through the target's latest context as copyToWindowAgain does.
    void copyFromWindow(const WindowTarget* source, int32_t sx, int32_t sy, int32_t width, int32_t height,
                        OffscreenImage* destination, int32_t dx, int32_t dy) noexcept;
};
