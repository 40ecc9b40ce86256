// Picture builders for tests: host pictures filled with a colour, a checker
// pattern, or with white (transparent) holes. Each returns a picture whose one
// reference goes to the caller (null for an unsupported size or depth).
#pragma once

#include <cstdint>
#include <vector>

#include "standin_host.h"

namespace pictures {

// A rectangle in picture coordinates.
struct Area {
    int32_t x, y, width, height;
};

// COLORREF values (red in the low byte).
inline constexpr uint32_t kWhite = 0xFFFFFF;
inline constexpr uint32_t kBlack = 0x000000;
inline constexpr uint32_t kRed = 0x0000FF;
inline constexpr uint32_t kGreen = 0x00FF00;
inline constexpr uint32_t kBlue = 0xFF0000;

// Every pixel the one colour.
standin::HostObject solid(int32_t width, int32_t height, uint32_t colour, int32_t depth = 32);
// Squares of `cell` pixels, `first` at the top-left, alternating with `second`.
standin::HostObject checker(int32_t width, int32_t height, int32_t cell, uint32_t first, uint32_t second,
                            int32_t depth = 32);
// The colour everywhere but in the holes, which are white.
standin::HostObject withHoles(int32_t width, int32_t height, uint32_t colour, const std::vector<Area>& holes,
                              int32_t depth = 32);
// A border of `thickness` pixels in the colour around a white centre.
standin::HostObject frame(int32_t width, int32_t height, int32_t thickness, uint32_t colour, int32_t depth = 32);

}  // namespace pictures
