// A surface's buffers and change marking: the ScreenBuffer (the control's size),
// the TileBuffer (the background with a margin of at least one 64-pixel tile on
// every side), the backdrop image and the DirtyGrid of 128 x 128 cells.
#pragma once

#include <cstdint>

#include "sprite/sprite_data.h"
#include "surface/surface_data.h"

inline constexpr int32_t kTileSize = 64;
inline constexpr int32_t kCellSize = 128;

// The tile or cell index of a coordinate: toward minus infinity, except that 0 gives -1.
constexpr int32_t cellIndex(int32_t v, int32_t n) {
    return v > 0 ? v / n : (v + 1) / n - 1;
}

// Rebuilds the buffers when there are none or the control's size changed.
void checkSize(SurfaceData* surface);
// Remakes and refills every buffer and marks every visible sprite for redrawing.
void rebuildBuffers(SurfaceData* surface);
// Paints the whole TileBuffer.
void fillTileBuffer(SurfaceData* surface);
// Paints every tile that the TileBuffer rectangle touches: backdrop, then PaintTile.
void fillTiles(SurfaceData* surface, int32_t x, int32_t y, int32_t width, int32_t height);
// Paints the tiles of columns firstColumn..lastColumn and rows firstRow..lastRow of
// the surface's tile grid into the TileBuffer: backdrop, then PaintTile, row by row.
void fillTileRange(SurfaceData* surface, int32_t firstColumn, int32_t lastColumn, int32_t firstRow,
                   int32_t lastRow);
// Sets the cells that the screen rectangle touches.
void markCells(SurfaceData* surface, int32_t x, int32_t y, int32_t width, int32_t height);
// Restores the sprite's drawn area of the ScreenBuffer from the TileBuffer.
void eraseSprite(SurfaceData* surface, SpriteData* sprite);
// Sets DrawPending on the sprite and on every overlapping visible sprite above it.
void markForDraw(SurfaceData* surface, SpriteData* sprite);
// Draws the sprite if visible and records its drawn rectangle.
void drawSprite(SurfaceData* surface, SpriteData* sprite);
// Overlap of the current rectangles, of the drawn rectangles.
bool rectsOverlap(const SpriteData* a, const SpriteData* b);
bool drawnRectsOverlap(const SpriteData* a, const SpriteData* b);
