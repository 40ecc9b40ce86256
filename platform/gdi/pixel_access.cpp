// GetPixel and SetPixel on the bitmap selected into a context.
#include "gdi/gdi_state.h"
#include "gdi/pixel_format.h"

using namespace win32sub;

namespace {

// The bitmap of a live context when (x, y) lies inside it, else null.
Win32SubBitmap* bitmapAt(HDC handle, int x, int y) {
    Win32SubDC* dc = liveDC(handle);
    if (dc == nullptr) return nullptr;
    Win32SubBitmap* b = liveBitmap(dc->bitmap);
    if (b == nullptr || x < 0 || y < 0 || x >= b->width || y >= b->height) return nullptr;
    return b;
}

}  // namespace

extern "C" {

// The colour of one pixel; CLR_INVALID outside the bitmap or for a bad context.
COLORREF GetPixel(HDC handle, int x, int y) {
    std::lock_guard<std::mutex> hold(gdiLock());
    Win32SubBitmap* b = bitmapAt(handle, x, y);
    if (b == nullptr) return CLR_INVALID;
    return colourOfStored(*b, readStored(*b, x, y));
}

// Sets one pixel to the format's value for `colour` and answers the colour it
// shows. Outside the bitmap, and on the default bitmap, nothing is written but
// the answer is the same; CLR_INVALID only for a bad context.
COLORREF SetPixel(HDC handle, int x, int y, COLORREF colour) {
    std::lock_guard<std::mutex> hold(gdiLock());
    Win32SubDC* dc = liveDC(handle);
    Win32SubBitmap* b = dc != nullptr ? liveBitmap(dc->bitmap) : nullptr;
    if (b == nullptr) return CLR_INVALID;
    uint32_t value = storedValueOf(*b, colour & 0x00FFFFFFu);
    if (!b->stock && x >= 0 && y >= 0 && x < b->width && y < b->height) writeStored(*b, x, y, value);
    return colourOfStored(*b, value);
}

}  // extern "C"
