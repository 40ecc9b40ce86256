// scrollBuffers: moves the view by shifting the TileBuffer and ScreenBuffer in
// place, painting only the tiles and the screen strip that come into view.
#include "engine/scroll.h"

#include <cstdlib>

#include "engine/buffers.h"
#include "engine/change_marking.h"
#include "engine/geometry.h"
#include "engine/scene_state.h"
#include "host/wrapping.h"
#include "raster/raster_services.h"

namespace {

// True when the tile grid lines up with the TileBuffer along one axis: the
// surface position of its first pixel is a multiple of a tile. It does unless
// the program wrote the scroll position directly.
bool gridLinesUp(const SurfaceData* surface, bool horizontal) {
    const int64_t first = horizontal ? int64_t{surface->ScrollX} - surface->TileOriginX
                                     : int64_t{surface->ScrollY} - surface->TileOriginY;
    return first % kTileSize == 0;
}

// Paints the tiles of the strip, one tile wide, that a shift of the TileBuffer
// brought in at its leading (first) or trailing edge. On the grid that is one
// column or row of tiles, passed as the rectangle whose tiles are exactly it (at
// the leading edge that takes the tile before tile 0 as well, as cellIndex counts
// 0). Off the grid the strip touches two columns or rows, and both are painted,
// so that none of it keeps what the shift left there.
void paintStrip(SurfaceData* surface, bool horizontal, bool leading) {
    const OffscreenImage* tiles = surface->TileBuffer;
    const int32_t across = horizontal ? tiles->width : tiles->height;
    if (gridLinesUp(surface, horizontal)) {
        const int32_t at = leading ? 0 : across - (kTileSize - 1);
        const int32_t length = leading ? 1 : 0;
        if (horizontal)
            fillTiles(surface, at, 0, length, tiles->height);
        else
            fillTiles(surface, 0, at, tiles->width, length);
        return;
    }
    const int64_t start = (horizontal ? int64_t{surface->ScrollX} - surface->TileOriginX
                                      : int64_t{surface->ScrollY} - surface->TileOriginY) +
                          (leading ? 0 : across - kTileSize);
    const auto first = static_cast<int32_t>(floorDiv(start, kTileSize));
    const auto last = static_cast<int32_t>(floorDiv(start + kTileSize - 1, kTileSize));
    const int64_t other = horizontal ? int64_t{surface->ScrollY} - surface->TileOriginY
                                     : int64_t{surface->ScrollX} - surface->TileOriginX;
    const int32_t otherLength = horizontal ? tiles->height : tiles->width;
    const auto otherFirst = static_cast<int32_t>(cellIndex(other, kTileSize));
    const auto otherLast = static_cast<int32_t>(cellIndex(other + otherLength, kTileSize));
    if (horizontal)
        fillTileRange(surface, first, last, otherFirst, otherLast);
    else
        fillTileRange(surface, otherFirst, otherLast, first, last);
}

// What `steps` shifts of the TileBuffer by a tile, each painting nothing, leave:
// the strip each shift uncovers keeps its pixels, so once the shifts outnumber
// the tiles across, every column (or row) of tiles is the one that stood at the
// edge the pixels move away from.
void smearEdgeTiles(SurfaceData* surface, int64_t steps, bool horizontal) {
    OffscreenImage* tiles = surface->TileBuffer;
    const int32_t across = (horizontal ? tiles->width : tiles->height) / kTileSize;
    const int32_t edge = steps > 0 ? 0 : across - 1;
    for (int32_t k = 0; k < across; ++k) {
        if (k == edge) continue;
        if (horizontal)
            surface->Raster->maskedCopy(tiles, edge * kTileSize, 0, kTileSize, tiles->height, tiles, k * kTileSize, 0);
        else
            surface->Raster->maskedCopy(tiles, 0, edge * kTileSize, tiles->width, kTileSize, tiles, 0, k * kTileSize);
    }
}

// True when laying the backdrop paints every pixel of the tiles it lays.
bool backdropLays(const SurfaceData* surface) {
    const OffscreenImage* backdrop = surface->BackdropImage;
    return backdrop != nullptr && backdrop->bits != nullptr && backdrop->width > 0 && backdrop->height > 0;
}

// Moves one tile origin by delta and keeps it within 0 to 128: each time it
// leaves that range the TileBuffer shifts by a tile and the column or row that
// comes in is painted, raising its PaintTile events. Without a PaintTile handler
// nothing sees the steps: when more tiles would come in than the TileBuffer
// holds, the origin lands where the steps would leave it and the TileBuffer gets
// at once the pixels the steps leave: the backdrop laid anew over all of it, or
// without one, its edge tiles spread over it (bench row "Scroll far / one tile
// at a time, without a PaintTile handler").
void moveTileOrigin(SurfaceData* surface, int32_t& origin, int64_t delta, bool horizontal) {
    int64_t moved = int64_t{origin} + delta;
    int64_t steps = 0;
    if (moved < 0) steps = (-moved + kTileSize - 1) / kTileSize;
    if (moved > 2 * kTileSize) steps = -((moved - 2 * kTileSize + kTileSize - 1) / kTileSize);
    const int64_t across = horizontal ? surface->TileBuffer->width : surface->TileBuffer->height;
    if (std::llabs(steps) > across / kTileSize && (plainPaths(surface) & kPlainStrip) == 0 &&
        surfaceEventHandler(surface->Control, SurfaceEvent::PaintTile) == nullptr) {
        origin = static_cast<int32_t>(moved + steps * kTileSize);
        if (backdropLays(surface))
            fillTileBuffer(surface);
        else
            smearEdgeTiles(surface, steps, horizontal);
        return;
    }
    origin = static_cast<int32_t>(moved);
    for (; steps != 0; steps += steps > 0 ? -1 : 1) {
        OffscreenImage* tiles = surface->TileBuffer;
        if (surface->Closed || tiles == nullptr) return;  // a PaintTile handler closed the surface
        const int16_t shift = steps > 0 ? kTileSize : -kTileSize;
        if (horizontal) {
            tiles->shift(shift, 0);
        } else {
            tiles->shift(0, shift);
        }
        origin += shift;
        paintStrip(surface, horizontal, steps > 0);
    }
}

// Shifts the ScreenBuffer with the view and refills what the shift uncovered
// from the TileBuffer; a move of a whole width or height refills everything.
void shiftScreen(SurfaceData* surface, int64_t dx, int64_t dy) {
    OffscreenImage* screen = surface->ScreenBuffer;
    const OffscreenImage* tiles = surface->TileBuffer;
    RasterServices* raster = surface->Raster;
    const int32_t W = screen->width;
    const int32_t H = screen->height;
    const int32_t ox = surface->TileOriginX;
    const int32_t oy = surface->TileOriginY;
    if (W <= 0 || H <= 0) return;
    if (std::llabs(dx) >= W || std::llabs(dy) >= H) {
        raster->maskedCopy(tiles, ox, oy, W, H, screen, 0, 0);
        return;
    }
    const auto x = static_cast<int32_t>(dx);
    const auto y = static_cast<int32_t>(dy);
    screen->shift(s16(-x), s16(-y));
    if (x < 0) raster->maskedCopy(tiles, ox, oy, -x, H, screen, 0, 0);
    if (x > 0) raster->maskedCopy(tiles, W - x + ox, oy, x, H, screen, W - x, 0);
    if (y < 0) raster->maskedCopy(tiles, ox, oy, W, -y, screen, 0, 0);
    if (y > 0) raster->maskedCopy(tiles, ox, H - y + oy, W, y, screen, 0, H - y);
}

}  // namespace

// Refused while PaintTile handlers run for this surface (the tiles being painted
// would move under them). A rebuild asked for by a handler runs at the end; a
// handler that closes the surface ends the scroll.
void scrollBuffers(SurfaceData* surface, int32_t dx, int32_t dy) {
    if (surface->FillingTiles) return;
    if (surface->TileBuffer == nullptr) rebuildBuffers(surface);
    if (surface->TileBuffer == nullptr) return;
    followView(surface);

    const int32_t oldScrollX = surface->ScrollX;
    const int32_t oldScrollY = surface->ScrollY;
    surface->ScrollX = add32(oldScrollX, dx);
    moveTileOrigin(surface, surface->TileOriginX, dx, true);
    surface->ScrollY = add32(oldScrollY, dy);
    if (!surface->Closed) moveTileOrigin(surface, surface->TileOriginY, dy, false);
    if (surface->Closed) return;

    OffscreenImage* screen = surface->ScreenBuffer;
    if (screen != nullptr) {
        // The ScreenBuffer moves as the view does where the 64-bit geometry
        // places sprites: a view that wrapped past an end of the 32-bit range
        // moved by about 2^32 and keeps nothing on screen. The TileBuffer moved
        // by (dx, dy), since the backdrop repeats at wrapped positions.
        const int64_t moveX = int64_t{surface->ScrollX} - oldScrollX;
        const int64_t moveY = int64_t{surface->ScrollY} - oldScrollY;
        shiftScreen(surface, moveX, moveY);
        markCells(surface, 0, 0, screen->width, screen->height);
        // A sprite that reached past the edge coming into view misses that part
        // in the shifted ScreenBuffer. Positions are taken before the scroll.
        const int64_t W = screen->width;
        const int64_t H = screen->height;
        for (uint32_t i = 0; i < surface->Sprites.count; ++i) {
            auto* s = spriteAt(surface->Sprites, i);
            if (!s->Visible || s->CachedImage == nullptr) continue;
            const int64_t sx = int64_t{s->X} - oldScrollX;
            const int64_t sy = int64_t{s->Y} - oldScrollY;
            if ((moveX > 0 && sx + s->CachedImage->width > W) || (moveX < 0 && sx < 0) ||
                (moveY > 0 && sy + s->CachedImage->height > H) || (moveY < 0 && sy < 0))
                markForDraw(surface, i);
        }
    }
    viewShifted(surface);
    if (surface->RebuildDeferred) rebuildBuffers(surface);
}
