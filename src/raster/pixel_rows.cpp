// The overlap-safe row routines between pixel store formats and their table.
#include "raster/pixel_rows.h"

#include <array>
#include <cstring>

namespace {

// A run between two formats, converted through colours.
template <int From, int To>
void convertRow(const uint8_t* source, uint8_t* destination, int32_t count) {
    pixel_rows::convertPixels<From, To>(source, destination, count);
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
