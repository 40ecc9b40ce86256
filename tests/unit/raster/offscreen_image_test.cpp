// OffscreenImage: the colour table, stores and masks made from pictures, blank
// images, failures to make a store or a context, the opaque test and shift.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "raster/colour_table.h"
#include "raster/image_mask.h"
#include "raster/offscreen_image.h"
#include "raster/raster_services.h"
#include "raster_patterns.h"
#include "raster_test_host.h"
#include "reference/gdi_sequence.h"

#ifndef _WIN32
#include "win32sub_control.h"
#endif

namespace rastertest {
namespace {

using ImageOffscreenTest = RasterTest;

// The table as the pixel store was made with it: every index copied through GDI
// into a 24-bit store shows the entry's colour.
TEST_F(ImageOffscreenTest, ColourTableOfAnEightBitStore) {
    // Up to entry 215 the checks fit index 36 * red + 6 * green + blue, each digit 0 to 5 and
    // worth 51 a step: 43 is digits 1, 1, 1 and so 51, 51, 51, and 193 is digits 5, 2, 1 and so
    // 255, 102, 51.
    const auto& table = colourTable();
    EXPECT_EQ((table[0].red | table[0].green | table[0].blue), 0);
    EXPECT_EQ(table[215].red, 255);
    EXPECT_EQ(table[215].green, 255);
    EXPECT_EQ(table[215].blue, 255);
    EXPECT_EQ(table[43].red, 51);
    EXPECT_EQ(table[43].green, 51);
    EXPECT_EQ(table[43].blue, 51);
    EXPECT_EQ(table[36 * 5 + 6 * 2 + 1].red, 255);
    EXPECT_EQ(table[36 * 5 + 6 * 2 + 1].green, 102);
    EXPECT_EQ(table[36 * 5 + 6 * 2 + 1].blue, 51);
    // The entries past 215 are black; the OR is 0 only if all three channels are.
    for (int i = 216; i < 256; ++i) EXPECT_EQ((table[i].red | table[i].green | table[i].blue), 0) << i;

    // Pixel x holds index x, so one copy of this single row sends every index through the table
    // that the store itself carries.
    auto indices = filledImage(256, 1, 8, [](int32_t x, int32_t) { return static_cast<uint32_t>(x); });
    reference::GdiStore colours(256, 1, 24);
    reference::gdiCopyBitmap(indices->pixelStore, 0, 0, 256, 1, colours.bitmap, 0, 0, SRCCOPY);
    for (int i = 0; i < 256; ++i) {
        // A 24-bit pixel reads back with red in the top byte, so entry 193 is expected as
        // 0xFF6633.
        const uint32_t expected = (uint32_t{table[i].red} << 16) | (uint32_t{table[i].green} << 8) | table[i].blue;
        EXPECT_EQ(stored(colours.row(0), i, 3), expected) << "entry " << i;
    }
}

TEST_F(ImageOffscreenTest, BlankImagesAreZeroAtTheirOwnDepth) {
    // A width of 33 leaves rows of 33, 66 and 99 bytes at the first three depths, so the stride
    // has to be padded to 36, 68 and 100; at 32 bits it is 132 without padding.
    for (int16_t depth : {8, 16, 24, 32}) {
        OffscreenImage image(33, 5, depth);
        ASSERT_NE(image.bits, nullptr) << depth;
        EXPECT_EQ(image.depth, depth);
        // A blank 32-bit image reports 24 here, while an image made from a picture at 32 bits
        // reports 32.
        EXPECT_EQ(image.tileDepth, depth == 32 ? 24 : depth);
        EXPECT_EQ(image.stride % 4, 0);
        EXPECT_EQ(image.stride, dibStride(33, depth));
        EXPECT_FALSE(image.hasMask);
        EXPECT_EQ(image.mask, nullptr);
        for (int32_t y = 0; y < 5; ++y)
            for (int32_t x = 0; x < 33; ++x) ASSERT_EQ(storedAt(image, x, y), 0u);
        // Without a mask a pixel counts as opaque whatever its value, even at 0.
        EXPECT_TRUE(image.isOpaque(0, 0));
    }
}

// A 32-bit picture image keeps its colours and drops the ignored fourth byte,
// so that copies from it into 32-bit buffers store what a conversion would.
TEST_F(ImageOffscreenTest, AThirtyTwoBitPictureImageHasItsFourthBytesClear) {
    // The largest colour, at x = 4 and y = 2, is 0x12080C, so the sum never carries into the
    // fourth byte and 0xA5 is all that must disappear.
    HostObject picture = filledPicture(
        5, 3, 32, [](int32_t x, int32_t y) { return 0xA5000000u | static_cast<uint32_t>(x * 0x10203 + y * 0x70000); });
    // No pixel of this pattern is white, so asking for a mask must not change the stored colours
    // either.
    for (bool withMask : {false, true}) {
        OffscreenImage image(picture, 32, withMask);
        EXPECT_EQ(image.depth, 32);
        EXPECT_EQ(image.tileDepth, 32);
        EXPECT_EQ(image.stride, 20);
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t x = 0; x < 5; ++x)
                ASSERT_EQ(storedAt(image, x, y), static_cast<uint32_t>(x * 0x10203 + y * 0x70000)) << x << ", " << y;
    }
}

TEST_F(ImageOffscreenTest, SizesOrDepthsWithoutAStoreStillMakeAnImage) {
    struct Case {
        int16_t width, height, depth;
    };
    // Zero and negative sizes and the depths 4, 0 and -8 give no store, yet width and height stay
    // as they were passed in.
    for (Case c : {Case{0, 5, 24}, Case{5, 0, 24}, Case{-3, 5, 24}, Case{5, -1, 16}, Case{5, 5, 4}, Case{5, 5, 0},
                   Case{5, 5, -8}}) {
        OffscreenImage image(c.width, c.height, c.depth);
        EXPECT_EQ(image.pixelStore, nullptr) << c.width << "x" << c.height << "@" << c.depth;
        EXPECT_EQ(image.width, c.width);
        EXPECT_EQ(image.height, c.height);
    }
    // Depth 12 has no store either. hasMask still records that a mask was asked for while mask
    // stays null, so isOpaque has to go by the pointer and answer true. The picture description is
    // unlocked on this path too.
    OffscreenImage picture(host().newPicture(4, 4, 24), 12, true);
    EXPECT_EQ(picture.pixelStore, nullptr);
    EXPECT_TRUE(picture.hasMask);
    EXPECT_EQ(picture.mask, nullptr);
    EXPECT_TRUE(picture.isOpaque(1, 1));
    EXPECT_EQ(host().calls["unlockPictureDescription"], 1);
}

// Each picture image's store and mask against the three GDI copies that make them,
// and its opaque test against GetPixel on the GDI mask, inside and just outside.
TEST_F(ImageOffscreenTest, StoreAndMaskMatchTheGdiSequence) {
    struct Case {
        int32_t pictureDepth, depth, width, height;
    };
    // The cases pair equal and differing depths, so the colour conversion is covered as well as
    // the plain copy, with widths on, just below and just above multiples of 32.
    const Case cases[] = {{16, 16, 37, 23}, {24, 24, 37, 23}, {32, 32, 37, 23}, {24, 16, 9, 65},
                          {16, 24, 64, 3},  {24, 32, 1, 7},   {32, 16, 33, 2},  {16, 32, 31, 31}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.pictureDepth << " -> " << c.depth << ", " << c.width << "x" << c.height);
        HostObject picture = filledPicture(c.width, c.height, c.pictureDepth, PixelPattern(7, c.pictureDepth));
        OffscreenImage image(picture, static_cast<int16_t>(c.depth), true);
        ASSERT_NE(image.mask, nullptr);

        // The twin takes the same route by plain GDI: the picture is drawn into it first, then the
        // mask is built from the result. It is compared only after the mask is built, when its
        // white pixels are 0 like those of the image.
        reference::GdiStore twin(c.width, c.height, c.depth);
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ previous = SelectObject(dc, twin.bitmap);
        reference::gdiDrawBitmap(host().picture(picture)->store.bitmap, c.width, c.height, dc, 0, 0);
        // A bitmap can be selected into only one device context at a time, so the twin is released
        // here before gdiBuildMask uses it.
        SelectObject(dc, previous);
        DeleteDC(dc);
        HBITMAP mask = reference::gdiBuildMask(twin.bitmap, c.width, c.height);

        EXPECT_EQ(firstDifference(image, twin), "");
        int transparent = 0;
        // Both loops start at -1 and end at the size itself, which adds a ring one pixel wide
        // outside the image.
        for (int32_t y = -1; y <= c.height; ++y) {
            for (int32_t x = -1; x <= c.width; ++x) {
                const bool opaque = image.isOpaque(static_cast<int16_t>(x), static_cast<int16_t>(y));
                ASSERT_EQ(opaque, reference::gdiIsOpaque(mask, x, y)) << "at " << x << ", " << y;
                transparent += opaque ? 0 : 1;
            }
        }
        // If no pixel were transparent, an isOpaque that always answers true would pass the loop
        // above.
        EXPECT_GT(transparent, 0);
        DeleteObject(mask);
    }
}

// At 8 bits white (215) becomes transparent and 0; every other index keeps its
// value, also those with bit 3 or 5 set that an AND with 215 would change.
TEST_F(ImageOffscreenTest, EightBitPictureKeepsItsOpaqueIndices) {
    // 215 is 0xD7, with bits 3 and 5 clear: an AND with it would turn 8, 32 and 40 into 0 and 43
    // into 3. Indices 216 and 255 are outside the colour cube and count as opaque like the rest.
    const uint32_t indices[] = {0, 8, 32, 40, 43, 214, 215, 216, 255, 1};
    HostObject picture = filledPicture(10, 1, 8, [&](int32_t x, int32_t) { return indices[x]; });
    OffscreenImage image(picture, 8, true);
    ASSERT_NE(image.mask, nullptr);
    for (int32_t x = 0; x < 10; ++x) {
        const bool white = indices[x] == 215;
        EXPECT_EQ(storedAt(image, x, 0), white ? 0u : indices[x]) << "index " << indices[x];
        EXPECT_EQ(image.isOpaque(static_cast<int16_t>(x), 0), !white) << "index " << indices[x];
    }
}

// The two extremes of a mask row: no run at all when everything is white, and one run over the
// full width when nothing is.
TEST_F(ImageOffscreenTest, AllWhiteAndNoWhitePictures) {
    for (int32_t depth : {8, 16, 24, 32}) {
        SCOPED_TRACE(depth);
        OffscreenImage white(filledPicture(65, 3, depth, [&](int32_t, int32_t) { return whiteOf(depth); }),
                             static_cast<int16_t>(depth), true);
        PixelPattern colours(3, depth, 0);
        HostObject colourful = filledPicture(65, 3, depth, colours);
        OffscreenImage opaque(colourful, static_cast<int16_t>(depth), true);
        // With no white to clear, the image must equal the picture's own store pixel for pixel.
        const reference::GdiStore& original = host().picture(colourful)->store;
        EXPECT_EQ(firstDifference(opaque, original), "");
        for (int32_t y = 0; y < 3; ++y) {
            EXPECT_EQ(white.mask->runsBegin(y), white.mask->runsEnd(y));
            // Runs are half-open, so a fully opaque row of 65 pixels is the single run from 0 to
            // 65.
            ASSERT_EQ(opaque.mask->runsEnd(y) - opaque.mask->runsBegin(y), 1);
            EXPECT_EQ(opaque.mask->runsBegin(y)->begin, 0);
            EXPECT_EQ(opaque.mask->runsBegin(y)->end, 65);
            for (int32_t x = 0; x < 65; ++x) {
                ASSERT_EQ(storedAt(white, x, y), 0u);
                ASSERT_FALSE(white.isOpaque(static_cast<int16_t>(x), static_cast<int16_t>(y)));
                ASSERT_TRUE(opaque.isOpaque(static_cast<int16_t>(x), static_cast<int16_t>(y)));
            }
        }
    }
}

// At 16 bits what counts is the stored value 0x7FFF, bit 15 ignored: near-white
// picture colours that are stored as 0x7FFF are transparent too.
TEST_F(ImageOffscreenTest, SixteenBitWhiteIsTheStoredValue) {
    // Each channel keeps its top five bits: 0xF8 and above become 31, while 0xF7 becomes 30. So
    // 0xFAFBFC is stored as 0x7FFF and is transparent, but 0xF7FFFF is stored as 0x7BFF and stays
    // opaque.
    const uint32_t colours[] = {0xFFFFFF, 0xF8F8F8, 0xFAFBFC, 0xF7FFFF, 0xFFF7FF, 0xFFFFF7, 0x000000};
    const bool transparent[] = {true, true, true, false, false, false, false};
    HostObject picture = filledPicture(7, 1, 24, [&](int32_t x, int32_t) { return colours[x]; });
    OffscreenImage image(picture, 16, true);
    for (int32_t x = 0; x < 7; ++x)
        EXPECT_EQ(image.isOpaque(static_cast<int16_t>(x), 0), !transparent[x]) << std::hex << colours[x];

    // A 16-bit picture brings its stored values along directly: 0xFFFF is white once bit 15 is
    // ignored, and 0xFFFE is not white and keeps its bit 15 in the store.
    const uint32_t stored16[] = {0x7FFF, 0xFFFF, 0x7FFE, 0xFFFE, 0x3FFF};
    OffscreenImage direct(filledPicture(5, 1, 16, [&](int32_t x, int32_t) { return stored16[x]; }), 16, true);
    EXPECT_FALSE(direct.isOpaque(0, 0));
    EXPECT_FALSE(direct.isOpaque(1, 0));
    EXPECT_TRUE(direct.isOpaque(2, 0));
    EXPECT_EQ(storedAt(direct, 2, 0), 0x7FFEu);
    EXPECT_EQ(storedAt(direct, 3, 0), 0xFFFEu);
    EXPECT_TRUE(direct.isOpaque(4, 0));
}

// The fourth byte of a 32-bit pixel does not decide whiteness.
TEST_F(ImageOffscreenTest, ThirtyTwoBitWhiteIgnoresTheFourthByte) {
    // The first three differ only in the fourth byte and are all white; the last has 0xFE in its
    // lowest byte and is not.
    const uint32_t values[] = {0x00FFFFFF, 0xFFFFFFFF, 0x80FFFFFF, 0xFFFFFFFE};
    OffscreenImage image(filledPicture(4, 1, 32, [&](int32_t x, int32_t) { return values[x]; }), 32, true);
    EXPECT_FALSE(image.isOpaque(0, 0));
    EXPECT_FALSE(image.isOpaque(1, 0));
    EXPECT_FALSE(image.isOpaque(2, 0));
    EXPECT_TRUE(image.isOpaque(3, 0));
    // A white pixel is cleared as a whole, its fourth byte included.
    EXPECT_EQ(storedAt(image, 1, 0), 0u);
}

TEST_F(ImageOffscreenTest, PictureIsDrawnOnceAndItsDescriptionUnlocked) {
    OffscreenImage image(filledPicture(3, 2, 24, [](int32_t, int32_t) { return 0x123456u; }), 24, false);
    EXPECT_EQ(host().calls["lockPictureDescription"], 1);
    EXPECT_EQ(host().calls["drawPicturePrimitive"], 1);
    EXPECT_EQ(host().calls["unlockPictureDescription"], 1);
    EXPECT_FALSE(image.hasMask);
    EXPECT_EQ(image.mask, nullptr);
    EXPECT_EQ(storedAt(image, 2, 1), 0x123456u);
    EXPECT_TRUE(image.isOpaque(2, 1));
}

#ifndef _WIN32
TEST_F(ImageOffscreenTest, FailedContextOrStoreIsReportedAndSurvived) {
    // The picture is all white, so had it been drawn the pixels would be transparent; an opaque
    // answer shows that the draw did not happen.
    HostObject picture = filledPicture(4, 4, 24, [](int32_t, int32_t) { return 0xFFFFFFu; });
    Win32SubClearDebugText();
    // Only the next context fails. The store is made separately, so bits is still there, and the
    // description is unlocked even though the draw was skipped.
    Win32SubFailNextDCs(1);
    OffscreenImage undrawn(picture, 24, true);
    EXPECT_STREQ(Win32SubDebugText(), "destDC is nil");
    ASSERT_NE(undrawn.bits, nullptr);
    EXPECT_TRUE(undrawn.isOpaque(0, 0));  // nothing was drawn: black, so opaque
    EXPECT_EQ(host().calls["unlockPictureDescription"], 1);

    // The text is cleared so that what is read below can only come from the second image.
    Win32SubClearDebugText();
    Win32SubFailNextDIBs(1);
    OffscreenImage storeless(picture, 24, true);
    EXPECT_EQ(storeless.pixelStore, nullptr);
    EXPECT_EQ(storeless.width, 4);
    EXPECT_STREQ(Win32SubDebugText(), "");
    // Both calls must cope with an image that has neither pixels nor a mask.
    storeless.shift(1, 1);
    EXPECT_TRUE(storeless.isOpaque(0, 0));
}

// Every context made for a copy is deleted, and an image deletes its store.
TEST_F(ImageOffscreenTest, LeavesNoGdiObjectBehind) {
    HostObject picture = filledPicture(70, 66, 24, PixelPattern(2, 24));
    RasterServices services;
    // Counted once the picture and the services exist, so whatever they hold is in both readings.
    const int before = Win32SubLiveObjects();
    {
        // The caller owns the images the services return; both are destroyed at the end of the
        // block, before the second count.
        std::unique_ptr<OffscreenImage> sprite(services.imageFromPicture(picture, 24, true));
        std::unique_ptr<OffscreenImage> buffer(services.blankImage(100, 80, 16));
        // The masked copy hangs over the left and bottom edges of the buffer, and the tiled one
        // covers more than the sprite's 70 by 66, so clipped and repeated copies are counted too.
        services.maskedCopy(sprite.get(), 0, 0, 70, 66, buffer.get(), -3, 20);
        services.tiledCopy(sprite.get(), -5, 7, 100, 80, buffer.get(), 0, 0);
        buffer->shift(3, -4);
        EXPECT_TRUE(sprite->isOpaque(-1, 0));
        const WindowTarget target = WindowTarget::capture(host().control);
        services.copyToWindow(buffer.get(), 0, 0, 100, 80, &target, 0, 0);
    }
    EXPECT_EQ(Win32SubLiveObjects(), before);
}
#endif

// shift against the rule: (x, y) goes to (x + dx, y + dy) where that lies inside,
// and every pixel not written keeps its value.
TEST_F(ImageOffscreenTest, ShiftMovesPixelsAndKeepsTheUncoveredStrip) {
    struct Case {
        int16_t dx, dy;
    };
    // Shifts of 99 and 59 still move one column or row, 100 and 60 move nothing, and -32768 is the
    // value whose negation does not fit in 16 bits.
    const Case cases[] = {{0, 0},   {5, 0},   {-5, -3},  {0, 7},  {0, -7},  {3, -2},     {-4, 6},   {99, 59},
                          {-99, 0}, {100, 0}, {-100, 0}, {0, 60}, {0, -61}, {-32768, 0}, {1, 32767}};
    for (int32_t depth : {8, 16, 24, 32}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << "depth " << depth << " shift " << c.dx << ", " << c.dy);
            PixelPattern pattern(11, depth, 0);
            auto image = filledImage(100, 60, depth, pattern);
            // A copy of the pixels taken ahead of the shift, since shift works in place and
            // overwrites its own source.
            auto before = filledImage(100, 60, depth, [&](int32_t x, int32_t y) { return storedAt(*image, x, y); });
            image->shift(c.dx, c.dy);
            // std::abs works on int here, so -32768 gives 32768 and counts as out of range.
            const bool moves = std::abs(c.dx) < 100 && std::abs(c.dy) < 60;
            for (int32_t y = 0; y < 60; ++y) {
                for (int32_t x = 0; x < 100; ++x) {
                    // The rule read backwards, from target to source: with dx = 5, column 5 comes
                    // from column 0, while columns 0 to 4 have no source and keep their values.
                    const int32_t fx = x - c.dx, fy = y - c.dy;
                    const bool written = moves && fx >= 0 && fx < 100 && fy >= 0 && fy < 60;
                    const uint32_t expected = written ? storedAt(*before, fx, fy) : storedAt(*before, x, y);
                    ASSERT_EQ(storedAt(*image, x, y), expected) << "at " << x << ", " << y;
                }
            }
        }
    }
}

TEST_F(ImageOffscreenTest, ShiftLeavesTheMaskWhereItWas) {
    // Pixels 0 to 3 are white, so they are transparent and stored as 0; pixels 4 to 7 are opaque.
    OffscreenImage image(filledPicture(8, 1, 24, [](int32_t x, int32_t) { return x < 4 ? 0xFFFFFFu : 0x10u; }), 24,
                         true);
    image.shift(-4, 0);
    EXPECT_FALSE(image.isOpaque(0, 0));
    EXPECT_TRUE(image.isOpaque(4, 0));
    // Pixel 0 now holds the colour from pixel 4 although the mask still calls it transparent:
    // after a shift the mask no longer describes the pixels.
    EXPECT_EQ(storedAt(image, 0, 0), 0x10u);
}

}  // namespace
}  // namespace rastertest
