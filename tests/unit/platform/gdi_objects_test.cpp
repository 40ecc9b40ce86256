// Bitmaps and memory contexts: formats, rows, selection and deletion.
#include <gtest/gtest.h>

#include "gdi_test_image.h"
#ifndef _WIN32
#include "win32sub_control.h"
#endif

namespace {

// Exercises bitmap creation, pixel layout, selection into memory contexts, and deletion. Pixels
// are written straight into bitmap memory and read back with GetPixel, so row padding, row order
// and colour tables are checked together. A bitmap has to leave its context before it can be
// deleted, which sets the order of the cleanup calls. The tests that use the Win32Sub controls
// count live objects and inject creation failures, and are built only off Windows.
TEST(GdiObjects, DibSectionsAreZeroFilledWithPaddedRowsInBothOrientations) {
    for (int bpp : {1, 8, 16, 24, 32})
        for (bool bottomUp : {false, true}) {
            SCOPED_TRACE(testing::Message() << bpp << " bits, " << (bottomUp ? "bottom-up" : "top-down"));
            TestImage image(5, 3, bpp, bottomUp);
            ASSERT_NE(image.bitmap, nullptr);
            ASSERT_NE(image.bits, nullptr);
            for (size_t i = 0; i < image.size(); ++i) ASSERT_EQ(image.bits[i], 0) << "byte " << i;
            // Memory row 1 is the middle row in either orientation.
            const uint8_t white = bpp == 8 ? 215 : 0xFF;  // index 215 is the cube's white
            // Fills just the bytes that five pixels need, rounded up: 1 at 1 bit, 15 at 24 bits,
            // where the padded row is 16.
            std::memset(image.row(1), white, (5 * bpp + 7) / 8);
            EXPECT_EQ(GetPixel(image.dc, 0, 1), 0xFFFFFFu);
            EXPECT_EQ(GetPixel(image.dc, 4, 1), 0xFFFFFFu);
            // Both choices name memory row 2, the one after the filled row, so a wrong row length
            // would show here.
            EXPECT_EQ(GetPixel(image.dc, 0, bottomUp ? 0 : 2), 0u);
            // The first memory row is the top row only top-down.
            std::memset(image.row(0), white, (bpp + 7) / 8);
            EXPECT_EQ(GetPixel(image.dc, 0, bottomUp ? 2 : 0), 0xFFFFFFu);
        }
}

TEST(GdiObjects, CreateDibSectionRefusesWhatItCannotMake) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = 4;
    info.bmiHeader.biHeight = 4;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biCompression = BI_RGB;
    // Starts non-null so that the check below proves the failed call cleared it.
    void* bits = &info;
    info.bmiHeader.biBitCount = 7;
    EXPECT_EQ(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
    EXPECT_EQ(bits, nullptr);
    // The depth is valid again, leaving the zero width as the sole reason to refuse.
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biWidth = 0;
    EXPECT_EQ(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
    EXPECT_EQ(CreateDIBSection(nullptr, nullptr, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
}

TEST(GdiObjects, ColourTablesComeFromTheBitmapInfo) {
    // BITMAPINFO declares room for one colour, so a longer table needs its own struct with the
    // colours directly after the header.
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colours[3];
    } info{};
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    info.header.biWidth = 4;
    // A negative height makes the bitmap top-down; here it is a single row.
    info.header.biHeight = -1;
    info.header.biPlanes = 1;
    info.header.biBitCount = 8;
    info.header.biClrUsed = 3;
    // RGBQUAD lists blue, green, red, while RGB() takes red first, so this entry reads back as
    // RGB(0x10, 0x20, 0x30).
    info.colours[1] = RGBQUAD{0x30, 0x20, 0x10, 0};
    info.colours[2] = RGBQUAD{1, 2, 3, 0};
    void* p = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &p, nullptr, 0);
    ASSERT_NE(bitmap, nullptr);
    auto* bits = static_cast<uint8_t*>(p);
    bits[0] = 1;
    bits[1] = 2;
    bits[2] = 200;  // past the given entries: black
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0x10, 0x20, 0x30));
    EXPECT_EQ(GetPixel(dc, 1, 0), RGB(3, 2, 1));
    EXPECT_EQ(GetPixel(dc, 2, 0), 0u);
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);
}

TEST(GdiObjects, MonochromeBitmapRowsArePaddedToTwoBytesAndOneIsWhite) {
    // Nine pixels need nine bits, so each row takes two bytes, with the highest bit leftmost.
    // Pixel 8 is the top bit of the second byte: set in the last row (0x80), clear in the middle
    // one.
    const uint8_t bits[] = {0x80, 0x00, 0x40, 0x00, 0xFF, 0x80};  // 9 x 3
    HBITMAP mono = CreateBitmap(9, 3, 1, 1, bits);
    ASSERT_NE(mono, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, mono);
    EXPECT_EQ(GetPixel(dc, 0, 0), 0xFFFFFFu);
    EXPECT_EQ(GetPixel(dc, 1, 0), 0u);
    EXPECT_EQ(GetPixel(dc, 1, 1), 0xFFFFFFu);
    EXPECT_EQ(GetPixel(dc, 8, 2), 0xFFFFFFu);
    EXPECT_EQ(GetPixel(dc, 8, 1), 0u);
    // Column 9 has a bit in the row's padding but lies outside the bitmap.
    EXPECT_EQ(GetPixel(dc, 9, 0), CLR_INVALID);
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(mono);
}

TEST(GdiObjects, NewContextHasDefaultColoursAndAOnePixelBitmap) {
    HDC dc = CreateCompatibleDC(nullptr);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetBkColor(dc), 0xFFFFFFu);
    EXPECT_EQ(GetTextColor(dc), 0u);
    // The setters return the previous colour, here the default.
    EXPECT_EQ(SetBkColor(dc, RGB(1, 2, 3)), 0xFFFFFFu);
    EXPECT_EQ(GetBkColor(dc), RGB(1, 2, 3));
    EXPECT_EQ(SetTextColor(dc, RGB(4, 5, 6)), 0u);
    EXPECT_EQ(GetTextColor(dc), RGB(4, 5, 6));
    // The default bitmap: one black pixel.
    EXPECT_EQ(GetPixel(dc, 0, 0), 0u);
    EXPECT_EQ(GetPixel(dc, 1, 0), CLR_INVALID);
    EXPECT_EQ(GetPixel(nullptr, 0, 0), CLR_INVALID);
    DeleteDC(dc);
}

TEST(GdiObjects, ABitmapIsSelectedIntoOneContextAtATime) {
    HBITMAP a = CreateBitmap(4, 4, 1, 1, nullptr);
    HBITMAP b = CreateBitmap(4, 4, 1, 1, nullptr);
    HDC first = CreateCompatibleDC(nullptr);
    HDC second = CreateCompatibleDC(nullptr);
    HGDIOBJ defaultBitmap = SelectObject(first, a);
    ASSERT_NE(defaultBitmap, nullptr);
    // The first context still holds a, so the second refuses it and keeps its default bitmap.
    EXPECT_EQ(SelectObject(second, a), nullptr);
    EXPECT_EQ(SelectObject(first, b), a);
    HGDIOBJ secondDefault = SelectObject(second, a);  // a is free again
    EXPECT_EQ(secondDefault, defaultBitmap);          // one shared default bitmap
    EXPECT_EQ(SelectObject(first, defaultBitmap), b);
    DeleteDC(second);  // releases a
    EXPECT_NE(SelectObject(first, a), nullptr);
    EXPECT_EQ(SelectObject(first, defaultBitmap), a);
    // A bitmap of zero size is the shared default one, not a new object.
    EXPECT_EQ(CreateBitmap(0, 0, 1, 1, nullptr), defaultBitmap);
    // Deletion can succeed because the first context is back on the default bitmap and the second
    // is gone.
    EXPECT_TRUE(DeleteObject(a));
    EXPECT_TRUE(DeleteObject(b));
    DeleteDC(first);
}

#ifndef _WIN32
// Windows refuses to delete a bitmap that a context still holds (Wine instead
// postpones the deletion and answers TRUE).
TEST(GdiObjects, DeletingASelectedBitmapFailsAndKeepsIt) {
    int before = Win32SubLiveObjects();
    // Allocated with new so that it can be destroyed before the live count is read at the end.
    TestImage* image = new TestImage(3, 3, 32);
    EXPECT_FALSE(DeleteObject(image->bitmap));
    // Writing and reading a pixel after the refused deletion shows that the bitmap's memory is
    // still there and still selected.
    image->at32(1, 1) = 0x00FF0000u;
    EXPECT_EQ(GetPixel(image->dc, 1, 1), RGB(255, 0, 0));
    // A context is not released through DeleteObject; the destructor's DeleteDC does that.
    EXPECT_FALSE(DeleteObject(image->dc));
    delete image;
    EXPECT_EQ(Win32SubLiveObjects(), before);
}

TEST(GdiObjects, LiveObjectsCountContextsAndBitmapsButNotTheDefault) {
    int before = Win32SubLiveObjects();
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP mono = CreateBitmap(2, 2, 1, 1, nullptr);
    HBITMAP none = CreateBitmap(0, 0, 1, 1, nullptr);
    // The context and the 2 x 2 bitmap make two; the zero-size one is the default bitmap and adds
    // nothing.
    EXPECT_EQ(Win32SubLiveObjects(), before + 2);
    // Deleting the default bitmap reports success without lowering the count, otherwise the final
    // comparison would be one short.
    EXPECT_TRUE(DeleteObject(none));
    EXPECT_TRUE(DeleteObject(mono));
    EXPECT_FALSE(DeleteObject(mono));  // already gone
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_FALSE(DeleteDC(dc));
    EXPECT_EQ(Win32SubLiveObjects(), before);
}

TEST(GdiObjects, InjectedFailuresHitTheNextCreationsOnly) {
    // Two failures are armed, so the third creation succeeds.
    Win32SubFailNextDCs(2);
    EXPECT_EQ(CreateCompatibleDC(nullptr), nullptr);
    EXPECT_EQ(CreateCompatibleDC(nullptr), nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    EXPECT_NE(dc, nullptr);
    DeleteDC(dc);

    Win32SubFailNextDIBs(1);
    // The constructor carries on after a failed section and still makes a context, but bits stays
    // null, so no pixel of this image may be touched.
    TestImage failed(2, 2, 24);
    EXPECT_EQ(failed.bitmap, nullptr);
    EXPECT_EQ(failed.bits, nullptr);
    TestImage made(2, 2, 24);
    EXPECT_NE(made.bitmap, nullptr);
    // Monochrome bitmaps are not DIB sections and are never failed.
    Win32SubFailNextDIBs(1);
    HBITMAP mono = CreateBitmap(2, 2, 1, 1, nullptr);
    EXPECT_NE(mono, nullptr);
    DeleteObject(mono);
    // The monochrome bitmap did not use up the armed failure; left in place, it would hit the next
    // DIB section made by another test.
    Win32SubFailNextDIBs(0);
}
#endif

}  // namespace
