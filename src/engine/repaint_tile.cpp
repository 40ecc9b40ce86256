// repaintTile: repaints one background tile on the program's request and marks
// what it painted over; the next composition presents it.
#include "engine/buffers.h"
#include "engine/compose_frame.h"
#include "engine/scene_geometry.h"
#include "raster/raster_services.h"

// Builds the buffers first when there are none. Refused while PaintTile handlers
// run for this surface; a rebuild asked for by this tile's handler runs at the end.
void repaintTile(SurfaceData* surface, int32_t column, int32_t row) {
    if (surface->FillingTiles) return;
    if (surface->TileBuffer == nullptr || surface->ScreenBuffer == nullptr) rebuildBuffers(surface);
    if (surface->TileBuffer == nullptr || surface->ScreenBuffer == nullptr) return;

    const int64_t tx = int64_t{column} * kTileSize;
    const int64_t ty = int64_t{row} * kTileSize;
    const int64_t sx = tx - surface->ScrollX;
    const int64_t sy = ty - surface->ScrollY;
    fillTileRange(surface, column, column, row, row);
    if (surface->Closed) return;  // the tile's handler closed the surface

    OffscreenImage* screen = surface->ScreenBuffer;
    // A tile that reaches the screen has a screen and TileBuffer position within 32 bits.
    const bool onScreen = spanReaches(sx, kTileSize, screen->width) && spanReaches(sy, kTileSize, screen->height);
    if (onScreen) {
        const auto x = static_cast<int32_t>(sx);
        const auto y = static_cast<int32_t>(sy);
        surface->Raster->maskedCopy(surface->TileBuffer, x + surface->TileOriginX, y + surface->TileOriginY,
                                    kTileSize, kTileSize, screen, x, y);
    }
    for (uint32_t i = 0; i < surface->Sprites.count; ++i) {
        auto* s = static_cast<SpriteData*>(surface->Sprites[i]);
        if (!s->Visible || s->DrawPending || s->CachedImage == nullptr) continue;
        if (spansOverlap(s->X, s->CachedImage->width, tx, kTileSize) &&
            spansOverlap(s->Y, s->CachedImage->height, ty, kTileSize))
            markForDraw(surface, s);
    }
    if (onScreen) markCells(surface, static_cast<int32_t>(sx), static_cast<int32_t>(sy), kTileSize, kTileSize);
    if (surface->RebuildDeferred) rebuildBuffers(surface);
}
