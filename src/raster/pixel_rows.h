// Row routines that copy a run of pixels from one pixel store format to another,
// one routine per (source depth, destination depth), chosen once per copy.
// Conversions are those of a GDI colour copy: to 8 bits the nearest table entry;
// 5-5-5 to 8-bit channels by repeating the top bits ((v << 3) | (v >> 2)); 8-bit
// channels to 5-5-5 by their top 5 bits; the fourth byte of a 32-bit pixel is
// ignored when read and written as 0. Same-depth routines are plain moves and
// are safe for overlapping runs.
#pragma once

#include <cstdint>

// Copies `count` pixels from `source` to `destination`.
using RowCopy = void (*)(const uint8_t* source, uint8_t* destination, int32_t count);

// The routine for a pair of depths (8, 16, 24 or 32); null for any other depth.
RowCopy rowCopyFor(int32_t sourceDepth, int32_t destinationDepth);
