// The 8-bit colour table, built once.
#include "raster/colour_table.h"

namespace {

// The cube with r outermost and b innermost, then black to the end.
constexpr std::array<TableColour, kColourTableSize> buildTable() {
    std::array<TableColour, kColourTableSize> table{};
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                table[36 * r + 6 * g + b] = TableColour{static_cast<uint8_t>(51 * b), static_cast<uint8_t>(51 * g),
                                                        static_cast<uint8_t>(51 * r)};
    return table;
}

constexpr std::array<TableColour, kColourTableSize> kTable = buildTable();

}  // namespace

// The table's colours, in table order.
const std::array<TableColour, kColourTableSize>& colourTable() {
    return kTable;
}
