// RasterServices: making images, the copies to and from the window and the tiled
// copy. maskedCopy has a file of its own.
#include "raster/raster_services.h"

#include <algorithm>
#include <new>

#include "host/host_routines.h"
#include "host/wrapping.h"

// A new image from a host picture; null when it cannot be allocated.
OffscreenImage* RasterServices::imageFromPicture(HostObject picture, int16_t depth, bool withMask) noexcept {
    return new (std::nothrow) OffscreenImage(picture, depth, withMask);
}

// A new blank image; null when it cannot be allocated.
OffscreenImage* RasterServices::blankImage(int16_t width, int16_t height, int16_t depth) noexcept {
    return new (std::nothrow) OffscreenImage(width, height, depth);
}

// Through the image's kept context ("srcDC is nil" written when it cannot be
// made); each copy asks the host for the window's context afresh.
void RasterServices::copyToWindow(const OffscreenImage* source, int32_t sx, int32_t sy, int32_t width, int32_t height,
                                  const WindowTarget* target, int32_t dx, int32_t dy) noexcept {
    if (source == nullptr || target == nullptr) return;
    HDC memory = source->windowContext();
    if (memory == nullptr) {
        OutputDebugStringA("srcDC is nil");
        return;
    }
    target->context = target->graphics != nullptr ? host::TARNGraphicsDC(target->graphics) : nullptr;
    if (target->context != nullptr && source->boundToWindowContext())
        BitBlt(target->context, target->left + dx, target->top + dy, width, height, memory, sx, sy, SRCCOPY);
}

// Through the image's kept context and the target's window context, asking the
// host for one only when the target has none.
void RasterServices::copyToWindowAgain(const OffscreenImage* source, int32_t sx, int32_t sy, int32_t width,
                                       int32_t height, const WindowTarget* target, int32_t dx, int32_t dy) noexcept {
    if (source == nullptr || target == nullptr) return;
    HDC memory = source->windowContext();
    if (memory == nullptr) {
        OutputDebugStringA("srcDC is nil");
        return;
    }
    if (target->context == nullptr)
        target->context = target->graphics != nullptr ? host::TARNGraphicsDC(target->graphics) : nullptr;
    HDC window = target->context;
    if (window != nullptr && source->boundToWindowContext())
        BitBlt(window, target->left + dx, target->top + dy, width, height, memory, sx, sy, SRCCOPY);
}

// Copies the window's rectangle into the image's store, converted to its format,
// through the context of the target's latest copy, like copyToWindowAgain.
void RasterServices::copyFromWindow(const WindowTarget* source, int32_t sx, int32_t sy, int32_t width, int32_t height,
                                    OffscreenImage* destination, int32_t dx, int32_t dy) noexcept {
    if (source == nullptr || destination == nullptr || destination->pixelStore == nullptr) return;
    HDC memory = destination->windowContext();
    if (memory == nullptr) {
        OutputDebugStringA("destDC is nil");
        return;
    }
    if (source->context == nullptr)
        source->context = source->graphics != nullptr ? host::TARNGraphicsDC(source->graphics) : nullptr;
    if (source->context != nullptr && destination->boundToWindowContext()) {
        BitBlt(memory, dx, dy, width, height, source->context, source->left + sx, source->top + sy, SRCCOPY);
        GdiFlush();
    }
}

namespace {

// A tiled copy's rectangle clipped to the destination, [left, right) x [top,
// bottom), and the source pixel that lands on its top-left corner.
struct TiledArea {
    int32_t left, top, right, bottom;
    int32_t firstSx, firstSy;
};

// Clips the rectangle at (dx, dy) to the destination (pieces outside it would
// draw nothing) and moves the start with the clipped corner, modulo the source
// size w x h, the start taken as a 16-bit value. False when nothing is left.
bool clipTiled(int32_t startX, int32_t startY, int32_t width, int32_t height, const OffscreenImage& destination,
               int32_t dx, int32_t dy, int32_t w, int32_t h, TiledArea& out) noexcept {
    const int64_t left = std::max<int64_t>(dx, 0);
    const int64_t top = std::max<int64_t>(dy, 0);
    const int64_t right = std::min<int64_t>(int64_t{dx} + width, destination.width);
    const int64_t bottom = std::min<int64_t>(int64_t{dy} + height, destination.height);
    if (left >= right || top >= bottom) return false;
    out = TiledArea{static_cast<int32_t>(left),
                    static_cast<int32_t>(top),
                    static_cast<int32_t>(right),
                    static_cast<int32_t>(bottom),
                    static_cast<int32_t>((wrapInto(s16(startX), w) + (left - dx) % w) % w),
                    static_cast<int32_t>((wrapInto(s16(startY), h) + (top - dy) % h) % h)};
    return true;
}

// Lays the source piece by piece, bands top to bottom and pieces left to right,
// every piece from the source.
void tilePieces(RasterServices& raster, const OffscreenImage* source, OffscreenImage* destination, const TiledArea& a) {
    int32_t sy = a.firstSy;
    for (int32_t y = a.top; y < a.bottom;) {
        const int32_t bandHeight = std::min(source->height - sy, a.bottom - y);
        int32_t sx = a.firstSx;
        for (int32_t x = a.left; x < a.right;) {
            const int32_t pieceWidth = std::min(source->width - sx, a.right - x);
            raster.maskedCopy(source, sx, sy, pieceWidth, bandHeight, destination, x, y);
            x += pieceWidth;
            sx = 0;
        }
        y += bandHeight;
        sy = 0;
    }
}

// Repeats what lies from `from` to `filled` along one axis up to `end`, each
// copy(from, to, n) within the destination doubling what is filled; the span
// is a whole number of periods, so the phase is kept.
template <typename CopyWithin>
void doubleUp(int32_t from, int32_t filled, int32_t end, CopyWithin copy) noexcept {
    while (filled < end) {
        const int32_t n = std::min(filled - from, end - filled);
        copy(from, filled, n);
        filled += n;
    }
}

// Lays a source that repeats exactly (no mask on either side): per band the
// first piece and one whole period come from the source and the rest of the
// band is doubled within the destination; then the rows of the first whole band
// are doubled down. A tiny source thus costs a few copies per band, not one per
// repetition.
void tileByDoubling(RasterServices& raster, const OffscreenImage* source, OffscreenImage* destination,
                    const TiledArea& a) noexcept {
    const int32_t w = source->width, h = source->height;
    const auto fillBand = [&](int32_t y, int32_t sy, int32_t bandHeight) noexcept {
        const int32_t firstWidth = std::min(w - a.firstSx, a.right - a.left);
        raster.maskedCopy(source, a.firstSx, sy, firstWidth, bandHeight, destination, a.left, y);
        const int32_t period = a.left + firstWidth;  // phase 0 from here on
        if (period >= a.right) return;
        raster.maskedCopy(source, 0, sy, std::min(w, a.right - period), bandHeight, destination, period, y);
        doubleUp(period, period + w, a.right, [&](int32_t from, int32_t to, int32_t n) noexcept {
            raster.maskedCopy(destination, from, y, n, bandHeight, destination, to, y);
        });
    };
    const int32_t firstHeight = std::min(h - a.firstSy, a.bottom - a.top);
    fillBand(a.top, a.firstSy, firstHeight);
    const int32_t period = a.top + firstHeight;
    if (period >= a.bottom) return;
    fillBand(period, 0, std::min(h, a.bottom - period));
    doubleUp(period, period + h, a.bottom, [&](int32_t from, int32_t to, int32_t n) noexcept {
        raster.maskedCopy(destination, a.left, from, a.right - a.left, n, destination, a.left, to);
    });
}

}  // namespace

// Where a mask keeps destination pixels every piece comes from the source;
// otherwise the source is laid by doubling. (Within one image the doubling never
// starts: the rectangle is at most one period wide and high.)
void RasterServices::tiledCopy(const OffscreenImage* source, int32_t startX, int32_t startY, int32_t width,
                               int32_t height, OffscreenImage* destination, int32_t dx, int32_t dy) noexcept {
    if (source == nullptr || destination == nullptr || width <= 0 || height <= 0) return;
    const int16_t w = s16(source->width), h = s16(source->height);
    if (w <= 0 || h <= 0) return;
    TiledArea area;
    if (!clipTiled(startX, startY, width, height, *destination, dx, dy, w, h, area)) return;
    if (source->hasMask || destination->hasMask) {
        tilePieces(*this, source, destination, area);
    } else {
        tileByDoubling(*this, source, destination, area);
    }
}
