// RasterServices::maskedCopy: a rectangle of one image into another, clipped to
// both; where the source has a mask only its opaque runs are copied, so the
// destination keeps its pixels under the transparent ones. Pixels outside a mask
// smaller than its image count as opaque.
//
// Between two images of one format, the whole rows of a masked image go by its
// opaque moves, and the rows of a part of its columns (a sprite clipped to a
// damage rectangle) by one blend through its keep bytes; otherwise every row's
// runs go through the inline run copy of the depth pair, one loop instance per
// pair. Within one image the overlap-safe row routines are used, in an order
// that reads every source pixel before it is overwritten.
#include <algorithm>
#include <array>

#include "raster/image_mask.h"
#include "raster/opaque_moves.h"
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
// A rectangle inside both, as most are, is taken as it is.
bool clipCopy(const OffscreenImage& source, const OffscreenImage& destination, int32_t sx, int32_t sy, int32_t width,
              int32_t height, int32_t dx, int32_t dy, ClippedCopy& out) {
    if (width <= 0 || height <= 0) return false;
    if (sx >= 0 && sy >= 0 && dx >= 0 && dy >= 0 && width <= source.width - sx && width <= destination.width - dx &&
        height <= source.height - sy && height <= destination.height - dy) {
        out = ClippedCopy{sx, sy, dx, dy, width, height};
        return true;
    }
    int64_t x = sx, y = sy, toX = dx, toY = dy, w = width, h = height;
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
// pair, in the steps below. Everything the loops read besides the pixels is held
// in locals: the byte stores could otherwise alias it and force reloads after
// every run.
template <int From, int To, RowKernel Kernel>
struct PairCopy {
    using Run = pixel_rows::PixelRun<From, To, Kernel>;
    static constexpr int32_t kSourceBytes = From / 8;
    static constexpr int32_t kDestinationBytes = To / 8;

    // The rows [y, last) of a copy: the first row of each image and its step.
    struct Rows {
        const uint8_t* source;
        uint8_t* destination;
        intptr_t sourceStride, destinationStride;
        void next() {
            source += sourceStride;
            destination += destinationStride;
        }
    };
    static Rows rowsFrom(const OffscreenImage& source, OffscreenImage& destination, const ClippedCopy& c, int32_t y) {
        return Rows{source.row(y), destination.row(c.dy + (y - c.sy)), source.stride, destination.stride};
    }

    // Every pixel of every row: an image without a mask. Within one format, rows
    // of 16 bytes or more go as one rectangle through the vector row loop where
    // the kernel moves runs itself.
    static void unmaskedRows(const OffscreenImage& source, OffscreenImage& destination, const ClippedCopy& c) {
        Rows rows = rowsFrom(source, destination, c, c.sy);
        const intptr_t sourceLeft = static_cast<intptr_t>(c.sx) * kSourceBytes;
        const intptr_t destinationLeft = static_cast<intptr_t>(c.dx) * kDestinationBytes;
#if defined(PIXEL_ROWS_HAVE_VECTOR_KERNELS)
        const size_t bytes = static_cast<size_t>(c.width) * kSourceBytes;
        if (From == To && pixel_rows::kOwnRunCopy && Kernel != RowKernel::portable && bytes >= 16) {
            return pixel_rows::copyRowsSse2(rows.destination + destinationLeft, rows.destinationStride,
                                            rows.source + sourceLeft, rows.sourceStride, bytes, c.height);
        }
#endif
        for (int32_t r = 0; r < c.height; ++r, rows.next()) {
            Run::copy(rows.source + sourceLeft, rows.destination + destinationLeft, c.width);
        }
    }

    // The rows of c, inside the mask, each blended whole through its keep
    // bytes: the same work on every row. Within one format the kernel's
    // rectangle blend takes them all in one call.
    static void blendRows(const OffscreenImage& source, OffscreenImage& destination, const ClippedCopy& c) {
        Rows rows = rowsFrom(source, destination, c, c.sy);
        const ImageMask& mask = *source.mask;
        const intptr_t sourceLeft = static_cast<intptr_t>(c.sx) * kSourceBytes;
        const intptr_t destinationLeft = static_cast<intptr_t>(c.dx) * kDestinationBytes;
        const intptr_t keepStride = static_cast<intptr_t>(mask.width()) * kSourceBytes;
        const uint8_t* keepRow = mask.keepBytes(c.sy) + sourceLeft;
        if constexpr (From == To) {
            pixel_rows::blendRect<Kernel>(pixel_rows::BlendRect{
                rows.destination + destinationLeft, rows.source + sourceLeft, keepRow, rows.destinationStride,
                rows.sourceStride, keepStride, static_cast<size_t>(c.width) * kSourceBytes, c.height});
        } else {
            for (int32_t r = 0; r < c.height; ++r, rows.next(), keepRow += keepStride) {
                Run::blend(rows.source + sourceLeft, keepRow, rows.destination + destinationLeft, c.width);
            }
        }
    }

    // The rows of c, inside the mask and of its whole width, their runs copied
    // as they are, without search or clamping.
    static void runRows(const OffscreenImage& source, OffscreenImage& destination, const ClippedCopy& c) {
        Rows rows = rowsFrom(source, destination, c, c.sy);
        const intptr_t shift = c.dx - c.sx;  // destination column of source column x: x + shift
        const ImageMask::RunTable table = source.mask->runTable();
        for (int32_t y = c.sy; y < c.sy + c.height; ++y, rows.next()) {
            const OpaqueRun* last = table.runs + table.rowStarts[y + 1];
            for (const OpaqueRun* run = table.runs + table.rowStarts[y]; run != last; ++run) {
                const intptr_t begin = run->begin;
                Run::copy(rows.source + begin * kSourceBytes, rows.destination + (begin + shift) * kDestinationBytes,
                          run->end - run->begin);
            }
        }
    }

    // The rows of c, inside the mask: each row's runs from the first that ends
    // past c.sx (by the first-run index), clamped to the columns of c.
    static void clampedRows(const OffscreenImage& source, OffscreenImage& destination, const ClippedCopy& c) {
        Rows rows = rowsFrom(source, destination, c, c.sy);
        const intptr_t shift = c.dx - c.sx;
        const int32_t left = c.sx, right = c.sx + c.width;
        const ImageMask::RunTable table = source.mask->runTable();
        for (int32_t y = c.sy; y < c.sy + c.height; ++y, rows.next()) {
            const OpaqueRun* last = table.runs + table.rowStarts[y + 1];
            for (const OpaqueRun* run = table.firstEndingPast(y, left); run != last && run->begin < right; ++run) {
                const intptr_t from = std::max(run->begin, left);
                Run::copy(rows.source + from * kSourceBytes, rows.destination + (from + shift) * kDestinationBytes,
                          std::min(run->end, right) - static_cast<int32_t>(from));
            }
        }
    }

    // The rows of c, all inside the mask, of the mask's whole width: by the
    // image's opaque moves (one format), by blends (many short runs) or run by
    // run.
    static void wholeMaskRows(const OffscreenImage& source, OffscreenImage& destination, const ClippedCopy& c) {
        const ImageMask& mask = *source.mask;
        if (From == To && source.moves != nullptr) {
            copyMoves(Kernel, *source.moves, c.sy, c.sy + c.height, source.bits,
                      destination.row(c.dy) + static_cast<intptr_t>(c.dx) * kDestinationBytes, destination.stride);
        } else if (Run::kBlends && mask.blendsRows() && mask.keepBytesPerPixel() == kSourceBytes &&
                   c.width >= Run::kBlendMinimum) {
            blendRows(source, destination, c);
        } else {
            runRows(source, destination, c);
        }
    }

    // The rows of c, all inside the mask, of a part of its columns: blended
    // through the keep bytes where the pair blends (within one format at every
    // width), else run by run.
    static void partMaskRows(const OffscreenImage& source, OffscreenImage& destination, const ClippedCopy& c) {
        const ImageMask& mask = *source.mask;
        if (Run::kBlends && mask.keepBytesPerPixel() == kSourceBytes && c.width >= Run::kBlendMinimum &&
            (From == To || mask.blendsRows())) {
            blendRows(source, destination, c);
        } else {
            clampedRows(source, destination, c);
        }
    }

    // The part inside the mask as wholeMaskRows when it spans the image's
    // width, else as partMaskRows; the pixels outside the mask are opaque: the
    // columns right of it, then the rows below it.
    static void copy(const OffscreenImage& source, OffscreenImage& destination, const ClippedCopy& c) {
        const ImageMask* mask = source.mask;
        if (mask == nullptr) return unmaskedRows(source, destination, c);
        const int32_t right = c.sx + c.width, last = c.sy + c.height;
        const int32_t maskRight = std::max(std::min(right, mask->width()), c.sx);
        const int32_t maskEnd = std::max(std::min(last, mask->height()), c.sy);
        const int32_t maskRows = maskEnd - c.sy;
        if (maskRows > 0 && maskRight > c.sx) {
            const ClippedCopy inside{c.sx, c.sy, c.dx, c.dy, maskRight - c.sx, maskRows};
            const bool whole = c.sx == 0 && c.width == source.width && mask->width() == source.width;
            if (whole) {
                wholeMaskRows(source, destination, inside);
            } else {
                partMaskRows(source, destination, inside);
            }
        }
        if (maskRows > 0 && right > maskRight) {
            unmaskedRows(source, destination,
                         ClippedCopy{maskRight, c.sy, c.dx + (maskRight - c.sx), c.dy, right - maskRight, maskRows});
        }
        if (last > maskEnd) {
            unmaskedRows(source, destination,
                         ClippedCopy{c.sx, maskEnd, c.dx, c.dy + maskRows, c.width, last - maskEnd});
        }
    }
};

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
    {PairCopy<8, 8, K>::copy, PairCopy<8, 16, K>::copy, PairCopy<8, 24, K>::copy, PairCopy<8, 32, K>::copy,
     nothingBetween},
    {PairCopy<16, 8, K>::copy, PairCopy<16, 16, K>::copy, PairCopy<16, 24, K>::copy, PairCopy<16, 32, K>::copy,
     nothingBetween},
    {PairCopy<24, 8, K>::copy, PairCopy<24, 16, K>::copy, PairCopy<24, 24, K>::copy, PairCopy<24, 32, K>::copy,
     nothingBetween},
    {PairCopy<32, 8, K>::copy, PairCopy<32, 16, K>::copy, PairCopy<32, 24, K>::copy, PairCopy<32, 32, K>::copy,
     nothingBetween},
    {nothingBetween, nothingBetween, nothingBetween, nothingBetween, nothingBetween},
}};

// The table of the kernel in use; the kernels differ only in the 32-to-24 entry.
const BetweenTable& betweenImagesTable() {
    switch (pixel_rows::activeKernel) {
#if defined(PIXEL_ROWS_HAVE_VECTOR_KERNELS)
        case RowKernel::avx: return kBetweenImages<RowKernel::avx>;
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
