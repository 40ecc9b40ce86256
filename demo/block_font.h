// A 3 x 5 block font for numbers and a few capital letters, drawn as filled
// rectangles through whatever fill the caller has (a picture, a Graphics).
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

namespace demo {

// Fills one rectangle: x, y, width, height, colour (COLORREF).
using FillRect = std::function<void(int32_t, int32_t, int32_t, int32_t, uint32_t)>;

// Width in pixels of a text at a scale (each block is scale x scale pixels).
int32_t textWidth(std::string_view text, int32_t scale);
inline int32_t textHeight(int32_t scale) {
    return 5 * scale;
}

// Draws the text with its top-left corner at (x, y); characters without a glyph
// are left blank. Each run of blocks in a glyph row is one fill.
void drawText(const FillRect& fill, std::string_view text, int32_t x, int32_t y, int32_t scale, uint32_t colour);

}  // namespace demo
