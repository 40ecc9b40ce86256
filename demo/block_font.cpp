// The glyph table of the block font: five rows of three columns per character.
#include "block_font.h"

#include <array>

namespace demo {
namespace {

// Turns text into filled rectangles using a fixed table of glyphs. drawText finds each character
// by a linear search of the table, walks the glyph's rows and hands each horizontal run of blocks
// to the caller's fill, so nothing here depends on the drawing target. textWidth assumes the same
// advance of four blocks a character as drawText, so the two must change together.
struct Glyph {
    char c;
    const char* rows[5];  // '#' a block, '.' blank
};

constexpr std::array<Glyph, 19> kGlyphs{{
    {'0', {"###", "#.#", "#.#", "#.#", "###"}}, {'1', {".#.", "##.", ".#.", ".#.", "###"}},
    {'2', {"###", "..#", "###", "#..", "###"}}, {'3', {"###", "..#", ".##", "..#", "###"}},
    {'4', {"#.#", "#.#", "###", "..#", "..#"}}, {'5', {"###", "#..", "###", "..#", "###"}},
    {'6', {"###", "#..", "###", "#.#", "###"}}, {'7', {"###", "..#", ".#.", ".#.", ".#."}},
    {'8', {"###", "#.#", "###", "#.#", "###"}}, {'9', {"###", "#.#", "###", "..#", "###"}},
    {'-', {"...", "...", "###", "...", "..."}}, {',', {"...", "...", "...", ".#.", "#.."}},
    {':', {"...", ".#.", "...", ".#.", "..."}}, {'B', {"##.", "#.#", "##.", "#.#", "##."}},
    {'F', {"###", "#..", "##.", "#..", "#.."}}, {'P', {"##.", "#.#", "##.", "#..", "#.."}},
    {'R', {"##.", "#.#", "##.", "#.#", "#.#"}}, {'S', {".##", "#..", ".#.", "..#", "##."}},
    {'H', {"#.#", "#.#", "###", "#.#", "#.#"}},
}};

// The glyph of a character, or null.
const Glyph* glyphOf(char c) {
    for (const Glyph& g : kGlyphs)
        if (g.c == c) return &g;
    return nullptr;
}

}  // namespace

int32_t textWidth(std::string_view text, int32_t scale) {
    // The formula below would give -scale for an empty text.
    if (text.empty()) return 0;
    // The blank column after the last character is not counted: two characters at scale 2 give 2 *
    // 4 * 2 - 2 = 14.
    return static_cast<int32_t>(text.size()) * 4 * scale - scale;
}

void drawText(const FillRect& fill, std::string_view text, int32_t x, int32_t y, int32_t scale, uint32_t colour) {
    for (char c : text) {
        if (const Glyph* g = glyphOf(c)) {
            for (int32_t row = 0; row < 5; ++row) {
                int32_t col = 0;
                while (col < 3) {
                    if (g->rows[row][col] != '#') {
                        ++col;
                        continue;
                    }
                    int32_t start = col;
                    while (col < 3 && g->rows[row][col] == '#') ++col;
                    // A row "#.#" at scale 2 gives two fills 2 pixels wide, at x and x + 4.
                    fill(x + start * scale, y + row * scale, (col - start) * scale, scale, colour);
                }
            }
        }
        // Also reached without a glyph, so an unknown character still takes up its width.
        x += 4 * scale;
    }
}

}  // namespace demo
