// maskedCopy: against the literal GDI copies for a table of pictures, depths and
// positions; every depth conversion against GDI's; clipping at each edge; copies
// within one image; and a seeded randomized comparison with the plain twin.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "raster/image_mask.h"
#include "raster/offscreen_image.h"
#include "raster/pixel_rows.h"
#include "raster_patterns.h"
#include "raster_test_host.h"
#include "reference/gdi_sequence.h"
#include "reference/plain_masked_copy.h"

namespace rastertest {
namespace {

using MaskedCopyTest = RasterTest;

struct CopyCase {
    const char* name;
    int32_t sourceDepth, destinationDepth;
    bool masked;
    int32_t sx, sy, width, height, dx, dy;
};

// A 37 x 23 sprite picture into a 45 x 31 destination: both results, GDI's and
// the library's, from the same picture and the same destination pixels. Where an
// 8-bit image takes part in a masked copy the sound result is checked instead
// (the plain twin), since GDI's AND with index 215 changes opaque indices.
TEST_F(MaskedCopyTest, MatchesTheGdiSequence) {
    const CopyCase cases[] = {
        {"24 into 24", 24, 24, true, 0, 0, 37, 23, 4, 5},
        {"16 into 16", 16, 16, true, 0, 0, 37, 23, 4, 5},
        {"32 into 32", 32, 32, true, 0, 0, 37, 23, 4, 5},
        {"24 into 16", 24, 16, true, 0, 0, 37, 23, 4, 5},
        {"16 into 24", 16, 24, true, 0, 0, 37, 23, 4, 5},
        {"32 into 24", 32, 24, true, 0, 0, 37, 23, 4, 5},
        {"24 into 32", 24, 32, true, 0, 0, 37, 23, 4, 5},
        {"16 into 32", 16, 32, true, 0, 0, 37, 23, 4, 5},
        {"32 into 16", 32, 16, true, 0, 0, 37, 23, 4, 5},
        {"part rectangle", 24, 24, true, 3, 2, 20, 11, 0, 0},
        {"off the left and top", 24, 24, true, 0, 0, 37, 23, -10, -7},
        {"off the right and bottom", 32, 24, true, 0, 0, 37, 23, 30, 20},
        {"source corner outside", 16, 24, true, -5, -4, 37, 23, 6, 6},
        {"beyond the source's end", 24, 16, true, 20, 10, 37, 23, 0, 0},
        {"entirely outside", 24, 24, true, 0, 0, 37, 23, 45, 0},
        {"unmasked 24 into 24", 24, 24, false, 1, 1, 30, 20, -3, 2},
        {"unmasked 24 into 8", 24, 8, false, 0, 0, 37, 23, 2, 2},
        {"unmasked 16 into 8", 16, 8, false, 0, 0, 37, 23, 2, 2},
        {"unmasked 32 into 8", 32, 8, false, 0, 0, 37, 23, 2, 2},
        {"unmasked 8 into 24", 8, 24, false, 0, 0, 37, 23, 2, 2},
        {"unmasked 8 into 16", 8, 16, false, 0, 0, 37, 23, 2, 2},
        {"unmasked 8 into 32", 8, 32, false, 0, 0, 37, 23, 2, 2},
        {"unmasked 8 into 8", 8, 8, false, 0, 0, 37, 23, 2, 2},
        {"masked 8 into 8", 8, 8, true, 0, 0, 37, 23, 4, 5},
        {"masked 8 into 24", 8, 24, true, 0, 0, 37, 23, -4, 15},
        {"masked 24 into 8", 24, 8, true, 0, 0, 37, 23, 20, -5},
        {"masked 16 into 8", 16, 8, true, 2, 0, 30, 23, 0, 0},
    };
    for (const CopyCase& c : cases) {
        SCOPED_TRACE(c.name);
        HostObject picture = filledPicture(37, 23, c.sourceDepth, PixelPattern(21, c.sourceDepth));
        std::unique_ptr<OffscreenImage> source(
            services.imageFromPicture(picture, static_cast<int16_t>(c.sourceDepth), c.masked));
        auto destination = filledImage(45, 31, c.destinationDepth, PixelPattern(22, c.destinationDepth, 8));
        ASSERT_EQ(destination->depth, c.destinationDepth);

        const bool sound = c.masked && (c.sourceDepth == 8 || c.destinationDepth == 8);
        if (sound) {
            auto expected = filledImage(45, 31, c.destinationDepth,
                                        [&](int32_t x, int32_t y) { return storedAt(*destination, x, y); });
            reference::plainMaskedCopy(source.get(), c.sx, c.sy, c.width, c.height, expected.get(), c.dx, c.dy);
            services.maskedCopy(source.get(), c.sx, c.sy, c.width, c.height, destination.get(), c.dx, c.dy);
            EXPECT_EQ(firstDifference(*destination, *expected), "");
            continue;
        }

        reference::GdiStore gdiSource(37, 23, c.sourceDepth);
        reference::gdiCopyBitmap(host().picture(picture)->store.bitmap, 0, 0, 37, 23, gdiSource.bitmap, 0, 0, SRCCOPY);
        HBITMAP gdiMask = c.masked ? reference::gdiBuildMask(gdiSource.bitmap, 37, 23) : nullptr;
        reference::GdiStore gdiDestination(*destination);
        reference::gdiMaskedCopy(gdiSource.bitmap, gdiMask, c.sx, c.sy, c.width, c.height, gdiDestination.bitmap, c.dx,
                                 c.dy);
        services.maskedCopy(source.get(), c.sx, c.sy, c.width, c.height, destination.get(), c.dx, c.dy);
        EXPECT_EQ(firstDifference(*destination, gdiDestination), "");
        if (gdiMask != nullptr) DeleteObject(gdiMask);
    }
}

// Every stored value of 8 and 16 bits, and every channel level at 24 and 32,
// converted into each other depth by a plain copy: the library's conversions are
// GDI's.
TEST_F(MaskedCopyTest, DepthConversionsAreGdis) {
    const auto source = [](int32_t depth) {
        switch (depth) {
            case 8: return filledImage(256, 1, 8, [](int32_t x, int32_t) { return static_cast<uint32_t>(x); });
            case 16:
                return filledImage(256, 128, 16,
                                   [](int32_t x, int32_t y) { return static_cast<uint32_t>(y * 256 + x); });
            default: {
                // Row 0..2: each channel alone through 0..255; then seeded colours.
                PixelPattern colours(5, depth, 0);
                return filledImage(256, 64, depth, [&](int32_t x, int32_t y) {
                    if (y < 3) return static_cast<uint32_t>(x) << (8 * y);
                    if (y == 3) return static_cast<uint32_t>(x) * 0x010101u;
                    return colours.next();
                });
            }
        }
    };
    for (int32_t from : {8, 16, 24, 32}) {
        auto image = source(from);
        for (int32_t to : {8, 16, 24, 32}) {
            SCOPED_TRACE(::testing::Message() << from << " into " << to);
            auto destination = filledImage(image->width, image->height, to, [](int32_t, int32_t) { return 0u; });
            reference::GdiStore twin(*destination);
            reference::gdiCopyBitmap(image->pixelStore, 0, 0, image->width, image->height, twin.bitmap, 0, 0, SRCCOPY);
            services.maskedCopy(image.get(), 0, 0, image->width, image->height, destination.get(), 0, 0);
            EXPECT_EQ(firstDifference(*destination, twin), "");
        }
    }
}

// A 4 x 4 opaque source at each edge and corner of a 10 x 8 destination: exactly
// the pixels inside are written, from the matching source pixels.
TEST_F(MaskedCopyTest, ClipsAtEveryEdge) {
    struct Case {
        int32_t sx, sy, width, height, dx, dy;
    };
    const Case cases[] = {
        {0, 0, 4, 4, -2, 3},  {0, 0, 4, 4, 8, 3},           {0, 0, 4, 4, 3, -3},         {0, 0, 4, 4, 3, 6},
        {0, 0, 4, 4, -3, -3}, {0, 0, 4, 4, 9, 7},           {-2, 0, 4, 4, 3, 3},         {0, -1, 4, 4, 3, 3},
        {2, 2, 4, 4, 0, 0},   {0, 0, 0, 4, 3, 3},           {0, 0, 4, -1, 3, 3},         {0, 0, 4, 4, -4, 0},
        {0, 0, 4, 4, 10, 0},  {-2147483647, 0, 4, 4, 0, 0}, {0, 0, 2147483647, 4, 0, 0}, {0, 0, 4, 4, 2147483647, 0}};
    for (bool masked : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << (masked ? "masked " : "") << "from " << c.sx << ", " << c.sy << " "
                                              << c.width << "x" << c.height << " to " << c.dx << ", " << c.dy);
            HostObject picture = filledPicture(4, 4, 24, [](int32_t x, int32_t y) {
                return static_cast<uint32_t>(0x100 * (x + 1) + 0x10000 * (y + 1));
            });
            std::unique_ptr<OffscreenImage> source(services.imageFromPicture(picture, 24, masked));
            auto destination = filledImage(10, 8, 24, [](int32_t, int32_t) { return 0xABu; });
            services.maskedCopy(source.get(), c.sx, c.sy, c.width, c.height, destination.get(), c.dx, c.dy);
            for (int32_t y = 0; y < 8; ++y) {
                for (int32_t x = 0; x < 10; ++x) {
                    const int64_t i = int64_t{x} - c.dx, j = int64_t{y} - c.dy;
                    const int64_t fx = c.sx + i, fy = c.sy + j;
                    const bool inside =
                        i >= 0 && j >= 0 && i < c.width && j < c.height && fx >= 0 && fy >= 0 && fx < 4 && fy < 4;
                    const uint32_t expected =
                        inside ? static_cast<uint32_t>(0x100 * (fx + 1) + 0x10000 * (fy + 1)) : 0xABu;
                    ASSERT_EQ(storedAt(*destination, x, y), expected) << "at " << x << ", " << y;
                }
            }
        }
    }
}

// Without a mask every pixel is copied, white ones included; with one, a white
// picture pixel leaves the destination and an opaque one replaces it.
TEST_F(MaskedCopyTest, WhiteIsCopiedOnlyWithoutAMask) {
    HostObject picture = filledPicture(2, 1, 24, [](int32_t x, int32_t) { return x == 0 ? 0xFFFFFFu : 0x102030u; });
    for (bool masked : {false, true}) {
        std::unique_ptr<OffscreenImage> source(services.imageFromPicture(picture, 24, masked));
        auto destination = filledImage(2, 1, 24, [](int32_t, int32_t) { return 0x445566u; });
        services.maskedCopy(source.get(), 0, 0, 2, 1, destination.get(), 0, 0);
        EXPECT_EQ(storedAt(*destination, 0, 0), masked ? 0x445566u : 0xFFFFFFu);
        EXPECT_EQ(storedAt(*destination, 1, 0), 0x102030u);
    }
}

// Images without a store (of no size, or of a depth no store has: the null
// format), or a masked one without its mask, draw nothing and nothing is drawn
// into an image without a store, nor within one.
TEST_F(MaskedCopyTest, NothingIsDrawnWithoutAStoreOrMask) {
    OffscreenImage storeless(int16_t{0}, int16_t{0}, int16_t{24});
    OffscreenImage oddDepth(int16_t{4}, int16_t{4}, int16_t{12});
    ASSERT_EQ(oddDepth.bits, nullptr);
    EXPECT_EQ(oddDepth.format, nullPixelFormat());
    auto destination = filledImage(4, 4, 24, [](int32_t, int32_t) { return 0x77u; });
    auto source = filledImage(4, 4, 24, [](int32_t, int32_t) { return 0x11u; });
    for (OffscreenImage* image : {&storeless, &oddDepth}) {
        services.maskedCopy(image, 0, 0, 4, 4, destination.get(), 0, 0);
        services.maskedCopy(source.get(), 0, 0, 4, 4, image, 0, 0);
        services.maskedCopy(image, 0, 0, 3, 3, image, 1, 1);
    }
    services.maskedCopy(nullptr, 0, 0, 4, 4, destination.get(), 0, 0);
    services.maskedCopy(source.get(), 0, 0, 4, 4, nullptr, 0, 0);
    source->hasMask = true;  // a mask that could not be made
    services.maskedCopy(source.get(), 0, 0, 4, 4, destination.get(), 0, 0);
    EXPECT_EQ(storedAt(*destination, 1, 1), 0x77u);
}

// Within one image, the result is that of reading the whole source first, for
// overlaps in every direction, with and without a mask.
TEST_F(MaskedCopyTest, CopiesWithinOneImageReadTheSourceFirst) {
    struct Case {
        int32_t sx, sy, dx, dy;
    };
    const Case cases[] = {{0, 0, 3, 0}, {3, 0, 0, 0}, {0, 0, 0, 3}, {0, 3, 0, 0}, {0, 0, 2, 2},
                          {2, 2, 0, 0}, {0, 2, 2, 0}, {2, 0, 0, 2}, {1, 1, 1, 1}};
    for (bool masked : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message()
                         << (masked ? "masked " : "") << c.sx << ", " << c.sy << " to " << c.dx << ", " << c.dy);
            HostObject picture = filledPicture(20, 12, 24, PixelPattern(31, 24, 3));
            std::unique_ptr<OffscreenImage> image(services.imageFromPicture(picture, 24, masked));
            std::unique_ptr<OffscreenImage> expected(services.imageFromPicture(picture, 24, masked));
            reference::plainMaskedCopy(expected.get(), c.sx, c.sy, 15, 9, expected.get(), c.dx, c.dy);
            services.maskedCopy(image.get(), c.sx, c.sy, 15, 9, image.get(), c.dx, c.dy);
            EXPECT_EQ(firstDifference(*image, *expected), "");
        }
    }
}

// Where a copy lands on its destination: inside it, over one side or corner, or
// over two opposite sides (a destination narrower or lower than the copy).
enum class Placement { inside, left, right, top, bottom, topLeft, bottomRight, leftAndRight, topAndBottom, count };

constexpr int32_t kPlacements = static_cast<int32_t>(Placement::count);

const char* nameOf(Placement placement) {
    static const char* const names[] = {"inside",       "left",          "right",          "top",           "bottom",
                                        "top and left", "bottom, right", "left and right", "top and bottom"};
    return names[static_cast<int32_t>(placement)];
}

// One axis of a placement: the destination's size and the copy's position on it
// for a copy of n pixels, over the low side, the high side, both or neither.
void placeAxis(bool low, bool high, int32_t n, const std::function<int32_t(int32_t)>& pick, int32_t& size,
               int32_t& at) {
    if (low && high) {
        size = std::max(1, n - 2 - pick(4));
        at = -1 - pick(std::max(1, n - size - 1));
        return;
    }
    size = n + 1 + pick(12);
    if (low) {
        at = -1 - pick(n);
    } else if (high) {
        at = size - n + 1 + pick(n);
    } else {
        at = pick(size - n + 1);
    }
}

// A seeded masked (or not) source of width x height at depth `from`: scattered
// white pixels or long opaque runs between short white gaps, and at 32 bits a
// fourth byte that is not 0 in every pixel.
std::unique_ptr<OffscreenImage> randomSource(RasterServices& services, int32_t number, int32_t width, int32_t height,
                                             int32_t from, bool masked, bool longRuns,
                                             const std::function<int32_t(int32_t)>& pick) {
    const uint32_t share = 1 + static_cast<uint32_t>(pick(4));
    PixelPattern colours(static_cast<uint32_t>(number), from, longRuns ? 0 : share);
    int32_t runLeft = 0;
    bool white = false;
    const auto pattern = [&](int32_t, int32_t) {
        if (!longRuns) return colours.next();
        if (runLeft-- == 0) {
            white = !white;
            runLeft = white ? pick(3) : pick(80);
        }
        return white ? whiteOf(from) : colours.next();
    };
    HostObject picture = filledPicture(width, height, from, pattern);
    std::unique_ptr<OffscreenImage> source(services.imageFromPicture(picture, static_cast<int16_t>(from), masked));
    if (from == 32) {
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) source->row(y)[4 * x + 3] = static_cast<uint8_t>(1 + pick(255));
    }
    return source;
}

// Seeded copies against the plain twin, for every width around the word
// boundaries, every pair of depths and every placement (each combination once
// in each sweep of 1440 cases), 32-bit pixels with a fourth byte that is not 0
// on both sides. Most copies take the whole picture (the rows that go by the
// opaque moves), some whole rows of a part of it, the rest any rectangle.
void randomCopiesMatchThePlainTwin(RasterServices& services) {
    const int32_t widths[] = {1, 7, 8, 9, 31, 32, 33, 63, 64, 65};
    const int32_t depths[] = {8, 16, 24, 32};
    std::mt19937 random(20240611);
    const std::function<int32_t(int32_t)> pick = [&](int32_t n) {
        return static_cast<int32_t>(random() % static_cast<uint32_t>(n));
    };
    for (int32_t number = 0; number < 1440; ++number) {
        const int32_t width = widths[number % 10], height = 1 + pick(20);
        const int32_t from = depths[number / 10 % 4], to = depths[number / 40 % 4];
        const auto placement = static_cast<Placement>(number / 160 % kPlacements);
        const bool masked = pick(4) != 0, longRuns = pick(2) == 0;
        auto source = randomSource(services, number, width, height, from, masked, longRuns, pick);

        const int32_t kind = pick(4);  // 0, 1: the whole picture; 2: whole rows of a part; 3: any rectangle
        const int32_t sy = kind < 2 ? 0 : pick(height + 4) - (kind == 3 ? 2 : 0);
        const int32_t h = kind < 2 ? height : 1 + pick(height);
        const int32_t sx = kind < 3 ? 0 : pick(width + 8) - 4;
        const int32_t w = kind < 3 ? width : pick(width + 10);
        const auto is = [placement](Placement a, Placement b) { return placement == a || placement == b; };
        const bool across = placement == Placement::leftAndRight, down = placement == Placement::topAndBottom;
        int32_t destinationWidth, destinationHeight, dx, dy;
        placeAxis(across || is(Placement::left, Placement::topLeft),
                  across || is(Placement::right, Placement::bottomRight), std::max(w, 1), pick, destinationWidth, dx);
        placeAxis(down || is(Placement::top, Placement::topLeft), down || is(Placement::bottom, Placement::bottomRight),
                  std::max(h, 1), pick, destinationHeight, dy);

        PixelPattern background(static_cast<uint32_t>(number) + 1000, to, 0);
        auto fast = filledImage(destinationWidth, destinationHeight, to, [&](int32_t, int32_t) {
            return background.next() | (to == 32 ? (1 + static_cast<uint32_t>(pick(255))) << 24 : 0);
        });
        auto plain = filledImage(destinationWidth, destinationHeight, to,
                                 [&](int32_t x, int32_t y) { return storedAt(*fast, x, y); });
        services.maskedCopy(source.get(), sx, sy, w, h, fast.get(), dx, dy);
        reference::plainMaskedCopy(source.get(), sx, sy, w, h, plain.get(), dx, dy);
        ASSERT_EQ(firstDifference(*fast, *plain), "")
            << "case " << number << ": " << width << "x" << height << "@" << from << " into " << destinationWidth << "x"
            << destinationHeight << "@" << to << " (" << nameOf(placement) << ")" << (masked ? " masked" : "")
            << (longRuns ? " long runs" : "") << ", from " << sx << ", " << sy << " " << w << "x" << h << " to " << dx
            << ", " << dy;
    }
}

// Runs check() with each kernel this build and processor can run, stopping at
// the first fatal failure; the chosen kernel is restored after.
template <class Check>
void withEachKernel(Check&& check) {
    const RowKernel chosen = rowKernel();
    for (const RowKernel kernel : {RowKernel::portable, RowKernel::sse2, RowKernel::ssse3, RowKernel::avx}) {
        if (!setRowKernel(kernel)) continue;
        SCOPED_TRACE(::testing::Message() << "kernel " << static_cast<int>(kernel));
        check();
        if (::testing::Test::HasFatalFailure()) break;
    }
    setRowKernel(chosen);
}

// The same copies with each kernel this build and processor can run.
TEST_F(MaskedCopyTest, RandomCopiesMatchThePlainTwin) {
    withEachKernel([&] { randomCopiesMatchThePlainTwin(services); });
}

// The kinds of masked source the parts below are cut from.
enum class PartSource { shortRuns, longRuns, smallerMask, smallerMaskWithoutKeepBytes };

// A seeded 70 x 9 source of the kind at depth `from`. The smaller masks, 45 x 6
// and set by hand, leave the columns right of them and the rows below them
// opaque.
std::unique_ptr<OffscreenImage> partSource(RasterServices& services, PartSource kind, int32_t from) {
    std::mt19937 random(static_cast<uint32_t>(from) * 10 + static_cast<uint32_t>(kind));
    const std::function<int32_t(int32_t)> pick = [&](int32_t n) {
        return static_cast<int32_t>(random() % static_cast<uint32_t>(n));
    };
    const bool handMade = kind == PartSource::smallerMask || kind == PartSource::smallerMaskWithoutKeepBytes;
    auto source = randomSource(services, from, 70, 9, from, !handMade, kind == PartSource::longRuns, pick);
    if (handMade) {
        auto* mask = new ImageMask(45, 6);
        std::vector<uint8_t> transparent(45);
        for (int32_t y = 0; y < 6; ++y) {
            for (int32_t x = 0; x < 45; ++x) transparent[static_cast<size_t>(x)] = (x * 7 + y * 3) % 5 < 2 ? 1 : 0;
            mask->setRow(y, transparent.data());
        }
        mask->finish(kind == PartSource::smallerMask ? from / 8 : 0);
        source->mask = mask;
        source->hasMask = true;
    }
    return source;
}

// Parts of images, as a sprite clipped to damage rectangles is copied, against
// the plain twin: left edges on and beside the edges of the first-run index's
// blocks, widths from one column to all but one, the source's last column,
// columns and rows past a smaller mask, and destinations clipping each side;
// for every pair of depths, 32-bit pixels with a fourth byte that is not 0 on
// both sides.
void partsMatchThePlainTwin(RasterServices& services) {
    struct Part {
        int32_t sx, sy, width, height, dx, dy;
    };
    const Part parts[] = {
        {0, 0, 1, 9, 3, 2},      // the first column
        {1, 2, 7, 5, 0, 0},      //
        {5, 0, 11, 9, 10, 1},    // ending at a block's edge
        {15, 1, 2, 8, 4, 4},     // across a block's edge
        {16, 0, 16, 9, 2, 0},    // one block
        {17, 3, 30, 4, 6, 2},    // across the smaller mask's right edge
        {31, 0, 33, 9, 0, 0},    //
        {69, 0, 1, 9, 5, 5},     // the last column
        {40, 2, 30, 7, 1, 3},    // to the source's right edge
        {50, 3, 40, 9, 2, 2},    // past the source's right edge and bottom
        {1, 0, 69, 9, 0, 0},     // all but the first column
        {0, 1, 69, 8, 1, 0},     // all but the last
        {10, 2, 30, 5, -7, 3},   // off the destination's left
        {10, 2, 30, 5, 60, -2},  // off its right and top
        {20, 0, 8, 9, 30, 8},    // off its bottom
        {44, 5, 3, 4, 0, 0},     // the smaller mask's corner
        {0, 6, 70, 3, 0, 0},     // rows below the smaller mask, every column
    };
    const int32_t depths[] = {8, 16, 24, 32};
    for (const PartSource kind : {PartSource::shortRuns, PartSource::longRuns, PartSource::smallerMask,
                                  PartSource::smallerMaskWithoutKeepBytes}) {
        for (const int32_t from : depths) {
            auto source = partSource(services, kind, from);
            for (const int32_t to : depths) {
                for (const Part& p : parts) {
                    PixelPattern background(static_cast<uint32_t>(p.sx * 100 + to), to, 0);
                    auto fast = filledImage(80, 14, to, [&](int32_t x, int32_t y) {
                        return background.next() | (to == 32 ? static_cast<uint32_t>(1 + (x + y) % 255) << 24 : 0);
                    });
                    auto plain = filledImage(80, 14, to, [&](int32_t x, int32_t y) { return storedAt(*fast, x, y); });
                    services.maskedCopy(source.get(), p.sx, p.sy, p.width, p.height, fast.get(), p.dx, p.dy);
                    reference::plainMaskedCopy(source.get(), p.sx, p.sy, p.width, p.height, plain.get(), p.dx, p.dy);
                    ASSERT_EQ(firstDifference(*fast, *plain), "")
                        << "source kind " << static_cast<int>(kind) << ", " << from << " into " << to << ", from "
                        << p.sx << ", " << p.sy << " " << p.width << "x" << p.height << " to " << p.dx << ", " << p.dy;
                }
            }
        }
    }
}

// The same parts with each kernel this build and processor can run.
TEST_F(MaskedCopyTest, PartsOfImagesMatchThePlainTwin) {
    withEachKernel([&] { partsMatchThePlainTwin(services); });
}

// A mask smaller than its image (as a hand-made one may be): the pixels outside
// it count as opaque, as the collision test reads them, for copies of the whole
// image, of parts and clipped ones; a mask without keep bytes copies run by run.
TEST_F(MaskedCopyTest, PixelsOutsideASmallerMaskAreOpaque) {
    struct Case {
        int32_t sx, sy, width, height, dx, dy;
    };
    const Case cases[] = {{0, 0, 40, 12, 2, 3}, {5, 2, 30, 8, 0, 0}, {20, 6, 20, 6, 1, 1}, {0, 0, 40, 12, -7, -2}};
    for (const bool keepBytes : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << (keepBytes ? "with" : "without") << " keep bytes, from " << c.sx
                                              << ", " << c.sy << " " << c.width << "x" << c.height);
            auto source = filledImage(40, 12, 24, PixelPattern(41, 24, 0));
            auto* mask = new ImageMask(25, 8);
            std::vector<uint8_t> transparent(25);
            for (int32_t y = 0; y < 8; ++y) {
                for (int32_t x = 0; x < 25; ++x) transparent[static_cast<size_t>(x)] = (x + y) % 3 == 0 ? 1 : 0;
                mask->setRow(y, transparent.data());
            }
            mask->finish(keepBytes ? 3 : 0);
            source->mask = mask;
            source->hasMask = true;
            auto fast = filledImage(45, 16, 24, PixelPattern(42, 24, 0));
            auto plain = filledImage(45, 16, 24, [&](int32_t x, int32_t y) { return storedAt(*fast, x, y); });
            services.maskedCopy(source.get(), c.sx, c.sy, c.width, c.height, fast.get(), c.dx, c.dy);
            reference::plainMaskedCopy(source.get(), c.sx, c.sy, c.width, c.height, plain.get(), c.dx, c.dy);
            EXPECT_EQ(firstDifference(*fast, *plain), "");
        }
    }
}

}  // namespace
}  // namespace rastertest
