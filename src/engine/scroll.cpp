// scrollBuffers: moves the view by shifting the TileBuffer and ScreenBuffer in
// place, painting only the tiles and the screen strip that come into view.
#include "engine/scroll.h"

#include <cstdlib>

#include "engine/buffers.h"
#include "engine/change_marking.h"
#include "engine/geometry.h"
#include "host/wrapping.h"
#include "raster/raster_services.h"

// scrollBuffers: moves the view by shifting the TileBuffer and ScreenBuffer in
// place, painting only the tiles and the screen strip that come into view.
namespace {

// Moves one tile origin by delta and keeps it within 0 to 128: each time it
// leaves that range the TileBuffer shifts by a tile and the column or row that
// comes in is painted. When more tiles would come in than the TileBuffer holds,
// the origin lands where the shifts would leave it and the whole TileBuffer is
// painted once instead.
void moveTileOrigin(SurfaceData* surface, int32_t& origin, int64_t delta, bool horizontal) {
    int64_t moved = int64_t{origin} + delta;
    int64_t steps = 0;
    if (moved < 0) steps = (-moved + kTileSize - 1) / kTileSize;
    if (moved > 2 * kTileSize) steps = -((moved - 2 * kTileSize + kTileSize - 1) / kTileSize);
    const int64_t across = horizontal ? surface->TileBuffer->width : surface->TileBuffer->height;
    if (std::llabs(steps) > across / kTileSize) {
        origin = static_cast<int32_t>(moved + steps * kTileSize);
        fillTileBuffer(surface);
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
        // The strip that came in is kTileSize wide; when the tile grid does not
        // line up with the TileBuffer (a scroll position set directly) it
        // touches two columns or rows of tiles, and both are painted.
        constexpr int32_t kStrip = kTileSize - 1;  // fillTiles paints up to the pixel past its rectangle
        if (horizontal) {
            if (steps > 0)
                fillTiles(surface, 0, 0, kStrip, tiles->height);
            else
                fillTiles(surface, tiles->width - kTileSize, 0, kStrip, tiles->height);
        } else {
            if (steps > 0)
                fillTiles(surface, 0, 0, tiles->width, kStrip);
            else
                fillTiles(surface, 0, tiles->height - kTileSize, tiles->width, kStrip);
        }
    }
}

// Shifts the ScreenBuffer with the view and refills what the shift uncovered
// from the TileBuffer; a move of a whole width or height refills everything.
void shiftScreen(SurfaceData* surface, int32_t dx, int32_t dy) {
    OffscreenImage* screen = surface->ScreenBuffer;
    const OffscreenImage* tiles = surface->TileBuffer;
    RasterServices* raster = surface->Raster;
    const int32_t W = screen->width;
    const int32_t H = screen->height;
    const int32_t ox = surface->TileOriginX;
    const int32_t oy = surface->TileOriginY;
    if (W <= 0 || H <= 0) return;
    if (std::llabs(int64_t{dx}) >= W || std::llabs(int64_t{dy}) >= H) {
        raster->maskedCopy(tiles, ox, oy, W, H, screen, 0, 0);
        return;
    }
    screen->shift(s16(-dx), s16(-dy));
    if (dx < 0) raster->maskedCopy(tiles, ox, oy, -dx, H, screen, 0, 0);
    if (dx > 0) raster->maskedCopy(tiles, W - dx + ox, oy, dx, H, screen, W - dx, 0);
    if (dy < 0) raster->maskedCopy(tiles, ox, oy, W, -dy, screen, 0, 0);
    if (dy > 0) raster->maskedCopy(tiles, ox, H - dy + oy, W, dy, screen, 0, H - dy);
}

}  // namespace

// Refused while PaintTile handlers run for this surface (the tiles being painted
// would move under them). A rebuild asked for by a handler runs at the end; a
// handler that closes the surface ends the scroll.
void scrollBuffers(SurfaceData* surface, int32_t dx, int32_t dy) {
    if (surface->FillingTiles) return;
    if (surface->TileBuffer == nullptr) rebuildBuffers(surface);
    if (surface->TileBuffer == nullptr) return;

    const int32_t oldScrollX = surface->ScrollX;
    const int32_t oldScrollY = surface->ScrollY;
    surface->ScrollX = add32(oldScrollX, dx);
    moveTileOrigin(surface, surface->TileOriginX, dx, true);
    surface->ScrollY = add32(oldScrollY, dy);
    if (!surface->Closed) moveTileOrigin(surface, surface->TileOriginY, dy, false);
    if (surface->Closed) return;

    OffscreenImage* screen = surface->ScreenBuffer;
    if (screen != nullptr) {
        shiftScreen(surface, dx, dy);
        markCells(surface, 0, 0, screen->width, screen->height);
        // A sprite that reached past the edge coming into view misses that part
        // in the shifted ScreenBuffer. Positions are taken before the scroll.
        const int64_t W = screen->width;
        const int64_t H = screen->height;
        for (uint32_t i = 0; i < surface->Sprites.count; ++i) {
            auto* s = static_cast<SpriteData*>(surface->Sprites[i]);
            if (!s->Visible || s->CachedImage == nullptr) continue;
            const int64_t sx = int64_t{s->X} - oldScrollX;
            const int64_t sy = int64_t{s->Y} - oldScrollY;
            if ((dx > 0 && sx + s->CachedImage->width > W) || (dx < 0 && sx < 0) ||
                (dy > 0 && sy + s->CachedImage->height > H) || (dy < 0 && sy < 0))
                markForDraw(surface, s);
        }
    }
    if (surface->RebuildDeferred) rebuildBuffers(surface);
}
