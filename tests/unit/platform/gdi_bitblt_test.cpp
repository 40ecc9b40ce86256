// BitBlt: raster operations, conversions between formats, clipping, overlapping
// copies within one bitmap, and contexts without a bitmap. Expected values are
// those real GDI gives.
#include <gtest/gtest.h>

#include <vector>

#include "gdi_test_image.h"

namespace {

// Seeded bytes for every pixel row of an image.
void fillSeeded(TestImage& image, uint32_t seed) {
    for (int y = 0; y < image.height; ++y)
        for (int i = 0; i < image.stride; ++i) {
            seed = seed * 1664525u + 1013904223u;
            image.row(y)[i] = static_cast<uint8_t>(seed >> 24);
        }
}

// Every pixel of an image, as GetPixel reports it.
std::vector<COLORREF> pixels(const TestImage& image) {
    std::vector<COLORREF> all;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) all.push_back(GetPixel(image.dc, x, y));
    return all;
}

TEST(BitBlt, RasterOperationsActOnStoredBits) {
    struct Case {
        const char* name;
        DWORD rop;
        uint32_t expected;  // for destination 0xF0F0F0F0 and source 0xCCCCCCCC
    };
    const Case cases[] = {
        {"SRCCOPY", SRCCOPY, 0xCCCCCCCCu},
        {"NOTSRCCOPY", NOTSRCCOPY, 0x33333333u},
        {"SRCAND", SRCAND, 0xC0C0C0C0u},
        {"SRCPAINT", SRCPAINT, 0xFCFCFCFCu},
        {"SRCINVERT", SRCINVERT, 0x3C3C3C3Cu},
        {"BLACKNESS", BLACKNESS, 0u},
        {"WHITENESS", WHITENESS, 0xFFFFFFFFu},
        {"DSTINVERT", 0x00550009u, 0x0F0F0F0Fu},
        {"MERGEPAINT", 0x00BB0226u, 0xF3F3F3F3u},
        // The default brush is white, stored as 0x00FFFFFF.
        {"PATCOPY", 0x00F00021u, 0x00FFFFFFu},
        {"PATINVERT", 0x005A0049u, 0xF00F0F0Fu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestImage source(3, 1, 32), dest(3, 1, 32);
        for (int x = 0; x < 3; ++x) {
            source.at32(x, 0) = 0xCCCCCCCCu;
            dest.at32(x, 0) = 0xF0F0F0F0u;
        }
        EXPECT_TRUE(BitBlt(dest.dc, 1, 0, 1, 1, source.dc, 0, 0, c.rop));
        EXPECT_EQ(dest.at32(1, 0), c.expected);
        EXPECT_EQ(dest.at32(0, 0), 0xF0F0F0F0u);
        EXPECT_EQ(dest.at32(2, 0), 0xF0F0F0F0u);
    }
}

TEST(BitBlt, ColourToMonochromeMarksTheSourceBackgroundColour) {
    struct Case {
        int bpp;
        uint32_t background;  // the stored value that becomes 1
        uint32_t other;       // a near miss that becomes 0
        COLORREF bk;
    };
    const Case cases[] = {
        {32, 0x00FFFFFFu, 0xFFFFFFFFu, 0xFFFFFFu},  // the fourth byte counts
        {24, 0x123456u, 0x123457u, RGB(0x12, 0x34, 0x56)},
        {16, 0x7FFFu, 0xFFFFu, 0xFFFFFFu},              // and so does bit 15
        {16, 0x08CAu, 0x08CBu, RGB(0x12, 0x34, 0x56)},  // 0x123456 stored as 5-5-5
        {8, 215u, 214u, 0xFFFFFFu},
        {8, 0u, 43u, RGB(25, 25, 25)},  // the nearest entry to the background
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bpp << " bits, bk " << std::hex << c.bk);
        TestImage source(2, 1, c.bpp), mask(2, 1, 0);
        std::memcpy(source.row(0), &c.background, c.bpp / 8);
        std::memcpy(source.row(0) + c.bpp / 8, &c.other, c.bpp / 8);
        SetBkColor(source.dc, c.bk);
        SetBkColor(mask.dc, RGB(1, 2, 3));  // the destination's colours play no part
        BitBlt(mask.dc, 0, 0, 2, 1, source.dc, 0, 0, SRCCOPY);
        EXPECT_EQ(GetPixel(mask.dc, 0, 0), 0xFFFFFFu);
        EXPECT_EQ(GetPixel(mask.dc, 1, 0), 0u);
    }
}

TEST(BitBlt, MonochromeToColourTakesTheDestinationColours) {
    const uint8_t bits[] = {0x80, 0x00};  // white, black
    HBITMAP mono = CreateBitmap(2, 1, 1, 1, bits);
    HDC monoDC = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(monoDC, mono);
    SetBkColor(monoDC, RGB(9, 9, 9));  // the source's colours play no part
    struct Case {
        int bpp;
        COLORREF bk, text;
        uint32_t one, zero;  // stored values expected
    };
    const Case cases[] = {
        {32, 0xFFFFFFu, 0u, 0x00FFFFFFu, 0u},
        {32, RGB(255, 0, 0), RGB(0, 0, 255), 0x00FF0000u, 0x000000FFu},
        {24, RGB(1, 2, 3), RGB(4, 5, 6), 0x010203u, 0x040506u},
        {16, RGB(0x12, 0x34, 0x56), 0xFFFFFFu, 0x08CAu, 0x7FFFu},
        {8, 0xFFFFFFu, 0u, 215u, 0u},
        {8, RGB(25, 25, 25), RGB(230, 230, 230), 0u, 215u},  // nearest entries, unreduced
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bpp << " bits, bk " << std::hex << c.bk);
        TestImage dest(2, 1, c.bpp);
        SetBkColor(dest.dc, c.bk);
        SetTextColor(dest.dc, c.text);
        BitBlt(dest.dc, 0, 0, 2, 1, monoDC, 0, 0, SRCCOPY);
        uint32_t one = 0, zero = 0;
        std::memcpy(&one, dest.row(0), c.bpp / 8);
        std::memcpy(&zero, dest.row(0) + c.bpp / 8, c.bpp / 8);
        EXPECT_EQ(one, c.one);
        EXPECT_EQ(zero, c.zero);
    }
    SelectObject(monoDC, old);
    DeleteDC(monoDC);
    DeleteObject(mono);
}

TEST(BitBlt, ColourCopiesConvertThroughRgb) {
    struct Case {
        int sourceBpp, destBpp;
        uint32_t source, expected;
    };
    const Case cases[] = {
        {32, 16, 0x12345678u, 0x194Fu},  // channels cut to 5 bits
        {16, 32, 0x1234u, 0x00218CA5u},  // 5 bits widened by repeating the high ones
        {16, 24, 0xFFFFu, 0xFFFFFFu},    // bit 15 ignored
        {32, 24, 0xFF123456u, 0x123456u},
        {24, 32, 0xABCDEFu, 0x00ABCDEFu},
        // 8-bit destinations: each channel reduced to (c & 0xF8) | 4, then the nearest entry.
        {32, 8, 0x00191919u, 43u},  // 25 reads as 28, nearer 51 than 0
        {32, 8, 0x00030303u, 0u},
        {32, 8, 0x00E6E6E6u, 172u},  // 230 reads as 228, nearer 204 than 255
        {32, 8, 0x00FF0080u, 183u},
        {16, 8, 0x8C63u, 43u},
        {8, 32, 79u, 0x00663333u},
        {8, 16, 172u, 0x6739u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sourceBpp << " -> " << c.destBpp << " of " << std::hex << c.source);
        TestImage source(1, 1, c.sourceBpp), dest(1, 1, c.destBpp);
        std::memcpy(source.row(0), &c.source, c.sourceBpp / 8);
        SetBkColor(dest.dc, RGB(7, 7, 7));  // no part in colour-to-colour copies
        BitBlt(dest.dc, 0, 0, 1, 1, source.dc, 0, 0, SRCCOPY);
        uint32_t got = 0;
        std::memcpy(&got, dest.row(0), c.destBpp / 8);
        EXPECT_EQ(got, c.expected);
    }
}

TEST(BitBlt, EightBitCopiesOfOneTableKeepTheirIndices) {
    TestImage source(3, 1, 8), dest(3, 1, 8);
    source.row(0)[0] = 250;  // black, like entry 0, yet kept
    source.row(0)[1] = 5;
    source.row(0)[2] = 216;
    BitBlt(dest.dc, 0, 0, 3, 1, source.dc, 0, 0, NOTSRCCOPY);
    EXPECT_EQ(dest.row(0)[0], 5);
    EXPECT_EQ(dest.row(0)[1], 250);
    EXPECT_EQ(dest.row(0)[2], 39);
}

TEST(BitBlt, SetPixelTakesTheExactNearestColour) {
    struct Case {
        int bpp;
        COLORREF colour, shown;
    };
    const Case cases[] = {
        {8, RGB(25, 25, 25), 0u},  // no reduction here
        {8, RGB(0x12, 0x34, 0x56), RGB(0, 51, 102)},
        {16, RGB(0x12, 0x34, 0x56), RGB(0x10, 0x31, 0x52)},
        {32, RGB(0x12, 0x34, 0x56), RGB(0x12, 0x34, 0x56)},
        {0, RGB(0x80, 0x80, 0x80), 0xFFFFFFu},
        {0, RGB(0x7F, 0x7F, 0x7F), 0u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bpp << " bits, " << std::hex << c.colour);
        TestImage image(2, 1, c.bpp);
        EXPECT_EQ(SetPixel(image.dc, 1, 0, c.colour), c.shown);
        EXPECT_EQ(GetPixel(image.dc, 1, 0), c.shown);
        // Outside the bitmap nothing is set, yet the answer is the same.
        EXPECT_EQ(SetPixel(image.dc, 2, 0, c.colour), c.shown);
        EXPECT_EQ(GetPixel(image.dc, 0, 0), 0u);
    }
}

TEST(BitBlt, ClipsToBothBitmaps) {
    struct Case {
        int x, y, w, h, sx, sy;
        int firstX, firstY, lastX, lastY;  // destination pixels written, inclusive; -1 for none
        int fromX, fromY;                  // source pixel landing on (firstX, firstY)
    };
    const Case cases[] = {
        {-2, -1, 4, 3, 0, 0, 0, 0, 1, 1, 2, 1},    // negative destination
        {1, 1, 4, 4, -1, -2, 2, 3, 4, 4, 0, 0},    // negative source
        {4, 3, 9, 9, 0, 0, 4, 3, 5, 4, 0, 0},      // past the destination's edges
        {0, 0, 9, 9, 2, 1, 0, 0, 1, 1, 2, 1},      // past the source's edges (4 x 3)
        {6, 0, 2, 2, 0, 0, -1, -1, -1, -1, 0, 0},  // wholly outside
        {0, 0, 2, 2, 4, 0, -1, -1, -1, -1, 0, 0},  // source wholly outside
        {0, 0, 0, 2, 0, 0, -1, -1, -1, -1, 0, 0},  // empty
#ifndef _WIN32
        // Real GDI mirrors a copy of negative size; the stand-in draws nothing.
        {0, 0, 2, -2, 0, 0, -1, -1, -1, -1, 0, 0},
        {2, 0, -2, 2, 0, 0, -1, -1, -1, -1, 0, 0},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.w << "x" << c.h << " from " << c.sx << ","
                                        << c.sy);
        TestImage source(4, 3, 32), dest(6, 5, 32);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x) source.at32(x, y) = 0x00010000u * (x + 1) + 0x100u * (y + 1);
        EXPECT_TRUE(BitBlt(dest.dc, c.x, c.y, c.w, c.h, source.dc, c.sx, c.sy, SRCCOPY));
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 6; ++x) {
                bool inside = c.firstX >= 0 && x >= c.firstX && x <= c.lastX && y >= c.firstY && y <= c.lastY;
                uint32_t expected = inside ? source.at32(c.fromX + x - c.firstX, c.fromY + y - c.firstY) : 0u;
                ASSERT_EQ(dest.at32(x, y), expected) << "at " << x << "," << y;
            }
    }
}

TEST(BitBlt, OverlappingCopiesReadTheWholeSourceFirst) {
    const int moves[][2] = {{3, 0}, {-3, 0}, {0, 2}, {0, -2}, {2, 1}, {-2, -1}, {-5, 3}, {9, -1}, {8, 1}};
    for (int bpp : {1, 8, 16, 24, 32})
        for (bool bottomUp : {false, true})
            for (const auto& m : moves)
                for (DWORD rop : {SRCCOPY, SRCINVERT}) {
#ifdef _WIN32
                    // Wine's 1-bit copies within one bitmap go wrong for such moves.
                    if (bpp == 1 && m[0] > 0 && m[0] % 8 != 0) continue;
#endif
                    SCOPED_TRACE(testing::Message() << bpp << " bits, move " << m[0] << "," << m[1] << ", rop "
                                                    << std::hex << rop << (bottomUp ? ", bottom-up" : ""));
                    TestImage image(21, 9, bpp, bottomUp), copy(21, 9, bpp, bottomUp), expected(21, 9, bpp, bottomUp);
                    fillSeeded(image, 99);
                    std::memcpy(copy.bits, image.bits, image.size());
                    std::memcpy(expected.bits, image.bits, image.size());
                    int x = m[0] > 0 ? 1 : 1 - m[0], y = m[1] > 0 ? 1 : 1 - m[1];
                    BitBlt(image.dc, x + m[0], y + m[1], 11, 5, image.dc, x, y, rop);
                    BitBlt(expected.dc, x + m[0], y + m[1], 11, 5, copy.dc, x, y, rop);
                    EXPECT_EQ(pixels(image), pixels(expected));
                }
}

TEST(BitBlt, ContextsWithoutABitmapDrawNothing) {
    TestImage dest(3, 1, 32);
    for (int x = 0; x < 3; ++x) dest.at32(x, 0) = 0x00123456u;
    HDC bare = CreateCompatibleDC(nullptr);
    // Into the default bitmap: nothing to see afterwards.
    EXPECT_TRUE(BitBlt(bare, 0, 0, 3, 1, dest.dc, 0, 0, SRCCOPY));
    EXPECT_EQ(GetPixel(bare, 0, 0), 0u);
    // Out of it: its one pixel, black, at most.
    EXPECT_TRUE(BitBlt(dest.dc, 0, 0, 3, 1, bare, 0, 0, SRCCOPY));
    EXPECT_EQ(dest.at32(0, 0), 0u);
    EXPECT_EQ(dest.at32(1, 0), 0x00123456u);
    DeleteDC(bare);
    EXPECT_FALSE(BitBlt(nullptr, 0, 0, 3, 1, dest.dc, 0, 0, SRCCOPY));
    EXPECT_FALSE(BitBlt(dest.dc, 0, 0, 3, 1, nullptr, 0, 0, SRCCOPY));
    // An operation without a source needs none.
    EXPECT_TRUE(BitBlt(dest.dc, 2, 0, 1, 1, nullptr, 0, 0, BLACKNESS));
    EXPECT_EQ(dest.at32(2, 0), 0u);
    EXPECT_EQ(dest.at32(1, 0), 0x00123456u);
}

TEST(BitBlt, MaskSequenceKeepsTheDestinationUnderWhitePixels) {
    // The library's mask: white pixels transparent; AND the mask, then OR the
    // store whose white pixels were cleared.
    for (int bpp : {16, 24, 32}) {
        SCOPED_TRACE(testing::Message() << bpp << " bits");
        TestImage store(4, 1, bpp), inverse(4, 1, 0), mask(4, 1, 0), dest(4, 1, bpp);
        const COLORREF picture[] = {0xFFFFFFu, RGB(200, 10, 10), 0u, 0xFFFFFFu};
        for (int x = 0; x < 4; ++x) {
            SetPixel(store.dc, x, 0, picture[x]);
            SetPixel(dest.dc, x, 0, RGB(16, 128, 248));
        }
        BitBlt(inverse.dc, 0, 0, 4, 1, store.dc, 0, 0, NOTSRCCOPY);
        BitBlt(mask.dc, 0, 0, 4, 1, store.dc, 0, 0, SRCCOPY);
        BitBlt(store.dc, 0, 0, 4, 1, inverse.dc, 0, 0, SRCAND);
        BitBlt(dest.dc, 0, 0, 4, 1, mask.dc, 0, 0, SRCAND);
        BitBlt(dest.dc, 0, 0, 4, 1, store.dc, 0, 0, SRCPAINT);
        EXPECT_EQ(GetPixel(mask.dc, 0, 0), 0xFFFFFFu);
        EXPECT_EQ(GetPixel(mask.dc, 1, 0), 0u);
        EXPECT_EQ(GetPixel(store.dc, 0, 0), 0u);
        EXPECT_EQ(GetPixel(dest.dc, 0, 0), GetPixel(dest.dc, 3, 0));
        EXPECT_EQ(GetPixel(dest.dc, 1, 0), GetPixel(store.dc, 1, 0));
        EXPECT_EQ(GetPixel(dest.dc, 2, 0), 0u);
        EXPECT_NE(GetPixel(dest.dc, 3, 0), 0u);
    }
}

}  // namespace
