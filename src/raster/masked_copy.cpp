// RasterServices::maskedCopy: a rectangle of one image into another, clipped to
// both; where the source has a mask only its opaque runs are copied, so the
// destination keeps its pixels under the transparent ones.
#include <algorithm>

#include "raster/image_mask.h"
#include "raster/pixel_rows.h"
#include "raster/raster_services.h"

namespace {

// A copy rectangle once clipped to both images: never empty.
struct ClippedCopy {
    int32_t sx, sy, dx, dy, width, height;
};

// Clips one axis: the source span [s, s + n) inside [0, sourceSize) and the
// destination span [d, d + n) inside [0, destinationSize). False when empty.
bool clipAxis(int64_t& s, int64_t& d, int64_t& n, int32_t sourceSize, int32_t destinationSize) {
    if (s < 0) {
        n += s;
        d -= s;
        s = 0;
    }
    if (d < 0) {
        n += d;
        s -= d;
        d = 0;
    }
    n = std::min({n, int64_t{sourceSize} - s, int64_t{destinationSize} - d});
    return n > 0;
}

// The part of the rectangle that lies inside both images; false when none does.
bool clipCopy(const OffscreenImage& source, const OffscreenImage& destination, int32_t sx, int32_t sy,
              int32_t width, int32_t height, int32_t dx, int32_t dy, ClippedCopy& out) {
    int64_t x = sx, y = sy, toX = dx, toY = dy, w = width, h = height;
    if (w <= 0 || h <= 0) return false;
    if (!clipAxis(x, toX, w, source.width, destination.width)) return false;
    if (!clipAxis(y, toY, h, source.height, destination.height)) return false;
    out = ClippedCopy{static_cast<int32_t>(x),    static_cast<int32_t>(y), static_cast<int32_t>(toX),
                      static_cast<int32_t>(toY), static_cast<int32_t>(w), static_cast<int32_t>(h)};
    return true;
}

// Copies the opaque runs of one mask row that fall in [c.sx, c.sx + c.width).
// Within one image moving right, runs go right to left so that no run's source
// is overwritten before it is read.
void copyRuns(const ImageMask& mask, int32_t maskRow, const uint8_t* sourceRow, uint8_t* destinationRow,
              const ClippedCopy& c, int32_t sourceBytes, int32_t destinationBytes, RowCopy copy, bool reverse) {
    const int32_t left = c.sx;
    const int32_t right = c.sx + c.width;
    const OpaqueRun* begin = mask.runsBegin(maskRow);
    const OpaqueRun* end = mask.runsEnd(maskRow);
    begin = std::upper_bound(begin, end, left, [](int32_t v, const OpaqueRun& run) { return v < run.end; });
    end = std::lower_bound(begin, end, right, [](const OpaqueRun& run, int32_t v) { return run.begin < v; });
    const auto copyOne = [&](const OpaqueRun& run) {
        const int32_t from = std::max(run.begin, left);
        const int32_t to = std::min(run.end, right);
        copy(sourceRow + static_cast<intptr_t>(from) * sourceBytes,
             destinationRow + static_cast<intptr_t>(c.dx + (from - left)) * destinationBytes, to - from);
    };
    if (reverse) {
        for (const OpaqueRun* run = end; run != begin;) copyOne(*--run);
    } else {
        for (const OpaqueRun* run = begin; run != end; ++run) copyOne(*run);
    }
}

}  // namespace

// Copies whole rows (no mask) or opaque runs (mask), converting between depths
// with one row routine chosen for the pair. A source or destination without a
// pixel store, or a masked source whose mask could not be made, draws nothing.
void RasterServices::maskedCopy(const OffscreenImage* source, int32_t sx, int32_t sy, int32_t width,
                                int32_t height, OffscreenImage* destination, int32_t dx, int32_t dy) {
    if (source == nullptr || destination == nullptr) return;
    if (source->bits == nullptr || destination->bits == nullptr) return;
    if (source->hasMask && source->mask == nullptr) return;
    const RowCopy copy = rowCopyFor(source->depth, destination->depth);
    if (copy == nullptr) return;
    ClippedCopy c;
    if (!clipCopy(*source, *destination, sx, sy, width, height, dx, dy, c)) return;

    const int32_t sourceBytes = source->bytesPerPixel();
    const int32_t destinationBytes = destination->bytesPerPixel();
    const bool sameImage = source == destination;
    // Within one image moving down, the lower rows are written first.
    const bool bottomUp = sameImage && c.dy > c.sy;
    const bool reverseRuns = sameImage && c.dy == c.sy && c.dx > c.sx;

    for (int32_t i = 0; i < c.height; ++i) {
        const int32_t r = bottomUp ? c.height - 1 - i : i;
        const uint8_t* sourceRow = source->row(c.sy + r);
        uint8_t* destinationRow = destination->row(c.dy + r);
        if (source->mask == nullptr) {
            copy(sourceRow + static_cast<intptr_t>(c.sx) * sourceBytes,
                 destinationRow + static_cast<intptr_t>(c.dx) * destinationBytes, c.width);
        } else {
            copyRuns(*source->mask, c.sy + r, sourceRow, destinationRow, c, sourceBytes, destinationBytes, copy,
                     reverseRuns);
        }
    }
}
