// The row routines between pixel store formats and their table.
#include "raster/pixel_rows.h"

#include <array>
#include <cstring>

#include "raster/colour_table.h"

namespace {

struct Rgb {
    uint8_t r, g, b;
};

// Reads one pixel of a format as a colour.
template <int Depth>
inline Rgb readPixel(const uint8_t* p) {
    if constexpr (Depth == 8) {
        const TableColour& c = colourTable()[*p];
        return Rgb{c.red, c.green, c.blue};
    } else if constexpr (Depth == 16) {
        const uint32_t v = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8);
        const uint32_t r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
        return Rgb{static_cast<uint8_t>((r << 3) | (r >> 2)), static_cast<uint8_t>((g << 3) | (g >> 2)),
                   static_cast<uint8_t>((b << 3) | (b >> 2))};
    } else {
        return Rgb{p[2], p[1], p[0]};
    }
}

// Writes one colour as a pixel of a format.
template <int Depth>
inline void writePixel(uint8_t* p, Rgb c) {
    if constexpr (Depth == 8) {
        *p = nearestIndex(c.r, c.g, c.b);
    } else if constexpr (Depth == 16) {
        const uint32_t v = (static_cast<uint32_t>(c.r >> 3) << 10) | (static_cast<uint32_t>(c.g >> 3) << 5) |
                           static_cast<uint32_t>(c.b >> 3);
        p[0] = static_cast<uint8_t>(v);
        p[1] = static_cast<uint8_t>(v >> 8);
    } else {
        p[0] = c.b;
        p[1] = c.g;
        p[2] = c.r;
        if constexpr (Depth == 32) p[3] = 0;
    }
}

// A run between two formats, converted through colours.
template <int From, int To>
void convertRow(const uint8_t* source, uint8_t* destination, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        writePixel<To>(destination, readPixel<From>(source));
        source += From / 8;
        destination += To / 8;
    }
}

// A run within one format: the bytes move unchanged.
template <int Depth>
void moveRow(const uint8_t* source, uint8_t* destination, int32_t count) {
    std::memmove(destination, source, static_cast<size_t>(count) * (Depth / 8));
}

// The index of a depth in the table, or -1.
constexpr int depthSlot(int32_t depth) {
    switch (depth) {
        case 8: return 0;
        case 16: return 1;
        case 24: return 2;
        case 32: return 3;
        default: return -1;
    }
}

// Rows: source depth 8, 16, 24, 32; columns: destination depth likewise.
constexpr std::array<std::array<RowCopy, 4>, 4> kRowCopies = {{
    {moveRow<8>, convertRow<8, 16>, convertRow<8, 24>, convertRow<8, 32>},
    {convertRow<16, 8>, moveRow<16>, convertRow<16, 24>, convertRow<16, 32>},
    {convertRow<24, 8>, convertRow<24, 16>, moveRow<24>, convertRow<24, 32>},
    {convertRow<32, 8>, convertRow<32, 16>, convertRow<32, 24>, moveRow<32>},
}};

}  // namespace

// The routine for a pair of depths; null for an unsupported one.
RowCopy rowCopyFor(int32_t sourceDepth, int32_t destinationDepth) {
    const int from = depthSlot(sourceDepth);
    const int to = depthSlot(destinationDepth);
    if (from < 0 || to < 0) return nullptr;
    return kRowCopies[from][to];
}
