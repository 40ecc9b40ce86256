// The inline run copies and blends of every pair of depths against the plain
// one-pixel-at-a-time conversion, for every run length up to 80 pixels and
// every byte offset within a word: the same pixels, and no byte written outside
// the run.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "raster/pixel_format.h"
#include "raster/pixel_rows.h"

namespace {

constexpr int32_t kMaxPixels = 80;
constexpr size_t kGuard = 32;  // bytes checked on each side of a run

// n random bytes: every bit of every pixel varies, ignored ones included.
std::vector<uint8_t> randomBytes(std::mt19937& random, size_t n) {
    std::vector<uint8_t> bytes(n);
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
    return bytes;
}

// The expected pixels: the plain conversion (a move within one depth) where
// keep is 0, the old destination where keep is FF.
template <int From, int To>
std::vector<uint8_t> expectedRun(const uint8_t* source, const uint8_t* keep, std::vector<uint8_t> destination,
                                 int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        if (keep != nullptr && keep[i * (From / 8)] != 0) continue;
        uint8_t* to = destination.data() + kGuard + static_cast<size_t>(i) * (To / 8);
        const uint8_t* from = source + static_cast<size_t>(i) * (From / 8);
        if constexpr (From == To) {
            std::memcpy(to, from, From / 8);
        } else {
            pixel_rows::convertPixels<From, To>(from, to, 1);
        }
    }
    return destination;
}

// Copies (and, where the pair blends, blends) runs of 0 to kMaxPixels pixels
// from each source offset 0..3 to each destination offset 0..3.
template <int From, int To, RowKernel Kernel = RowKernel::portable>
void checkPair() {
    SCOPED_TRACE(::testing::Message() << From << " into " << To);
    using Run = pixel_rows::PixelRun<From, To, Kernel>;
    std::mt19937 random(static_cast<uint32_t>(From * 100 + To));
    for (int32_t count = 0; count <= kMaxPixels; ++count) {
        for (size_t sourceOffset = 0; sourceOffset < 4; ++sourceOffset) {
            const size_t destinationOffset = (sourceOffset + static_cast<size_t>(count)) % 4;
            std::vector<uint8_t> source = randomBytes(random, sourceOffset + static_cast<size_t>(kMaxPixels) * 4);
            const uint8_t* from = source.data() + sourceOffset;
            std::vector<uint8_t> before =
                randomBytes(random, 2 * kGuard + destinationOffset + static_cast<size_t>(kMaxPixels) * 4);
            // Offsets move the run inside the buffer; the guard stays on each side.
            const auto shifted = [&](std::vector<uint8_t> v) {
                v.erase(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(destinationOffset));
                return v;
            };

            std::vector<uint8_t> copied = before;
            Run::copy(from, copied.data() + destinationOffset + kGuard, count);
            ASSERT_EQ(shifted(copied), (expectedRun<From, To>(from, nullptr, shifted(before), count)))
                << "copy of " << count << " pixels, source offset " << sourceOffset;

            if (!Run::kBlends || count < Run::kBlendMinimum) continue;
            std::vector<uint8_t> keep(static_cast<size_t>(kMaxPixels) * 4, 0);
            for (int32_t i = 0; i < count; ++i) {
                if (random() % 3 == 0) std::memset(keep.data() + static_cast<size_t>(i) * (From / 8), 0xFF, From / 8);
            }
            std::vector<uint8_t> blended = before;
            Run::blend(from, keep.data(), blended.data() + destinationOffset + kGuard, count);
            ASSERT_EQ(shifted(blended), (expectedRun<From, To>(from, keep.data(), shifted(before), count)))
                << "blend of " << count << " pixels, source offset " << sourceOffset;
        }
    }
}

// The table: each store depth's format in its slot, and the null format for
// every other depth, whose routines leave every byte as it was.
TEST(PixelFormatTest, EveryOtherDepthHasTheNullFormat) {
    int32_t slot = 0;
    for (const int32_t depth : {8, 16, 24, 32}) {
        const PixelFormat* format = pixelFormatFor(depth);
        EXPECT_EQ(format->depth, depth);
        EXPECT_EQ(format->bytesPerPixel, depth / 8);
        EXPECT_EQ(format->slot, slot++);
        EXPECT_TRUE(isStoreDepth(depth));
    }
    const PixelFormat* null = nullPixelFormat();
    EXPECT_EQ(null->slot, kFormatSlots - 1);
    EXPECT_EQ(null->bytesPerPixel, 0);
    for (const int32_t depth : {0, 1, 4, 12, 15, 33, -8}) {
        EXPECT_EQ(pixelFormatFor(depth), null) << depth;
        EXPECT_FALSE(isStoreDepth(depth)) << depth;
    }
    std::vector<uint8_t> row(16, 0xFF), transparent(16, 7);
    const std::vector<uint8_t> before = row;
    null->takeWhite(row.data(), 4, transparent.data());
    EXPECT_EQ(row, before);
    EXPECT_EQ(transparent, std::vector<uint8_t>(16, 7));
    std::vector<uint8_t> destination(16, 0x5A);
    for (const int32_t depth : {8, 16, 24, 32}) {
        pixelFormatFor(depth)->copyTo[null->slot](row.data(), destination.data(), 4);
        null->copyTo[pixelFormatFor(depth)->slot](row.data(), destination.data(), 4);
    }
    EXPECT_EQ(destination, std::vector<uint8_t>(16, 0x5A));
}

// Every pair of depths, same-depth moves and conversions alike, with the kernel
// chosen at start-up.
TEST(PixelRunsTest, MatchThePlainConversionForEveryLength) {
    checkPair<8, 8>();
    checkPair<8, 16>();
    checkPair<8, 24>();
    checkPair<8, 32>();
    checkPair<16, 8>();
    checkPair<16, 16>();
    checkPair<16, 24>();
    checkPair<16, 32>();
    checkPair<24, 8>();
    checkPair<24, 16>();
    checkPair<24, 24>();
    checkPair<24, 32>();
    checkPair<32, 8>();
    checkPair<32, 16>();
    checkPair<32, 24>();
    checkPair<32, 32>();
}

// The runs that differ between kernels: the 32-to-24 packing and blend, and the
// same-format moves (where the kernel moves them itself).
template <RowKernel Kernel>
void checkKernel() {
    SCOPED_TRACE(::testing::Message() << "kernel " << static_cast<int>(Kernel));
    EXPECT_EQ(rowKernel(), Kernel);
    checkPair<32, 24, Kernel>();
    checkPair<8, 8, Kernel>();
    checkPair<16, 16, Kernel>();
    checkPair<24, 24, Kernel>();
    checkPair<32, 32, Kernel>();
}

// Each kernel this build and processor can run; the one in use afterwards is
// the one chosen at start-up.
TEST(PixelRunsTest, EveryKernelGivesThePlainConversion) {
    const RowKernel chosen = rowKernel();
    EXPECT_TRUE(rowKernelAvailable(RowKernel::portable));
    for (const RowKernel kernel : {RowKernel::portable, RowKernel::sse2, RowKernel::ssse3, RowKernel::avx}) {
        if (!setRowKernel(kernel)) {
            EXPECT_NE(rowKernel(), kernel);
            continue;
        }
        switch (kernel) {
            case RowKernel::portable: checkKernel<RowKernel::portable>(); break;
            case RowKernel::sse2: checkKernel<RowKernel::sse2>(); break;
            case RowKernel::ssse3: checkKernel<RowKernel::ssse3>(); break;
            case RowKernel::avx: checkKernel<RowKernel::avx>(); break;
        }
    }
    ASSERT_TRUE(setRowKernel(chosen));
#if defined(PIXEL_ROWS_HAVE_VECTOR_KERNELS)
    EXPECT_NE(chosen, RowKernel::portable);
#endif
}

#if defined(PIXEL_ROWS_HAVE_VECTOR_KERNELS)
// The vector byte copy on its own, in every build that has it: every length from
// 16 to 300 bytes at every offset of a vector, nothing written outside.
TEST(PixelRunsTest, VectorByteCopyMovesExactlyTheBytes) {
    if (!rowKernelAvailable(RowKernel::ssse3) && !rowKernelAvailable(RowKernel::sse2)) GTEST_SKIP();
    std::mt19937 random(16);
    for (size_t n = 16; n <= 300; ++n) {
        for (size_t offset = 0; offset < 16; ++offset) {
            const std::vector<uint8_t> source = randomBytes(random, offset + n);
            const std::vector<uint8_t> before = randomBytes(random, 2 * kGuard + n);
            std::vector<uint8_t> expected = before, copied = before;
            std::memcpy(expected.data() + kGuard, source.data() + offset, n);
            pixel_rows::copyBytesSse2(copied.data() + kGuard, source.data() + offset, n);
            ASSERT_EQ(copied, expected) << n << " bytes from offset " << offset;
        }
    }
}

// The vector row loop: rectangles of rows short and long (fetched whole, or a
// few rows ahead), one row and many, at odd offsets and strides; every byte of
// each row copied and nothing between the rows or around them written.
TEST(PixelRunsTest, VectorRowCopyMovesExactlyTheRectangle) {
    if (!rowKernelAvailable(RowKernel::ssse3) && !rowKernelAvailable(RowKernel::sse2)) GTEST_SKIP();
    struct Case {
        size_t n;
        int32_t rows;
        intptr_t sourceStride, destinationStride;
    };
    const Case cases[] = {{16, 1, 16, 16},    {17, 3, 20, 40},       {128, 32, 2560, 2560}, {128, 70, 136, 2564},
                          {300, 5, 301, 320}, {2560, 9, 2560, 2600}, {5000, 2, 5003, 5000}};
    std::mt19937 random(17);
    for (const Case& c : cases) {
        const size_t offset = c.n % 13;
        const std::vector<uint8_t> source = randomBytes(random, offset + c.rows * static_cast<size_t>(c.sourceStride));
        const std::vector<uint8_t> before =
            randomBytes(random, 2 * kGuard + c.rows * static_cast<size_t>(c.destinationStride));
        std::vector<uint8_t> expected = before, copied = before;
        for (int32_t r = 0; r < c.rows; ++r)
            std::memcpy(expected.data() + kGuard + r * c.destinationStride, source.data() + offset + r * c.sourceStride,
                        c.n);
        pixel_rows::copyRowsSse2(copied.data() + kGuard, c.destinationStride, source.data() + offset, c.sourceStride,
                                 c.n, c.rows);
        ASSERT_EQ(copied, expected) << c.rows << " rows of " << c.n << " bytes";
    }
}
#endif

}  // namespace
