// A surface's buffers: the ScreenBuffer (the control's size), the TileBuffer
// (the background with a margin of at least one tile on every side), the
// backdrop image and the DirtyGrid of kCellSize square cells. A surface closed by
// a PaintTile handler keeps them until the tile fill that ran the handler is
// over, since that fill is still drawing into the TileBuffer.
#pragma once

#include <cstdint>

#include "surface/surface_data.h"

// Rebuilds the buffers when there are none or the control's size changed.
void checkSize(SurfaceData* surface);
// Remakes and refills every buffer and marks every visible sprite for redrawing.
void rebuildBuffers(SurfaceData* surface);
// Destroys Raster, ScreenBuffer, TileBuffer and BackdropImage and frees GridCells.
void releaseSurfaceBuffers(SurfaceData* surface);
// For a surface closed during a tile fill, once no fill runs any more: releases
// what its close hook left in place. Does nothing for an open surface.
void releaseDeferredBuffers(SurfaceData* surface);

// Paints the whole TileBuffer.
void fillTileBuffer(SurfaceData* surface);
// Paints every tile that the TileBuffer rectangle touches: backdrop, then PaintTile.
void fillTiles(SurfaceData* surface, int32_t x, int32_t y, int32_t width, int32_t height);
// Paints the tiles of columns firstColumn..lastColumn and rows firstRow..lastRow of
// the surface's tile grid into the TileBuffer: backdrop, then PaintTile, row by row.
void fillTileRange(SurfaceData* surface, int32_t firstColumn, int32_t lastColumn, int32_t firstRow, int32_t lastRow);
// Repaints one background tile on the program's request and marks what it
// painted over; the next composition presents it.
void repaintTile(SurfaceData* surface, int32_t column, int32_t row);

// Sets the cells that the screen rectangle touches.
void markCells(SurfaceData* surface, int32_t x, int32_t y, int32_t width, int32_t height);
