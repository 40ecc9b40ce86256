// The 8-bit colour table of every 8-bit pixel store, and the choice of the
// nearest table entry for a colour: the one conversion to 8 bits that every copy
// into an 8-bit store uses.
//
// Entries 0..215 are a 6 x 6 x 6 cube, entry 36r + 6g + b = (51r, 51g, 51b);
// entries 216..255 are black. Entry 0 is black, entry 215 the only white.
#pragma once

#include <array>
#include <cstdint>

inline constexpr int32_t kColourTableSize = 256;
inline constexpr uint8_t kWhiteIndex = 215;

struct TableColour {
    uint8_t blue;
    uint8_t green;
    uint8_t red;
};

// The table's colours, in table order.
const std::array<TableColour, kColourTableSize>& colourTable();

// Cube level (0..5) nearest to an 8-bit channel value. The channel is first
// reduced to 5 bits and centred in its step (as GDI does before its table
// lookup); the cube is separable, so the nearest entry is the nearest level on
// each channel, and the black entries past the cube never win over entry 0.
constexpr uint8_t nearestLevel(uint8_t channel) {
    const int32_t centred = (channel & ~7) + 4;
    return static_cast<uint8_t>((centred + 25) / 51);
}

// The table entry nearest to a colour.
constexpr uint8_t nearestIndex(uint8_t red, uint8_t green, uint8_t blue) {
    return static_cast<uint8_t>(36 * nearestLevel(red) + 6 * nearestLevel(green) + nearestLevel(blue));
}
