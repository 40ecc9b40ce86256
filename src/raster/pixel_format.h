// PixelFormat: what the library knows of a pixel store format, looked up once per
// image by its depth: its size, its slot in every per-format table, and its two
// row routines. The table itself lives with the row routines (pixel_rows.cpp).
// Besides the four formats of pixel stores it holds a null format, the format
// of an image without a store: depth 0, routines that do nothing, and a slot of
// its own whose entries in every per-format table do nothing either, so that
// no caller needs to test for it.
#pragma once

#include <cstdint>

// Copies `count` pixels from `source` to `destination`.
using RowCopy = void (*)(const uint8_t* source, uint8_t* destination, int32_t count);

inline constexpr int kPixelFormatCount = 4;                 // the formats of pixel stores
inline constexpr int kFormatSlots = kPixelFormatCount + 1;  // and the null format, in the last slot

// A pixel store format. White is the format's own: index 215 at 8 bits, 0x7FFF at
// 16 with bit 15 ignored, FF FF FF at 24 and 32 with the fourth byte ignored.
struct PixelFormat {
    int32_t depth;          // bits per pixel: 8, 16, 24 or 32; 0 for the null format
    int32_t bytesPerPixel;  // depth / 8
    int32_t slot;           // this format's index in every per-format table, 0 to kFormatSlots - 1
    // Marks each white pixel of a row in `transparent` (1, else 0) and sets it to 0.
    void (*takeWhite)(uint8_t* row, int32_t width, uint8_t* transparent);
    // The row copy into each format, by the destination's slot; safe for
    // overlapping runs within one format.
    RowCopy copyTo[kFormatSlots];
};

// The format of a depth; the null format for any depth but 8, 16, 24 and 32.
const PixelFormat* pixelFormatFor(int32_t depth);
// The null format.
const PixelFormat* nullPixelFormat();
// Whether a pixel store can have the depth: 8, 16, 24 or 32.
bool isStoreDepth(int32_t depth);
