// OpaqueMoves against the mask's runs: the moves of every pixel size write
// exactly the opaque bytes, each move of its run's size, grouped by size and
// row; and copies of any rows with each kernel, into rows of another stride,
// write those bytes where they belong and nothing else.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "raster/image_mask.h"
#include "raster/opaque_moves.h"
#include "raster/pixel_rows.h"

namespace {

const int32_t kWidths[] = {1, 7, 8, 9, 31, 32, 33, 63, 64, 65};

// A mask of seeded transparency: per row a share of transparent pixels from none
// to all, scattered or in long runs.
ImageMask randomMask(int32_t width, int32_t height, std::mt19937& random) {
    ImageMask mask(width, height);
    std::vector<uint8_t> transparent(static_cast<size_t>(width));
    for (int32_t y = 0; y < height; ++y) {
        const uint32_t share = random() % 5, runs = random() % 2;
        bool gap = false;
        for (int32_t x = 0; x < width; ++x) {
            if (runs != 0) {
                if (random() % 9 == 0) gap = !gap;
                transparent[static_cast<size_t>(x)] = gap ? 1 : 0;
            } else {
                transparent[static_cast<size_t>(x)] = random() % 4 < share ? 1 : 0;
            }
        }
        mask.setRow(y, transparent.data());
    }
    mask.finish();
    return mask;
}

// Whether pixel x of row y is opaque, from the mask's runs.
bool opaqueAt(const ImageMask& mask, int32_t x, int32_t y) {
    for (const OpaqueRun* run = mask.runsBegin(y); run != mask.runsEnd(y); ++run)
        if (x >= run->begin && x < run->end) return true;
    return false;
}

// The size a run of n bytes is moved in: 32 from 32 bytes up, else the largest
// power of two at most n.
int32_t sizeFor(int32_t n) {
    if (n >= 32) return 32;
    int32_t size = 16;
    while (size > n) size /= 2;
    return size;
}

TEST(OpaqueMovesTest, MovesWriteExactlyTheOpaqueBytes) {
    std::mt19937 random(23);
    for (const int32_t bytes : {1, 2, 3, 4}) {
        for (const int32_t width : kWidths) {
            const int32_t height = 6;
            const int32_t stride = (width * bytes + 3) / 4 * 4;
            const ImageMask mask = randomMask(width, height, random);
            const OpaqueMoves moves(mask, bytes, stride);
            std::vector<int> written(static_cast<size_t>(stride) * height, 0);
            for (int k = 0; k < OpaqueMoves::kSizes; ++k) {
                const int32_t size = OpaqueMoves::sizeOf(k);
                for (int32_t y = 0; y < height; ++y) {
                    for (const OpaqueMove* m = moves.begin(k, y); m != moves.end(k, y + 1); ++m) {
                        ASSERT_EQ(m->source / static_cast<uint32_t>(stride), static_cast<uint32_t>(y));
                        ASSERT_EQ(m->destination, m->source);  // placed for the image's own stride
                        const int32_t column = static_cast<int32_t>(m->source % static_cast<uint32_t>(stride));
                        const OpaqueRun* run = mask.runsBegin(y);
                        while (run != mask.runsEnd(y) && column >= run->end * bytes) ++run;
                        ASSERT_NE(run, mask.runsEnd(y)) << "a move past the runs of row " << y;
                        ASSERT_EQ(size, sizeFor((run->end - run->begin) * bytes)) << "row " << y;
                        for (int32_t i = 0; i < size; ++i) ++written[m->source + static_cast<uint32_t>(i)];
                    }
                }
            }
            for (int32_t y = 0; y < height; ++y) {
                for (int32_t b = 0; b < stride; ++b) {
                    const bool opaque = b < width * bytes && opaqueAt(mask, b / bytes, y);
                    ASSERT_EQ(written[static_cast<size_t>(y * stride + b)] > 0, opaque)
                        << bytes << " bytes a pixel, width " << width << ": row " << y << ", byte " << b;
                }
            }
        }
    }
}

// Rows [first, last) of a 4-byte store into rows of another stride, with each
// kernel this build and processor can run, the moves placed anew for each stride.
TEST(OpaqueMovesTest, CopiesOfAnyRowsWriteOnlyTheirOpaqueBytes) {
    std::mt19937 random(24);
    const RowKernel chosen = rowKernel();
    constexpr size_t kGuard = 40;
    for (const int32_t width : kWidths) {
        const int32_t height = 9, bytes = 4, stride = width * bytes;
        const ImageMask mask = randomMask(width, height, random);
        OpaqueMoves moves(mask, bytes, stride);
        std::vector<uint8_t> source(static_cast<size_t>(stride) * height);
        for (uint8_t& b : source) b = static_cast<uint8_t>(random());
        for (const int32_t destinationStride : {stride + 12, stride, stride + 4 * 17}) {
            for (const RowKernel kernel : {RowKernel::portable, RowKernel::sse2, RowKernel::ssse3, RowKernel::avx}) {
                if (!setRowKernel(kernel)) continue;
                const int32_t first = static_cast<int32_t>(random() % 4),
                              last = height - static_cast<int32_t>(random() % 3);
                std::vector<uint8_t> destination(2 * kGuard + static_cast<size_t>(destinationStride) * height, 0x5A);
                std::vector<uint8_t> expected = destination;
                for (int32_t y = first; y < last; ++y)
                    for (int32_t x = 0; x < width; ++x)
                        if (opaqueAt(mask, x, y))
                            for (int32_t i = 0; i < bytes; ++i)
                                expected[kGuard +
                                         static_cast<size_t>((y - first) * destinationStride + x * bytes + i)] =
                                    source[static_cast<size_t>(y * stride + x * bytes + i)];
                copyMoves(kernel, moves, first, last, source.data(), destination.data() + kGuard, destinationStride);
                ASSERT_EQ(destination, expected)
                    << "width " << width << ", destination stride " << destinationStride << ", kernel "
                    << static_cast<int>(kernel) << ", rows " << first << " to " << last;
            }
        }
    }
    setRowKernel(chosen);
}

}  // namespace
