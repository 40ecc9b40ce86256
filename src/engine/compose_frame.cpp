// composeFrame: finds what moved, changed, appeared or was uncovered, erases and
// redraws only that into the ScreenBuffer (the sprites around it only inside the
// damage), and copies the changed cells to the window. Erases and draws go in
// list order, ascending Priority.
#include "engine/compose_frame.h"

#include <algorithm>

#include "engine/buffers.h"
#include "engine/change_marking.h"
#include "engine/diagnostics.h"
#include "engine/geometry.h"
#include "engine/scene_index.h"
#include "engine/scene_state.h"
#include "host/host_routines.h"
#include "raster/bit_words.h"
#include "raster/raster_services.h"

// Copies the drawn rectangle back from the TileBuffer, when it reaches the screen.
// Both buffers exist (every caller makes sure of it), and so does the Raster
// that made them.
void eraseSprite(SurfaceData* surface, SpriteData* sprite) {
    OffscreenImage* screen = surface->ScreenBuffer;
    const OffscreenImage* tiles = surface->TileBuffer;
    const int64_t sx = screenX(surface, sprite->DrawnX);
    const int64_t sy = screenY(surface, sprite->DrawnY);
    if (!spanReaches(sx, sprite->DrawnWidth, screen->width) || !spanReaches(sy, sprite->DrawnHeight, screen->height))
        return;
    // Reaching the screen keeps both within 32 bits.
    const auto x = static_cast<int32_t>(sx);
    const auto y = static_cast<int32_t>(sy);
    surface->Raster->maskedCopy(tiles, x + surface->TileOriginX, y + surface->TileOriginY, sprite->DrawnWidth,
                                sprite->DrawnHeight, screen, x, y);
    markCells(surface, x, y, sprite->DrawnWidth, sprite->DrawnHeight);
}

namespace {

// Records where the sprite now stands as where it was drawn.
void recordDrawn(SpriteData* sprite) {
    sprite->DrawnX = sprite->X;
    sprite->DrawnY = sprite->Y;
    sprite->DrawnWidth = spriteWidth(sprite);
    sprite->DrawnHeight = spriteHeight(sprite);
    sprite->NeedsRedraw = 0;
}

}  // namespace

// Draws the sprite when it is visible (then it has an image, and its screen
// position, reaching the screen, fits 32 bits); records the drawn rectangle in
// every case. Called by composeFrame, which has both buffers.
void drawSprite(SurfaceData* surface, SpriteData* sprite) {
    if (sprite->Visible) {
        const auto x = static_cast<int32_t>(screenX(surface, sprite->X));
        const auto y = static_cast<int32_t>(screenY(surface, sprite->Y));
        const int32_t w = spriteWidth(sprite), h = spriteHeight(sprite);
        surface->Raster->maskedCopy(sprite->CachedImage, 0, 0, w, h, surface->ScreenBuffer, x, y);
        markCells(surface, x, y, w, h);
    }
    recordDrawn(sprite);
}

// eraseMarked: the erase pass of a composition. Every erase copies from the same
// TileBuffer at the same offset, so restoring the union of the drawn rectangles
// once gives exactly the pixels of restoring each in turn; where many erases
// overlap, that copies each pixel once instead of once per rectangle.
//
// The union is a bit per screen pixel, one row of words per screen row. Rows with
// the same bits are copied together, run by run.
namespace {

// The union is copied when the erased rectangles add up to more than this many
// screens; overlapping less, one copy each costs less (bench rows "composeFrame
// 2000 / plain walks and erases" and "composeFrame 100 / plain walks and erases").
constexpr int64_t kUnionScreens = 2;

// Copies the runs of one row of bits, for `height` screen rows from y, from the
// TileBuffer into the ScreenBuffer.
void copyRuns(SurfaceData* surface, const uint64_t* row, int32_t words, int32_t y, int32_t height) {
    const int32_t end = words * 64;
    for (int32_t x = bit_words::nextSetBit(row, words, 0); x < end;) {
        const int32_t stop = bit_words::nextClearBit(row, words, x);
        surface->Raster->maskedCopy(surface->TileBuffer, x + surface->TileOriginX, y + surface->TileOriginY, stop - x,
                                    height, surface->ScreenBuffer, x, y);
        x = bit_words::nextSetBit(row, words, stop);
    }
}

// Erases each sprite with ErasePending on its own and clears the flag.
void eraseEach(SurfaceData* surface, const MarkedSprites& marked) {
    marked.forEach(surface->Sprites, [surface](SpriteData* s) {
        if (!s->ErasePending) return;
        eraseSprite(surface, s);
        s->ErasePending = 0;
    });
}

}  // namespace

// With little overlap, or without the storage for the union, each is copied in turn.
void eraseMarked(SurfaceData* surface, const MarkedSprites& marked) {
    const PointerArray& list = surface->Sprites;
    const OffscreenImage* screen = surface->ScreenBuffer;
    int64_t erased = 0;  // pixels of the drawn rectangles to erase
    marked.forEach(list, [&erased](const SpriteData* s) {
        if (s->ErasePending) erased += int64_t{s->DrawnWidth} * s->DrawnHeight;
    });
    SceneScratch& scratch = sceneScratch();
    const int32_t width = screen->width, height = screen->height;
    const int32_t words = bit_words::wordsFor(std::max(width, 0));
    if (erased <= kUnionScreens * width * int64_t{height} || (plainPaths(surface) & kPlainWalks) != 0 || words == 0 ||
        height <= 0 || !scratch.reserveCoverage(static_cast<size_t>(words) * height)) {
        eraseEach(surface, marked);
        return;
    }

    // The union of the drawn rectangles within the screen; the cells as each erase
    // would set them.
    uint64_t* bits = scratch.coverage.data();
    int32_t top = height, bottom = 0;
    marked.forEach(list, [&](SpriteData* s) {
        if (!s->ErasePending) return;
        s->ErasePending = 0;
        const int64_t sx = screenX(surface, s->DrawnX);
        const int64_t sy = screenY(surface, s->DrawnY);
        if (!spanReaches(sx, s->DrawnWidth, width) || !spanReaches(sy, s->DrawnHeight, height)) return;
        markCells(surface, static_cast<int32_t>(sx), static_cast<int32_t>(sy), s->DrawnWidth, s->DrawnHeight);
        const auto x0 = static_cast<int32_t>(std::max<int64_t>(sx, 0));
        const auto x1 = static_cast<int32_t>(std::min<int64_t>(sx + s->DrawnWidth, width));
        const auto y0 = static_cast<int32_t>(std::max<int64_t>(sy, 0));
        const auto y1 = static_cast<int32_t>(std::min<int64_t>(sy + s->DrawnHeight, height));
        if (x0 >= x1 || y0 >= y1) return;
        for (int32_t y = y0; y < y1; ++y) bit_words::setBitRange(bits + static_cast<size_t>(y) * words, x0, x1);
        top = std::min(top, y0);
        bottom = std::max(bottom, y1);
    });

    // Bands of equal rows, copied run by run; each row is cleared once read.
    const auto rowAt = [&](int32_t y) { return bits + static_cast<size_t>(y) * words; };
    for (int32_t y = top; y < bottom;) {
        int32_t next = y + 1;
        while (next < bottom && std::equal(rowAt(y), rowAt(y) + words, rowAt(next))) ++next;
        copyRuns(surface, rowAt(y), words, y, next - y);
        std::fill(rowAt(y), rowAt(next), uint64_t{0});
        y = next;
    }
}

namespace {

// Copies the set cells of the ScreenBuffer to the window, only what lies in both
// the control and the ScreenBuffer, and clears them. Each copy takes a rectangle
// of set cells: a run of neighbours in a row, as far down as the rows below have
// all of them set (every cell when all are set, and the whole ScreenBuffer before
// the first rebuild). The window receives the same pixels as from one copy per
// cell, in fewer copies, each of which costs a call to the system. While
// diagnosing, reports each cell copied, and the copies.
void present(SurfaceData* surface) {
    OffscreenImage* screen = surface->ScreenBuffer;
    const WindowTarget target = WindowTarget::capture(surface->Control);
    const int32_t width = std::min(target.width, screen->width);
    const int32_t height = std::min(target.height, screen->height);
    RasterServices* raster = surface->Raster;
    const bool diagnosed = diagnostics::active();
    uint32_t copies = 0;
    const auto copy = [&](int64_t left, int64_t top, int64_t right, int64_t bottom) {
        right = std::min<int64_t>(right, width);
        bottom = std::min<int64_t>(bottom, height);
        if (left >= right || top >= bottom) return;
        const auto x = static_cast<int32_t>(left), y = static_cast<int32_t>(top);
        raster->copyToWindow(screen, x, y, static_cast<int32_t>(right - left), static_cast<int32_t>(bottom - top),
                             &target, x, y);
        ++copies;
    };

    uint8_t* cells = surface->GridCells;
    const int32_t columns = surface->GridColumns;
    const int32_t rows = cells != nullptr ? surface->GridRows : 0;
    if (cells == nullptr || int64_t{columns} * surface->GridRows == 0) copy(0, 0, width, height);
    const auto cellAt = [&](int32_t i, int32_t j) -> uint8_t& { return cells[static_cast<size_t>(j) * columns + i]; };
    // The cells [left, right) x [top, bottom) of one copy, each as far as it lies in both.
    const auto reportCells = [&](int32_t left, int32_t top, int32_t right, int32_t bottom) {
        for (int32_t y = top; y < bottom; ++y) {
            for (int32_t x = left; x < right; ++x) {
                const int32_t w = std::min(kCellSize, width - x * kCellSize);
                const int32_t h = std::min(kCellSize, height - y * kCellSize);
                if (w > 0 && h > 0) diagnostics::cellCopied(surface, x * kCellSize, y * kCellSize, w, h);
            }
        }
    };
    for (int32_t j = 0; j < rows; ++j) {
        for (int32_t i = 0; i < columns; ++i) {
            if (!cellAt(i, j)) continue;
            int32_t right = i + 1;
            while (right < columns && cellAt(right, j)) ++right;
            int32_t bottom = j + 1;
            while (bottom < rows && std::all_of(&cellAt(i, bottom), &cellAt(i, bottom) + (right - i),
                                                [](uint8_t cell) { return cell != 0; }))
                ++bottom;
            copy(int64_t{i} * kCellSize, int64_t{j} * kCellSize, int64_t{right} * kCellSize,
                 int64_t{bottom} * kCellSize);
            for (int32_t y = j; y < bottom; ++y) std::fill(&cellAt(i, y), &cellAt(i, y) + (right - i), uint8_t{0});
            if (diagnosed) [[unlikely]]
                reportCells(i, j, right, bottom);
            i = right - 1;
        }
    }
    if (diagnosed) [[unlikely]]
        diagnostics::presented(surface, target, copies);
}

}  // namespace

// Draws clipped to the damage. A frame's damage is the union of the rectangles
// it erases and of those of the sprites it draws whole: the new, moved or
// changed ones, those pending from before the frame (a scroll or a tile
// repaint), and those whose stacking forbids clipping. Every other sprite it
// draws is unchanged and on screen, marked because it lies over an erase or
// over another marked sprite. A whole draw puts such a sprite over every sprite
// not drawn after it in this frame; outside the damage its pixels are on screen
// already, so drawing it only inside the damage gives the same pixels exactly
// when no sprite that is not drawn after it stands over it there. Two kinds of
// sprite may: a later one in the list that this frame does not draw, and an
// earlier one, which UnderEarlier tells of. Either makes the sprite drawn whole.
//
// UnderEarlier is kept by every whole draw: the sprite drawn has nothing earlier
// over it any more, and it now stands over every sprite on screen that overlaps
// it and is not drawn after it, of which those later in the list get the flag.
// A change of the list's order sets it too (reorderSprite). Drawing a sprite
// twice in a row where two damage rectangles overlap gives the same pixels as
// once, and so does any damage larger than the frame's, up to the whole screen,
// which is what whole draws are (bench rows "composeFrame ... / whole draws").
namespace {

// What one visit of a clipped sprite to a damage rectangle costs, in pixels
// copied: each clipped sprite visits every rectangle, and each part of an image
// copied pays a call and a step per row besides its pixels (bench rows
// "composeFrame 1000_300_moving / whole draws", "composeFrame 1000_10_moving /
// whole draws" and "composeFrame 1000_10_moving_distinct / whole draws").
constexpr int64_t kVisitPixels = 64;

// A visible sprite's rectangle on the screen.
struct ScreenRect {
    int32_t x, y, w, h;
};
ScreenRect onScreen(const SurfaceData* surface, const SpriteData* sprite) {
    // Visible, so within 32 bits of the screen.
    return {static_cast<int32_t>(screenX(surface, sprite->X)), static_cast<int32_t>(screenY(surface, sprite->Y)),
            spriteWidth(sprite), spriteHeight(sprite)};
}

// The part of the rectangle inside a damage rectangle; empty when left >= right
// or top >= bottom.
DamageRect inside(const DamageRect& d, const ScreenRect& r) {
    return {std::max(r.x, d.left), std::max(r.y, d.top),
            static_cast<int32_t>(std::min<int64_t>(int64_t{r.x} + r.w, d.right)),
            static_cast<int32_t>(std::min<int64_t>(int64_t{r.y} + r.h, d.bottom))};
}

// Adds the part of a rectangle (surface coordinates) that lies on the screen.
void addDamage(SurfaceData* surface, std::vector<DamageRect>& damage, int64_t x, int64_t y, int64_t w, int64_t h) {
    const OffscreenImage* screen = surface->ScreenBuffer;
    x = screenX(surface, x);
    y = screenY(surface, y);
    const int64_t left = std::max<int64_t>(x, 0), right = std::min<int64_t>(x + w, screen->width);
    const int64_t top = std::max<int64_t>(y, 0), bottom = std::min<int64_t>(y + h, screen->height);
    if (left >= right || top >= bottom) return;
    damage.push_back({static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(right),
                      static_cast<int32_t>(bottom)});
}

// Before the draws, while the stacking is tracked: a sprite that could be drawn
// clipped is drawn whole when an earlier sprite may stand over it (UnderEarlier;
// the marking has already set DrawWhole where a later one may). Every sprite
// drawn loses UnderEarlier: drawn whole, nothing earlier stands over it.
void planStacking(SurfaceData* surface, const MarkedSprites& marked) {
    marked.forEach(surface->Sprites, [](SpriteData* s) {
        if (!s->DrawPending || !s->Visible) return;
        if (s->UnderEarlier) s->DrawWhole = 1;
        s->UnderEarlier = 0;
    });
}

// After the marking, before the erase: sets DrawWhole on the sprites drawn whole
// and gathers the damage. False when the marked sprites are all to be drawn whole.
bool gatherDamage(SurfaceData* surface, const MarkedSprites& marked) {
    const PointerArray& list = surface->Sprites;
    SceneScratch& scratch = sceneScratch();
    if (!scratch.reserveDamage(size_t{2} * list.count)) return false;
    uint64_t clipped = 0;
    int64_t area = 0;  // of the visible sprites to be drawn clipped
    marked.forEach(list, [&](SpriteData* s) {
        if (s->DrawPending && !s->DrawWhole && (!s->WasVisible || s->ErasePending)) s->DrawWhole = 1;
        const int32_t w = spriteWidth(s), h = spriteHeight(s);
        if (s->DrawPending && !s->DrawWhole) {
            ++clipped;
            area += int64_t{w} * h;
        }
        const bool erased = s->ErasePending != 0;
        const bool drawnWhole = s->DrawPending && s->DrawWhole && s->Visible;
        // A sprite that moved a little erases and draws two rectangles that
        // overlap: one rectangle around both is damage enough, and half as many
        // for the clipped draws to visit.
        if (erased && drawnWhole && spansOverlap(s->DrawnX, s->DrawnWidth, s->X, w) &&
            spansOverlap(s->DrawnY, s->DrawnHeight, s->Y, h)) {
            const int64_t left = std::min<int64_t>(s->DrawnX, s->X), top = std::min<int64_t>(s->DrawnY, s->Y);
            const int64_t right = std::max(int64_t{s->DrawnX} + s->DrawnWidth, int64_t{s->X} + w);
            const int64_t bottom = std::max(int64_t{s->DrawnY} + s->DrawnHeight, int64_t{s->Y} + h);
            addDamage(surface, scratch.damage, left, top, right - left, bottom - top);
            return;
        }
        if (erased) addDamage(surface, scratch.damage, s->DrawnX, s->DrawnY, s->DrawnWidth, s->DrawnHeight);
        if (drawnWhole) addDamage(surface, scratch.damage, s->X, s->Y, w, h);
    });
    // Drawing within the damage pays only while the visits and the rectangles the
    // clipped sprites meet add up to less than the sprites' own area: where
    // rectangles overlap one another, the clipped draws would copy the same
    // pixels again (bench row "composeFrame 1000_8_big / whole draws"). The
    // visits alone are known first and bound the count below.
    const int64_t visits = static_cast<int64_t>(clipped * scratch.damage.size());
    if (visits >= area / kVisitPixels) return false;
    int64_t covered = visits * kVisitPixels;
    marked.forEach(list, [&](const SpriteData* s) {
        if (covered >= area || !s->DrawPending || s->DrawWhole) return;
        const ScreenRect r = onScreen(surface, s);
        for (const DamageRect& d : scratch.damage) {
            const DamageRect c = inside(d, r);
            if (c.left < c.right && c.top < c.bottom) covered += int64_t{c.right - c.left} * (c.bottom - c.top);
        }
    });
    return covered < area;
}

// Draws the visible sprite inside each damage rectangle and records its drawn
// rectangle. Sets no cell: the damage's cells are set by its erases and draws.
void drawWithinDamage(SurfaceData* surface, SpriteData* sprite) {
    const ScreenRect r = onScreen(surface, sprite);
    for (const DamageRect& d : sceneScratch().damage) {
        const DamageRect c = inside(d, r);
        if (c.left >= c.right || c.top >= c.bottom) continue;
        surface->Raster->maskedCopy(sprite->CachedImage, c.left - r.x, c.top - r.y, c.right - c.left, c.bottom - c.top,
                                    surface->ScreenBuffer, c.left, c.top);
    }
    recordDrawn(sprite);
}

}  // namespace

// One frame's composition; does nothing without both buffers.
void composeFrame(SurfaceData* surface) {
    OffscreenImage* screen = surface->ScreenBuffer;
    if (screen == nullptr || surface->TileBuffer == nullptr || surface->Raster == nullptr) return;
    const PointerArray& list = surface->Sprites;

    followView(surface);
    // Sprites pending from before the frame are drawn whole (the marking's first
    // pass sets DrawWhole for them); every other mark goes to a visible sprite,
    // so a sprite drawn clipped is visible.
    const MarkedSprites marked = markChanges(surface);
    const bool diagnosed = diagnostics::active();
    if (diagnosed) [[unlikely]]
        diagnostics::beforeErase(surface);
    bool clip = false;
    if (stackingKnown(surface)) {
        planStacking(surface, marked);
        clip = gatherDamage(surface, marked);
    }
    eraseMarked(surface, marked);
    marked.forEach(list, [surface, clip](SpriteData* s) {
        if (!s->DrawPending) return;
        if (clip && !s->DrawWhole) {
            drawWithinDamage(surface, s);
        } else {
            drawSprite(surface, s);
        }
        s->DrawPending = 0;
        s->DrawWhole = 0;
    });
    present(surface);
}
