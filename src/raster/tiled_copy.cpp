// RasterServices::tiledCopy: fills a rectangle with the source repeated in both
// directions, band by band and piece by piece, each piece through maskedCopy.
#include <algorithm>

#include "raster/raster_services.h"

namespace {

// The remainder of v by n (n > 0) with the dividend's sign, plus n when negative.
int16_t wrapStart(int16_t v, int16_t n) {
    int16_t r = static_cast<int16_t>(v % n);
    if (r < 0) r = static_cast<int16_t>(r + n);
    return r;
}

}  // namespace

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
    const int16_t firstSx =
        static_cast<int16_t>((wrapStart(static_cast<int16_t>(startX), W) + (left - dx) % W) % W);
    const int16_t firstSy =
        static_cast<int16_t>((wrapStart(static_cast<int16_t>(startY), H) + (top - dy) % H) % H);
    const int32_t endX = static_cast<int32_t>(right);
    const int32_t endY = static_cast<int32_t>(bottom);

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
}
