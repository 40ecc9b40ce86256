// composeFrame: finds what moved, changed, appeared or was uncovered, erases and
// redraws only that into the ScreenBuffer (the sprites around it only inside the
// damage), and copies the changed cells to the window. Erases and draws go in
// list order, ascending Priority.
#include "engine/compose_frame.h"

#include <algorithm>
#include <cstring>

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

// Copies the set cells of the ScreenBuffer to the window, or all of it at once
// when every cell is set; only what lies in both the control and the ScreenBuffer.
// Clears the cells. While diagnosing, reports each cell copied, and the copies.
void present(SurfaceData* surface) {
    OffscreenImage* screen = surface->ScreenBuffer;
    const WindowTarget target = WindowTarget::capture(surface->Control);
    const int32_t width = std::min(target.width, screen->width);
    const int32_t height = std::min(target.height, screen->height);

    uint8_t* cells = surface->GridCells;
    const int32_t columns = surface->GridColumns;
    const int32_t rows = cells != nullptr ? surface->GridRows : 0;
    const size_t count = static_cast<size_t>(columns) * static_cast<size_t>(surface->GridRows);
    const bool whole = cells == nullptr || count == 0 || std::memchr(cells, 0, count) == nullptr;
    uint32_t copies = 0;
    if (whole && width > 0 && height > 0) {
        surface->Raster->copyToWindow(screen, 0, 0, width, height, &target, 0, 0);
        copies = 1;
    }
    const bool diagnosed = diagnostics::active();
    for (int32_t j = 0; j < rows; ++j) {
        for (int32_t i = 0; i < columns; ++i) {
            uint8_t& cell = cells[static_cast<size_t>(j) * columns + i];
            if (!cell) continue;
            cell = 0;
            const int32_t x = i * kCellSize;
            const int32_t y = j * kCellSize;
            const int32_t w = std::min(kCellSize, width - x);
            const int32_t h = std::min(kCellSize, height - y);
            if (w <= 0 || h <= 0) continue;
            if (!whole) {
                surface->Raster->copyToWindow(screen, x, y, w, h, &target, x, y);
                ++copies;
            }
            if (diagnosed) [[unlikely]]
                diagnostics::cellCopied(surface, x, y, w, h);
        }
    }
    if (diagnosed) [[unlikely]]
        diagnostics::presented(surface, target, copies);
}

}  // namespace

// Draws clipped to the damage. A frame's damage is the union of the rectangles
// it erases, of those of the sprites it draws whole (the new, moved or changed
// ones, those pending from before the frame, a scroll's or a tile repaint's,
// and those whose stacking forbids clipping), and of the overlaps of each
// marked sprite with the later, undrawn sprites of its Priority under it. Every
// other sprite it draws is unchanged and on screen, marked because it lies over
// an erase or over another marked sprite, and is drawn inside the damage only.
// Inside the damage the draws in list order give the pixels of whole draws.
// Outside it, at a pixel where a marked sprite is opaque, whole draws would
// leave the last such sprite in the list; drawn where it stands, it is on
// screen there already unless a sprite it does not draw after stands over it:
// a later one of higher Priority is marked (the spreading), a later one of its
// own Priority that is not marked has its overlap in the damage, and an earlier
// one is told of by UnderEarlier, which makes the sprite drawn whole.
//
// UnderEarlier is kept by every draw: the sprite drawn whole has nothing
// earlier over it any more, and a sprite drawn over a later one that the frame
// leaves undrawn gives that one the flag. A change of the list's order sets it
// too (reorderSprite). Drawing a sprite twice in a row where two damage
// rectangles overlap gives the same pixels as once, and so does any damage
// larger than the frame's, up to the whole screen, which is what whole draws
// are (bench rows "composeFrame ... / whole draws").
namespace {

// What one visit of a clipped sprite to a damage rectangle costs, in pixels
// copied (bench row "composeFrame 1000_300_moving / whole draws").
constexpr int64_t kVisitPixels = 16;

// The damage is looked up by bins of 2^kBinShift screen pixels square, so that
// a clipped sprite visits only the rectangles near it.
constexpr int kBinShift = 6;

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

// The bins of the screen a rectangle lies in, and the number of bins across.
struct BinSpan {
    int32_t c0, r0, c1, r1;
};
BinSpan binsOf(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    return {left >> kBinShift, top >> kBinShift, (right - 1) >> kBinShift, (bottom - 1) >> kBinShift};
}
int32_t binColumns(const SurfaceData* surface) {
    return ((surface->ScreenBuffer->width - 1) >> kBinShift) + 1;
}

// Sorts the damage into its bins; false when the storage cannot be had.
bool binDamage(SurfaceData* surface) {
    SceneScratch& scratch = sceneScratch();
    const int32_t columns = binColumns(surface);
    const int32_t rows = ((surface->ScreenBuffer->height - 1) >> kBinShift) + 1;
    const auto bins = static_cast<size_t>(columns) * rows;
    size_t entries = 0;
    for (const DamageRect& d : scratch.damage) {
        const BinSpan b = binsOf(d.left, d.top, d.right, d.bottom);
        entries += static_cast<size_t>(b.c1 - b.c0 + 1) * (b.r1 - b.r0 + 1);
    }
    try {
        scratch.binStart.assign(bins + 1, 0);
        scratch.binned.resize(entries);
    } catch (...) {
        return false;
    }
    const auto eachBin = [columns](const DamageRect& d, auto&& f) {
        const BinSpan b = binsOf(d.left, d.top, d.right, d.bottom);
        for (int32_t r = b.r0; r <= b.r1; ++r)
            for (int32_t c = b.c0; c <= b.c1; ++c) f(static_cast<size_t>(r) * columns + c);
    };
    for (const DamageRect& d : scratch.damage) eachBin(d, [&](size_t bin) { ++scratch.binStart[bin]; });
    uint32_t end = 0;
    for (size_t bin = 0; bin < bins; ++bin) scratch.binStart[bin] = end += scratch.binStart[bin];
    scratch.binStart[bins] = end;
    for (size_t k = scratch.damage.size(); k-- > 0;)
        eachBin(scratch.damage[k], [&](size_t bin) { scratch.binned[--scratch.binStart[bin]] = static_cast<uint32_t>(k); });
    return true;
}

// Calls f(part) for each part of the screen rectangle inside a damage
// rectangle, each rectangle once (from the first bin both share).
template <class Part>
void forEachDamagePart(const SurfaceData* surface, const ScreenRect& r, Part&& f) {
    const SceneScratch& scratch = sceneScratch();
    const int32_t columns = binColumns(surface);
    const int32_t left = std::max(r.x, 0), top = std::max(r.y, 0);
    const auto right = static_cast<int32_t>(std::min<int64_t>(int64_t{r.x} + r.w, surface->ScreenBuffer->width));
    const auto bottom = static_cast<int32_t>(std::min<int64_t>(int64_t{r.y} + r.h, surface->ScreenBuffer->height));
    if (left >= right || top >= bottom) return;
    const BinSpan span = binsOf(left, top, right, bottom);
    for (int32_t row = span.r0; row <= span.r1; ++row) {
        for (int32_t column = span.c0; column <= span.c1; ++column) {
            const size_t bin = static_cast<size_t>(row) * columns + column;
            for (uint32_t e = scratch.binStart[bin]; e < scratch.binStart[bin + 1]; ++e) {
                const DamageRect& d = scratch.damage[scratch.binned[e]];
                if ((column != span.c0 && (d.left >> kBinShift) < column) ||
                    (row != span.r0 && (d.top >> kBinShift) < row))
                    continue;
                const DamageRect c = inside(d, r);
                if (c.left < c.right && c.top < c.bottom) f(c);
            }
        }
    }
}

// The damage where the sprites overlap (current rectangles), when the first is
// drawn clipped: its whole rectangle is damage already when it is drawn whole.
// No erase or whole draw sets the cells there, so these rectangles set them.
void addOverUndrawn(SurfaceData* surface, std::vector<DamageRect>& damage) {
    for (const OverUndrawn& o : sceneScratch().overUndrawn) {
        const SpriteData* a = o.over;
        const SpriteData* b = o.under;
        if (a->DrawWhole) continue;
        const int64_t left = std::max(a->X, b->X), top = std::max(a->Y, b->Y);
        const int64_t right = std::min(int64_t{a->X} + spriteWidth(a), int64_t{b->X} + spriteWidth(b));
        const int64_t bottom = std::min(int64_t{a->Y} + spriteHeight(a), int64_t{b->Y} + spriteHeight(b));
        const size_t before = damage.size();
        addDamage(surface, damage, left, top, right - left, bottom - top);
        if (damage.size() == before) continue;
        const DamageRect& d = damage.back();
        markCells(surface, d.left, d.top, d.right - d.left, d.bottom - d.top);
    }
}

// After the marking, before the erase: sets DrawWhole on the sprites drawn whole
// and gathers the damage. False when the marked sprites are all to be drawn whole.
bool gatherDamage(SurfaceData* surface, const MarkedSprites& marked) {
    const PointerArray& list = surface->Sprites;
    SceneScratch& scratch = sceneScratch();
    if (!scratch.reserveDamage(size_t{2} * marked.count + scratch.overUndrawn.size() +
                               (marked.positions == nullptr ? size_t{2} * list.count : 0)))
        return false;
    int64_t area = 0;  // of the visible sprites to be drawn clipped
    marked.forEach(list, [&](SpriteData* s) {
        if (s->DrawPending && !s->DrawWhole && (!s->WasVisible || s->ErasePending)) s->DrawWhole = 1;
        const int32_t w = spriteWidth(s), h = spriteHeight(s);
        if (s->DrawPending && !s->DrawWhole) area += int64_t{w} * h;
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
    addOverUndrawn(surface, scratch.damage);
    if (area == 0 || !binDamage(surface)) return false;
    // Drawing within the damage pays only while the visits and the pixels the
    // clipped sprites draw add up to less than the sprites' own area: where
    // rectangles overlap one another, the clipped draws would copy the same
    // pixels again (bench row "composeFrame 1000_8_big / whole draws").
    int64_t cost = 0;
    marked.forEach(list, [&](const SpriteData* s) {
        if (cost >= area || !s->DrawPending || s->DrawWhole) return;
        forEachDamagePart(surface, onScreen(surface, s), [&](const DamageRect& c) {
            cost += kVisitPixels + int64_t{c.right - c.left} * (c.bottom - c.top);
        });
    });
    return cost < area;
}

// Draws the visible sprite inside each damage rectangle and records its drawn
// rectangle. Sets no cell: the damage's cells are set by its erases and draws.
void drawWithinDamage(SurfaceData* surface, SpriteData* sprite) {
    const ScreenRect r = onScreen(surface, sprite);
    forEachDamagePart(surface, r, [&](const DamageRect& c) {
        surface->Raster->maskedCopy(sprite->CachedImage, c.left - r.x, c.top - r.y, c.right - c.left, c.bottom - c.top,
                                    surface->ScreenBuffer, c.left, c.top);
    });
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
