// The raster layer's copies written literally as GDI calls: memory contexts,
// monochrome bitmaps and BitBlt with SRCCOPY, NOTSRCCOPY, SRCAND and SRCPAINT.
// Tests run the same steps through GDI and through the library and compare the
// stored pixels (under Wine this is the real GDI).
#pragma once

#include <cstdint>

#include "platform_api.h"

class OffscreenImage;

namespace reference {

// A pixel store made with the library's makeDibSection, owned.
struct GdiStore {
    GdiStore(int32_t width, int32_t height, int32_t depth);
    // A copy of the image's stored pixels (same size and depth).
    explicit GdiStore(const OffscreenImage& image);
    ~GdiStore();
    GdiStore(const GdiStore&) = delete;
    GdiStore& operator=(const GdiStore&) = delete;

    uint8_t* row(int32_t y) const { return bits + static_cast<intptr_t>(y) * stride; }

    int32_t width, height, depth, stride;
    HBITMAP bitmap = nullptr;
    uint8_t* bits = nullptr;
};

// One BitBlt between two bitmaps, each bound to a fresh memory context.
void gdiCopyBitmap(HBITMAP source, int32_t sx, int32_t sy, int32_t width, int32_t height, HBITMAP destination,
                   int32_t dx, int32_t dy, DWORD rop);

// The three copies that make a mask: NOT into a temporary, SRCCOPY into the mask,
// the temporary ANDed back into the store (white pixels become 0). Returns the
// 1-bit mask (1 = white = transparent); the caller deletes it.
HBITMAP gdiBuildMask(HBITMAP store, int32_t width, int32_t height);

// The masked copy: the mask ANDed into the destination, then the store ORed in;
// without a mask (null) one SRCCOPY.
void gdiMaskedCopy(HBITMAP store, HBITMAP mask, int32_t sx, int32_t sy, int32_t width, int32_t height,
                   HBITMAP destination, int32_t dx, int32_t dy);

// The opaque test: the mask's pixel read with GetPixel is not white.
bool gdiIsOpaque(HBITMAP mask, int32_t x, int32_t y);

// Draws one bitmap into another at (x, y) with SRCCOPY, as a host draws a picture.
void gdiDrawBitmap(HBITMAP source, int32_t width, int32_t height, HDC destination, int32_t x, int32_t y);

}  // namespace reference
