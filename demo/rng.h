// A small seeded generator for the demo's game logic: integer only, so that every
// platform (and every compiler's floating point) plays the same game.
#pragma once

#include <cstdint>

namespace demo {

class Rng {
public:
    explicit Rng(uint32_t seed) : state_(seed * 2654435761u + 0x9E3779B9u) {
        if (state_ == 0) state_ = 0x6D2B79F5u;
    }
    // The next 32 random bits (xorshift32).
    uint32_t next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }
    // A value in [low, high], both inclusive.
    int32_t range(int32_t low, int32_t high) {
        uint32_t span = static_cast<uint32_t>(high - low) + 1u;
        return low + static_cast<int32_t>(next() % span);
    }

private:
    uint32_t state_;
};

// A fixed hash of a tile's coordinates and the seed, for terrain that is the
// same every time the tile is painted.
inline uint32_t tileHash(int32_t column, int32_t row, uint32_t seed) {
    uint32_t h =
        static_cast<uint32_t>(column) * 0x8DA6B343u ^ static_cast<uint32_t>(row) * 0xD8163841u ^ seed * 0xCB1AB31Fu;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    return h;
}

}  // namespace demo
