// Seeded pixel patterns for the raster tests: stored values of a depth, a share
// of them white, the bits a format ignores left clear.
#pragma once

#include <cstdint>
#include <random>

namespace rastertest {

// White in the stored format of a depth.
constexpr uint32_t whiteOf(int32_t depth) {
    return depth == 8 ? 215u : depth == 16 ? 0x7FFFu : 0xFFFFFFu;
}

// A generator of stored values: one in `whiteShare` is white.
class PixelPattern {
public:
    PixelPattern(uint32_t seed, int32_t depth, uint32_t whiteShare = 4)
        : random_(seed), depth_(depth), share_(whiteShare) {}
    uint32_t operator()(int32_t, int32_t) { return next(); }
    uint32_t next() {
        const uint32_t r = static_cast<uint32_t>(random_());
        if (share_ != 0 && (r >> 28) % share_ == 0) return whiteOf(depth_);
        switch (depth_) {
            case 8: return r % 215;
            case 16: return r & 0x7FFF;
            default: return r & 0xFFFFFF;
        }
    }

private:
    std::mt19937 random_;
    int32_t depth_;
    uint32_t share_;
};

}  // namespace rastertest
