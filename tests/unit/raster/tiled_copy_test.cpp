// tiledCopy: the source repeated from any start, modulo taken on 16-bit values
// with the dividend's sign, clipped to the destination; empty sizes copy nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>

#include "raster/offscreen_image.h"
#include "raster_patterns.h"
#include "raster_test_host.h"
#include "reference/plain_masked_copy.h"

namespace rastertest {
namespace {

using TiledCopyTest = RasterTest;

// Source pixels name their own position: red = column, green = row.
uint32_t sourcePixel(int32_t x, int32_t y) {
    return (static_cast<uint32_t>(x) << 16) | (static_cast<uint32_t>(y) << 8) | 0x01u;
}

constexpr uint32_t kUntouched = 0x000002u;

int32_t wrap(int32_t v, int32_t n) {
    const int32_t r = static_cast<int16_t>(v) % n;
    return r < 0 ? r + n : r;
}

// The start (-1, 0) case: column 0 gets source column 63, then 0..63, then 0..62.
TEST_F(TiledCopyTest, StartOneLeftOfTheSource) {
    auto source = filledImage(64, 64, 24, sourcePixel);
    auto destination = filledImage(128, 64, 24, [](int32_t, int32_t) { return kUntouched; });
    services.tiledCopy(source.get(), -1, 0, 128, 64, destination.get(), 0, 0);
    for (int32_t y = 0; y < 64; ++y) {
        ASSERT_EQ(storedAt(*destination, 0, y), sourcePixel(63, y));
        for (int32_t x = 1; x <= 64; ++x) ASSERT_EQ(storedAt(*destination, x, y), sourcePixel(x - 1, y));
        for (int32_t x = 65; x < 128; ++x) ASSERT_EQ(storedAt(*destination, x, y), sourcePixel(x - 65, y));
    }
}

// A table of starts, sizes and positions over a 64 x 48 source (not square, so
// that x and y cannot be swapped unnoticed) into a 150 x 100 destination.
TEST_F(TiledCopyTest, FillsFromTheStartModuloTheSource) {
    struct Case {
        int32_t startX, startY, width, height, dx, dy;
    };
    const Case cases[] = {
        {0, 0, 150, 100, 0, 0},        {64, 48, 150, 100, 0, 0},
        {-64, 0, 150, 100, 0, 0},      {-1, -1, 150, 100, 0, 0},
        {65, -49, 100, 60, 7, 9},      {-129, 97, 30, 30, 100, 50},
        {5, 7, 10, 10, 3, 4},          {0, 0, 150, 100, -20, -30},
        {10, 20, 200, 200, 100, 60},   {65536 + 5, -65536, 64, 48, 0, 0},
        {32767, -32768, 70, 50, 1, 1}, {0, 0, 1, 1, 149, 99},
        {0, 0, 40, 40, 150, 0},        {0, 0, 0, 40, 0, 0},
        {0, 0, 40, 0, 0, 0},           {0, 0, -5, 40, 0, 0},
        {0, 0, 40, -5, 0, 0},
    };
    auto source = filledImage(64, 48, 24, sourcePixel);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "start " << c.startX << ", " << c.startY << " " << c.width << "x"
                                          << c.height << " at " << c.dx << ", " << c.dy);
        auto destination = filledImage(150, 100, 24, [](int32_t, int32_t) { return kUntouched; });
        services.tiledCopy(source.get(), c.startX, c.startY, c.width, c.height, destination.get(), c.dx, c.dy);
        for (int32_t y = 0; y < 100; ++y) {
            for (int32_t x = 0; x < 150; ++x) {
                const bool inside =
                    x >= c.dx && y >= c.dy && x < int64_t{c.dx} + c.width && y < int64_t{c.dy} + c.height;
                const uint32_t expected =
                    inside ? sourcePixel((wrap(c.startX, 64) + x - c.dx) % 64, (wrap(c.startY, 48) + y - c.dy) % 48)
                           : kUntouched;
                ASSERT_EQ(storedAt(*destination, x, y), expected) << "at " << x << ", " << y;
            }
        }
    }
}

// Sources of every small size, between depths, from random starts into random
// rectangles: the same pixels as copying each one on its own from its place in
// the source, and nothing outside the rectangle touched.
TEST_F(TiledCopyTest, SmallSourcesBetweenDepthsEqualOnePixelCopies) {
    std::mt19937 random(7);
    const auto pick = [&](int32_t low, int32_t high) {
        return low + static_cast<int32_t>(random() % static_cast<uint32_t>(high - low + 1));
    };
    const int32_t depths[] = {8, 16, 24, 32};
    for (int round = 0; round < 60; ++round) {
        const int32_t w = pick(1, 9), h = pick(1, 9);
        const int32_t from = depths[pick(0, 3)], to = depths[pick(0, 3)];
        auto source =
            filledImage(w, h, from, [&](int32_t, int32_t) { return static_cast<uint32_t>(random()) & 0xFFFFFF; });
        const int32_t startX = pick(-40, 40), startY = pick(-40, 40);
        const int32_t width = pick(1, 120), height = pick(1, 90), dx = pick(-20, 60), dy = pick(-20, 50);
        SCOPED_TRACE(::testing::Message() << "round " << round << ": " << w << "x" << h << " " << from << " to " << to);
        auto fast = filledImage(100, 70, to, [](int32_t, int32_t) { return kUntouched; });
        auto plain = filledImage(100, 70, to, [](int32_t, int32_t) { return kUntouched; });
        services.tiledCopy(source.get(), startX, startY, width, height, fast.get(), dx, dy);
        for (int32_t y = std::max(dy, 0); y < std::min(dy + height, 70); ++y)
            for (int32_t x = std::max(dx, 0); x < std::min(dx + width, 100); ++x)
                services.maskedCopy(source.get(), wrap(startX + x - dx, w), wrap(startY + y - dy, h), 1, 1, plain.get(),
                                    x, y);
        ASSERT_EQ(firstDifference(*fast, *plain), "");
    }
}

// A masked destination gets every pixel of the rectangle from the source: its
// own mask keeps nothing (the copies within it that double an opaque source
// would keep its transparent pixels).
TEST_F(TiledCopyTest, AMaskedDestinationGetsEveryPixel) {
    auto source = filledImage(3, 2, 24, sourcePixel);
    HostObject picture = filledPicture(40, 12, 24, PixelPattern(9, 24, 2));
    std::unique_ptr<OffscreenImage> destination(services.imageFromPicture(picture, 24, true));
    services.tiledCopy(source.get(), 1, 1, 37, 11, destination.get(), 2, 1);
    for (int32_t y = 1; y < 12; ++y)
        for (int32_t x = 2; x < 39; ++x)
            ASSERT_EQ(storedAt(*destination, x, y), sourcePixel((x - 2 + 1) % 3, (y - 1 + 1) % 2)) << x << ", " << y;
}

// An image laid into itself, two pieces in each of two bands: the pieces one
// after the other, each read whole before it is written, as the plain masked
// copy lays them.
TEST_F(TiledCopyTest, AnImageLaidIntoItselfPieceByPiece) {
    const auto pattern = [](int32_t x, int32_t y) { return sourcePixel(x, y); };
    auto image = filledImage(50, 30, 24, pattern);
    auto plain = filledImage(50, 30, 24, pattern);
    services.tiledCopy(image.get(), 17, 13, 40, 25, image.get(), 5, 2);
    int32_t sy = 13;
    for (int32_t y = 2; y < 27; sy = 0) {
        const int32_t band = std::min(30 - sy, 27 - y);
        int32_t sx = 17;
        for (int32_t x = 5; x < 45; sx = 0) {
            const int32_t piece = std::min(50 - sx, 45 - x);
            reference::plainMaskedCopy(plain.get(), sx, sy, piece, band, plain.get(), x, y);
            x += piece;
        }
        y += band;
    }
    EXPECT_EQ(firstDifference(*image, *plain), "");
}

// A masked source is laid transparently; an empty or storeless source, or none,
// does nothing.
TEST_F(TiledCopyTest, MaskedAndEmptySources) {
    HostObject picture = filledPicture(2, 1, 24, [](int32_t x, int32_t) { return x == 0 ? 0xFFFFFFu : 0x30u; });
    std::unique_ptr<OffscreenImage> masked(services.imageFromPicture(picture, 24, true));
    auto destination = filledImage(5, 1, 24, [](int32_t, int32_t) { return kUntouched; });
    services.tiledCopy(masked.get(), 0, 0, 5, 1, destination.get(), 0, 0);
    const uint32_t expected[] = {kUntouched, 0x30u, kUntouched, 0x30u, kUntouched};
    for (int32_t x = 0; x < 5; ++x) EXPECT_EQ(storedAt(*destination, x, 0), expected[x]) << x;

    OffscreenImage empty(int16_t{0}, int16_t{8}, int16_t{24});
    OffscreenImage flat(int16_t{8}, int16_t{0}, int16_t{24});
    OffscreenImage oddDepth(int16_t{4}, int16_t{4}, int16_t{12});
    services.tiledCopy(&empty, 0, 0, 5, 1, destination.get(), 0, 0);
    services.tiledCopy(&flat, 0, 0, 5, 1, destination.get(), 0, 0);
    services.tiledCopy(&oddDepth, 0, 0, 5, 1, destination.get(), 0, 0);
    services.tiledCopy(nullptr, 0, 0, 5, 1, destination.get(), 0, 0);
    services.tiledCopy(masked.get(), 0, 0, 5, 1, nullptr, 0, 0);
    services.tiledCopy(masked.get(), 0, 0, 5, 1, &empty, 0, 0);
    for (int32_t x = 0; x < 5; ++x) EXPECT_EQ(storedAt(*destination, x, 0), expected[x]) << x;
}

}  // namespace
}  // namespace rastertest
