// Colour conversions between COLORREF (0x00BBGGRR) and the stored values of each
// pixel format, as GDI performs them:
//  - 5-5-5 words: stored by dropping the low three bits of each channel; read
//    back by repeating the high bits of each channel into the low ones.
//  - 32-bit values: 0x00RRGGBB written, the top byte ignored when read as a colour
//    (but kept and operated on by raster operations like every other bit).
//  - colour-table formats: a colour given by the caller (SetPixel, the contexts'
//    colours) takes the nearest entry, and so does a colour copied into a 1-bit
//    table; a colour copied into an 8-bit table is first reduced to 5 bits per
//    channel (each channel x becomes (x & 0xF8) | 4) and then takes the nearest entry. Nearest means the least sum of
//    squared channel differences, the lowest index on a tie.
#pragma once

#include <cstdint>
#include <memory>

#include "gdi/gdi_state.h"

namespace win32sub {

// The channels of a COLORREF, and a COLORREF from channels.
inline uint32_t red(COLORREF c) {
    return c & 0xFFu;
}
inline uint32_t green(COLORREF c) {
    return (c >> 8) & 0xFFu;
}
inline uint32_t blue(COLORREF c) {
    return (c >> 16) & 0xFFu;
}
inline COLORREF makeColour(uint32_t r, uint32_t g, uint32_t b) {
    return r | (g << 8) | (b << 16);
}

// A 5-bit channel widened to 8 bits.
inline uint32_t expand5(uint32_t v) {
    return (v << 3) | (v >> 2);
}

// A colour as a 5-5-5 word, and back.
inline uint32_t toRgb555(COLORREF c) {
    return ((red(c) >> 3) << 10) | ((green(c) >> 3) << 5) | (blue(c) >> 3);
}
inline COLORREF fromRgb555(uint32_t v) {
    return makeColour(expand5((v >> 10) & 31u), expand5((v >> 5) & 31u), expand5(v & 31u));
}
// A colour as a 0x00RRGGBB value, and back (the top byte ignored).
inline uint32_t toRgb32(COLORREF c) {
    return (red(c) << 16) | (green(c) << 8) | blue(c);
}
inline COLORREF fromRgb32(uint32_t v) {
    return makeColour((v >> 16) & 0xFFu, (v >> 8) & 0xFFu, v & 0xFFu);
}

// The sum of squared channel differences of two colours.
inline uint32_t squaredDistance(COLORREF a, COLORREF b) {
    int dr = static_cast<int>(red(a)) - static_cast<int>(red(b));
    int dg = static_cast<int>(green(a)) - static_cast<int>(green(b));
    int db = static_cast<int>(blue(a)) - static_cast<int>(blue(b));
    return static_cast<uint32_t>(dr * dr + dg * dg + db * db);
}

// Index of the colour-table entry nearest to `colour`.
uint32_t nearestEntry(const Win32SubBitmap& bitmap, COLORREF colour);

// The reduced nearest-colour table of a colour-table bitmap, shared by every
// bitmap with the same colours and made on first need (caller holds gdiLock).
const ReducedLookup& reducedLookup(Win32SubBitmap& bitmap);

// Index into a ReducedLookup for a colour.
inline uint32_t reducedKey(COLORREF c) {
    return ((red(c) >> 3) << 10) | ((green(c) >> 3) << 5) | (blue(c) >> 3);
}

// The stored value a caller-given colour takes in the bitmap's format.
uint32_t storedValueOf(const Win32SubBitmap& bitmap, COLORREF colour);

// The colour of a stored value (for Mono: 0 black, 1 white).
COLORREF colourOfStored(const Win32SubBitmap& bitmap, uint32_t value);

// The stored value of pixel (x, y), which must lie inside the bitmap.
uint32_t readStored(const Win32SubBitmap& bitmap, int32_t x, int32_t y);
// Writes a stored value at (x, y), which must lie inside the bitmap.
void writeStored(Win32SubBitmap& bitmap, int32_t x, int32_t y, uint32_t value);

}  // namespace win32sub
