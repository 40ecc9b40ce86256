// The literal GDI steps of the raster layer's copies.
#include "reference/gdi_sequence.h"

#include <cstring>

#include "raster/offscreen_image.h"

namespace reference {

// A zero-filled store of the size and depth.
GdiStore::GdiStore(int32_t width, int32_t height, int32_t depth)
    : width(width), height(height), depth(depth), stride(dibStride(width, depth)) {
    bitmap = makeDibSection(width, height, depth, &bits);
}

// A store holding a copy of the image's rows, padding included.
GdiStore::GdiStore(const OffscreenImage& image) : GdiStore(image.width, image.height, image.depth) {
    if (bits == nullptr || image.bits == nullptr) return;
    for (int32_t y = 0; y < height; ++y) std::memcpy(row(y), image.row(y), static_cast<size_t>(stride));
}

// Deletes the store.
GdiStore::~GdiStore() {
    if (bitmap != nullptr) DeleteObject(bitmap);
}

// Source and destination each bound to a fresh memory context, then one BitBlt.
void gdiCopyBitmap(HBITMAP source, int32_t sx, int32_t sy, int32_t width, int32_t height, HBITMAP destination,
                   int32_t dx, int32_t dy, DWORD rop) {
    HDC s = CreateCompatibleDC(nullptr);
    HGDIOBJ previous = SelectObject(s, source);
    HDC d = CreateCompatibleDC(nullptr);
    SelectObject(d, destination);
    BitBlt(d, dx, dy, width, height, s, sx, sy, rop);
    SelectObject(s, previous);
    DeleteDC(d);
    DeleteDC(s);
    GdiFlush();
}

// NOTSRCCOPY into a temporary, SRCCOPY into the mask, the temporary ANDed back.
HBITMAP gdiBuildMask(HBITMAP store, int32_t width, int32_t height) {
    HBITMAP notWhite = CreateBitmap(width, height, 1, 1, nullptr);
    gdiCopyBitmap(store, 0, 0, width, height, notWhite, 0, 0, NOTSRCCOPY);
    HBITMAP mask = CreateBitmap(width, height, 1, 1, nullptr);
    gdiCopyBitmap(store, 0, 0, width, height, mask, 0, 0, SRCCOPY);
    gdiCopyBitmap(notWhite, 0, 0, width, height, store, 0, 0, SRCAND);
    DeleteObject(notWhite);
    return mask;
}

// SRCAND with the mask then SRCPAINT with the store; SRCCOPY without a mask.
void gdiMaskedCopy(HBITMAP store, HBITMAP mask, int32_t sx, int32_t sy, int32_t width, int32_t height,
                   HBITMAP destination, int32_t dx, int32_t dy) {
    if (mask != nullptr) {
        gdiCopyBitmap(mask, sx, sy, width, height, destination, dx, dy, SRCAND);
        gdiCopyBitmap(store, sx, sy, width, height, destination, dx, dy, SRCPAINT);
    } else {
        gdiCopyBitmap(store, sx, sy, width, height, destination, dx, dy, SRCCOPY);
    }
}

// GetPixel on the mask, with 16-bit coordinates, is not white.
bool gdiIsOpaque(HBITMAP mask, int32_t x, int32_t y) {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ previous = SelectObject(dc, mask);
    const COLORREF colour = GetPixel(dc, static_cast<int16_t>(x), static_cast<int16_t>(y));
    SelectObject(dc, previous);
    DeleteDC(dc);
    return colour != 0xFFFFFFu;
}

// One SRCCOPY from the bitmap's own context into the given one.
void gdiDrawBitmap(HBITMAP source, int32_t width, int32_t height, HDC destination, int32_t x, int32_t y) {
    HDC s = CreateCompatibleDC(nullptr);
    HGDIOBJ previous = SelectObject(s, source);
    BitBlt(destination, x, y, width, height, s, 0, 0, SRCCOPY);
    SelectObject(s, previous);
    DeleteDC(s);
    GdiFlush();
}

}  // namespace reference
