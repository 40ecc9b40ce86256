// RasterServices::maskedCopy: a rectangle of one image into another, clipped to
// both; where the source has a mask only its opaque runs are copied, so the
// destination keeps its pixels under the transparent ones. Pixels outside a mask
// smaller than its image count as opaque.
//
// Between two images every row's runs go through the inline run copy of the
// depth pair, one loop instance per pair; within one image the overlap-safe row
// routines are used, in an order that reads every source pixel before it is
// overwritten.
#include <algorithm>
#include <array>

#include "raster/image_mask.h"
#include "raster/pixel_format.h"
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
bool clipCopy(const OffscreenImage& source, const OffscreenImage& destination, int32_t sx, int32_t sy, int32_t width,
              int32_t height, int32_t dx, int32_t dy, ClippedCopy& out) {
    int64_t x = sx, y = sy, toX = dx, toY = dy, w = width, h = height;
    if (w <= 0 || h <= 0) return false;
    if (!clipAxis(x, toX, w, source.width, destination.width)) return false;
    if (!clipAxis(y, toY, h, source.height, destination.height)) return false;
    out = ClippedCopy{static_cast<int32_t>(x),   static_cast<int32_t>(y), static_cast<int32_t>(toX),
                      static_cast<int32_t>(toY), static_cast<int32_t>(w), static_cast<int32_t>(h)};
    return true;
}

// Calls span(from, to) for each opaque span of row y of the mask that lies in
// [left, right), left to right, or right to left when `reverse`. Rows and
// columns outside the mask form opaque spans of their own.
template <typename Span>
inline void forOpaqueSpans(const ImageMask& mask, int32_t y, int32_t left, int32_t right, bool reverse, Span span) {
    if (y >= mask.height()) {
        span(left, right);
        return;
    }
    const int32_t maskRight = std::min(right, mask.width());
    const OpaqueRun* begin = mask.runsBegin(y);
    const OpaqueRun* end = mask.runsEnd(y);
    begin = std::upper_bound(begin, end, left, [](int32_t v, const OpaqueRun& run) { return v < run.end; });
    end = std::lower_bound(begin, end, maskRight, [](const OpaqueRun& run, int32_t v) { return run.begin < v; });
    const bool outside = right > mask.width();
    const auto clamped = [&](const OpaqueRun& run) { span(std::max(run.begin, left), std::min(run.end, maskRight)); };
    if (reverse) {
        if (outside) span(std::max(left, mask.width()), right);
        for (const OpaqueRun* run = end; run != begin;) clamped(*--run);
    } else {
        for (const OpaqueRun* run = begin; run != end; ++run) clamped(*run);
        if (outside) span(std::max(left, mask.width()), right);
    }
}

// A copy between two different images with the inline run copy of one depth
// pair. When the copy spans the whole width of a mask of the image's size, the
// runs are copied as they are, without search or clamping. Everything the loops
// read besides the pixels is held in locals: the byte stores could otherwise
// alias it and force reloads after every run.
template <int From, int To, RowKernel Kernel>
void copyBetweenImages(const OffscreenImage& source, OffscreenImage& destination, const ClippedCopy& c) {
    constexpr int32_t sourceBytes = From / 8;
    constexpr int32_t destinationBytes = To / 8;
    using Run = pixel_rows::PixelRun<From, To, Kernel>;
    const intptr_t sourceStride = source.stride;
    const intptr_t destinationStride = destination.stride;
    const uint8_t* sourceRow = source.row(c.sy);
    uint8_t* destinationRow = destination.row(c.dy);
    const ImageMask* mask = source.mask;
    if (mask == nullptr) {
        for (int32_t r = 0; r < c.height; ++r) {
            Run::copy(sourceRow + static_cast<intptr_t>(c.sx) * sourceBytes,
                      destinationRow + static_cast<intptr_t>(c.dx) * destinationBytes, c.width);
            sourceRow += sourceStride;
            destinationRow += destinationStride;
        }
        return;
    }
    // Destination bytes of source column x: (x + shift) * destinationBytes.
    const intptr_t shift = c.dx - c.sx;
    const ImageMask::RunTable table = mask->runTable();
    const int32_t maskRows = mask->height();
    const bool wholeRows = c.sx == 0 && c.width == source.width && mask->width() == source.width;
    int32_t y = c.sy;
    const int32_t last = c.sy + c.height;
    if (Run::kBlends && wholeRows && mask->blendsRows() && mask->keepBytesPerPixel() == sourceBytes &&
        c.width >= Run::kBlendMinimum) {
        // Short runs: one blend of each whole row, the same work on every row.
        const intptr_t keepStride = static_cast<intptr_t>(c.width) * sourceBytes;
        const intptr_t destinationLeft = static_cast<intptr_t>(c.dx) * destinationBytes;
        const uint8_t* keepRow = mask->keepBytes(y);
        for (const int32_t blendEnd = std::min(last, maskRows); y < blendEnd; ++y) {
            Run::blend(sourceRow, keepRow, destinationRow + destinationLeft, c.width);
            sourceRow += sourceStride;
            keepRow += keepStride;
            destinationRow += destinationStride;
        }
    }
    // Copies the runs of a row as they are.
    const auto copyRow = [&](int32_t row) {
        const OpaqueRun* end = table.runs + table.rowStarts[row + 1];
        for (const OpaqueRun* run = table.runs + table.rowStarts[row]; run != end; ++run) {
            const intptr_t begin = run->begin;
            Run::copy(sourceRow + begin * sourceBytes, destinationRow + (begin + shift) * destinationBytes,
                      run->end - run->begin);
        }
    };
    for (; y < last; ++y) {
        if (wholeRows && y < maskRows) {
            copyRow(y);
        } else {
            forOpaqueSpans(*mask, y, c.sx, c.sx + c.width, false, [&](int32_t from, int32_t to) {
                Run::copy(sourceRow + static_cast<intptr_t>(from) * sourceBytes,
                          destinationRow + (from + shift) * destinationBytes, to - from);
            });
        }
        sourceRow += sourceStride;
        destinationRow += destinationStride;
    }
}

// A copy within one image: moving down, the lower rows go first; moving right
// along the same rows, the runs go right to left; the row routine itself is
// safe for an overlapping run.
void copyWithinImage(OffscreenImage& image, const ClippedCopy& c, RowCopy copy) {
    const int32_t bytes = image.format->bytesPerPixel;  // 0 without a store
    const bool bottomUp = c.dy > c.sy;
    const bool reverseRuns = c.dy == c.sy && c.dx > c.sx;
    const int32_t shift = c.dx - c.sx;
    for (int32_t i = 0; i < c.height; ++i) {
        const int32_t r = bottomUp ? c.height - 1 - i : i;
        const uint8_t* sourceRow = image.row(c.sy + r);
        uint8_t* destinationRow = image.row(c.dy + r);
        const auto span = [&](int32_t from, int32_t to) {
            copy(sourceRow + static_cast<intptr_t>(from) * bytes,
                 destinationRow + static_cast<intptr_t>(from + shift) * bytes, to - from);
        };
        if (image.mask == nullptr) {
            span(c.sx, c.sx + c.width);
        } else {
            forOpaqueSpans(*image.mask, c.sy + r, c.sx, c.sx + c.width, reverseRuns, span);
        }
    }
}

using BetweenImages = void (*)(const OffscreenImage&, OffscreenImage&, const ClippedCopy&);
using BetweenTable = std::array<std::array<BetweenImages, kFormatSlots>, kFormatSlots>;

// The entry of every pair with an image without a store (the null format).
void nothingBetween(const OffscreenImage&, OffscreenImage&, const ClippedCopy&) {}

// Rows: source format slot 8, 16, 24, 32, null; columns: destination slot likewise.
template <RowKernel K>
constexpr BetweenTable kBetweenImages = {{
    {copyBetweenImages<8, 8, K>, copyBetweenImages<8, 16, K>, copyBetweenImages<8, 24, K>, copyBetweenImages<8, 32, K>,
     nothingBetween},
    {copyBetweenImages<16, 8, K>, copyBetweenImages<16, 16, K>, copyBetweenImages<16, 24, K>,
     copyBetweenImages<16, 32, K>, nothingBetween},
    {copyBetweenImages<24, 8, K>, copyBetweenImages<24, 16, K>, copyBetweenImages<24, 24, K>,
     copyBetweenImages<24, 32, K>, nothingBetween},
    {copyBetweenImages<32, 8, K>, copyBetweenImages<32, 16, K>, copyBetweenImages<32, 24, K>,
     copyBetweenImages<32, 32, K>, nothingBetween},
    {nothingBetween, nothingBetween, nothingBetween, nothingBetween, nothingBetween},
}};

// The table of the kernel in use; the kernels differ only in the 32-to-24 entry.
const BetweenTable& betweenImagesTable() {
    switch (pixel_rows::activeKernel) {
#if defined(PIXEL_ROWS_HAVE_VECTOR_KERNELS)
        case RowKernel::ssse3: return kBetweenImages<RowKernel::ssse3>;
        case RowKernel::sse2: return kBetweenImages<RowKernel::sse2>;
#endif
        default: return kBetweenImages<RowKernel::portable>;
    }
}

}  // namespace

// Copies whole rows (no mask) or opaque runs (mask), converting between depths.
// A source or destination without a pixel store (the null format's routines),
// or a masked source whose mask could not be made, draws nothing.
void RasterServices::maskedCopy(const OffscreenImage* source, int32_t sx, int32_t sy, int32_t width, int32_t height,
                                OffscreenImage* destination, int32_t dx, int32_t dy) noexcept {
    if (source == nullptr || destination == nullptr) return;
    if (source->hasMask && source->mask == nullptr) return;
    ClippedCopy c;
    if (!clipCopy(*source, *destination, sx, sy, width, height, dx, dy, c)) return;
    const PixelFormat* from = source->format;
    const PixelFormat* to = destination->format;
    if (source == destination) {
        copyWithinImage(*destination, c, from->copyTo[to->slot]);
    } else {
        betweenImagesTable()[from->slot][to->slot](*source, *destination, c);
    }
}
