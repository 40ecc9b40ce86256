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
    // Copies a rectangle of the image to (dx, dy) of the control on its window:
    // a WindowCopyBatch of one copy.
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

// A presentation's copies to the window, each as copyToWindow makes it (the host
// asked for the window's context, "srcDC is nil" written when the memory
// context cannot be made) but through one memory context bound to the image,
// made at the first copy and kept until the batch ends (end(), or the
// destructor) instead of one made and deleted per copy. While a batch lives its
// image is bound to its context, so the image is not to be bound to another one
// (by copyToWindowAgain or copyFromWindow) before it ends.
class WindowCopyBatch {
public:
    WindowCopyBatch(const OffscreenImage* source, const WindowTarget* target) noexcept
        : source_(source), target_(target) {}
    ~WindowCopyBatch();
    WindowCopyBatch(const WindowCopyBatch&) = delete;
    WindowCopyBatch& operator=(const WindowCopyBatch&) = delete;

    // Copies the rectangle at (sx, sy) of the image to (dx, dy) of the control.
    void copy(int32_t sx, int32_t sy, int32_t width, int32_t height, int32_t dx, int32_t dy) noexcept;
    // Ends the batch before its destruction: releases the memory context; a copy
    // after it makes a new one.
    void end() noexcept;

private:
    const OffscreenImage* source_;
    const WindowTarget* target_;
    HDC memory_ = nullptr;        // owned; bound to the image's store
    HGDIOBJ previous_ = nullptr;  // the memory context's bitmap before the image's
};
