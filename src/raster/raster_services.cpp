// RasterServices: making images and window targets, the tiled copy and the copy
// to the window. maskedCopy has a file of its own.
#include "raster/raster_services.h"

#include <algorithm>
#include <new>

#include "host/host_routines.h"
#include "host/wrapping.h"

// A new image from a host picture; null when it cannot be allocated.
OffscreenImage* RasterServices::imageFromPicture(HostObject picture, int16_t depth, bool withMask) {
    return new (std::nothrow) OffscreenImage(picture, depth, withMask);
}

// A new blank image; null when it cannot be allocated.
OffscreenImage* RasterServices::blankImage(int16_t width, int16_t height, int16_t depth) {
    return new (std::nothrow) OffscreenImage(width, height, depth);
}

// The control's bounds in its window and its Graphics, as they are now.
WindowTarget* RasterServices::windowTarget(HostObject control) {
    return new (std::nothrow) WindowTarget(WindowTarget::capture(control));
}

namespace {

// Copies the rectangle to (dx, dy) of the control, in window coordinates, through
// the target's context when `reuse` and it has one, else through a new one.
void blitToWindow(const OffscreenImage* source, int32_t sx, int32_t sy, int32_t width, int32_t height,
                  const WindowTarget* target, int32_t dx, int32_t dy, bool reuse) {
    if (source == nullptr || target == nullptr) return;
    HDC memory = CreateCompatibleDC(nullptr);
    if (memory == nullptr) {
        OutputDebugStringA("srcDC is nil");
        return;
    }
    if (!reuse || target->context == nullptr)
        target->context = target->graphics != nullptr ? host::TARNGraphicsDC(target->graphics) : nullptr;
    HDC window = target->context;
    if (window != nullptr && source->pixelStore != nullptr) {
        HGDIOBJ previous = SelectObject(memory, source->pixelStore);
        BitBlt(window, target->left + dx, target->top + dy, width, height, memory, sx, sy, SRCCOPY);
        SelectObject(memory, previous);
    }
    DeleteDC(memory);
}

}  // namespace

// Each copy asks the host for the window's context afresh.
void RasterServices::copyToWindow(const OffscreenImage* source, int32_t sx, int32_t sy, int32_t width, int32_t height,
                                  const WindowTarget* target, int32_t dx, int32_t dy) {
    blitToWindow(source, sx, sy, width, height, target, dx, dy, false);
}

void RasterServices::copyToWindowAgain(const OffscreenImage* source, int32_t sx, int32_t sy, int32_t width,
                                       int32_t height, const WindowTarget* target, int32_t dx, int32_t dy) {
    blitToWindow(source, sx, sy, width, height, target, dx, dy, true);
}

// Through the context of the target's latest copy, like copyToWindowAgain.
void RasterServices::copyFromWindow(const WindowTarget* source, int32_t sx, int32_t sy, int32_t width, int32_t height,
                                    OffscreenImage* destination, int32_t dx, int32_t dy) {
    if (source == nullptr || destination == nullptr || destination->pixelStore == nullptr) return;
    HDC memory = CreateCompatibleDC(nullptr);
    if (memory == nullptr) {
        OutputDebugStringA("destDC is nil");
        return;
    }
    if (source->context == nullptr)
        source->context = source->graphics != nullptr ? host::TARNGraphicsDC(source->graphics) : nullptr;
    if (source->context != nullptr) {
        HGDIOBJ previous = SelectObject(memory, destination->pixelStore);
        BitBlt(memory, dx, dy, width, height, source->context, source->left + sx, source->top + sy, SRCCOPY);
        SelectObject(memory, previous);
        GdiFlush();
    }
    DeleteDC(memory);
}

// The rectangle is first clipped to the destination: pieces outside it would
// draw nothing, and the 16-bit loop positions then never pass 32767.
void RasterServices::tiledCopy(const OffscreenImage* source, int32_t startX, int32_t startY, int32_t width,
                               int32_t height, OffscreenImage* destination, int32_t dx, int32_t dy) {
    if (source == nullptr || destination == nullptr || width <= 0 || height <= 0) return;
    const int16_t W = static_cast<int16_t>(source->width);
    const int16_t H = static_cast<int16_t>(source->height);
    if (W <= 0 || H <= 0 || source->bits == nullptr || destination->bits == nullptr) return;

    const int64_t left = std::max<int64_t>(dx, 0);
    const int64_t top = std::max<int64_t>(dy, 0);
    const int64_t right = std::min<int64_t>(int64_t{dx} + width, destination->width);
    const int64_t bottom = std::min<int64_t>(int64_t{dy} + height, destination->height);
    if (left >= right || top >= bottom) return;
    // The start moves with the clipped corner, modulo the source size.
    const int16_t firstSx = static_cast<int16_t>((wrapInto(s16(startX), W) + (left - dx) % W) % W);
    const int16_t firstSy = static_cast<int16_t>((wrapInto(s16(startY), H) + (top - dy) % H) % H);
    const int32_t endX = static_cast<int32_t>(right);
    const int32_t endY = static_cast<int32_t>(bottom);

    if (source == destination || source->hasMask || destination->hasMask || destination->mask != nullptr) {
        // Pixels under a mask keep what they were: every piece comes from the source.
        int16_t sy = firstSy;
        for (int16_t y = static_cast<int16_t>(top); y < endY;) {
            const int16_t bandHeight = static_cast<int16_t>(std::min<int32_t>(H - sy, endY - y));
            int16_t sx = firstSx;
            for (int16_t x = static_cast<int16_t>(left); x < endX;) {
                const int16_t pieceWidth = static_cast<int16_t>(std::min<int32_t>(W - sx, endX - x));
                maskedCopy(source, sx, sy, pieceWidth, bandHeight, destination, x, y);
                x = static_cast<int16_t>(x + pieceWidth);
                sx = 0;
            }
            y = static_cast<int16_t>(y + bandHeight);
            sy = 0;
        }
        return;
    }
    // An opaque source repeats exactly, so that what is laid once can be copied
    // on: the first piece and one whole period from the source, then the filled
    // span doubled within the destination (a period's multiple keeps the phase).
    // A tiny source thus costs a few copies per band, not one per repetition.
    const auto fillBand = [&](int32_t y, int32_t sy, int32_t bandHeight) {
        const int32_t firstWidth = std::min<int32_t>(W - firstSx, endX - static_cast<int32_t>(left));
        maskedCopy(source, firstSx, sy, firstWidth, bandHeight, destination, static_cast<int32_t>(left), y);
        const int32_t period = static_cast<int32_t>(left) + firstWidth;  // phase 0 from here on
        if (period >= endX) return;
        maskedCopy(source, 0, sy, std::min<int32_t>(W, endX - period), bandHeight, destination, period, y);
        for (int32_t filled = period + W; filled < endX;) {
            const int32_t n = std::min(filled - period, endX - filled);
            maskedCopy(destination, period, y, n, bandHeight, destination, filled, y);
            filled += n;
        }
    };
    const int32_t firstHeight = std::min<int32_t>(H - firstSy, endY - static_cast<int32_t>(top));
    fillBand(static_cast<int32_t>(top), firstSy, firstHeight);
    const int32_t period = static_cast<int32_t>(top) + firstHeight;
    if (period >= endY) return;
    fillBand(period, 0, std::min<int32_t>(H, endY - period));
    const int32_t width32 = endX - static_cast<int32_t>(left);
    for (int32_t filled = period + H; filled < endY;) {
        const int32_t n = std::min(filled - period, endY - filled);
        maskedCopy(destination, static_cast<int32_t>(left), period, width32, n, destination, static_cast<int32_t>(left),
                   filled);
        filled += n;
    }
}
