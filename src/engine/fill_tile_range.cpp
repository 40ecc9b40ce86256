// fillTileRange: lays the backdrop over a block of tiles, then lends each tile to
// the program's PaintTile handler, row by row, left to right.
#include <algorithm>

#include "engine/buffers.h"
#include "engine/scene_geometry.h"
#include "host/records.h"
#include "raster/raster_services.h"

namespace {

// The non-negative remainder of v by n (n > 0).
int32_t wrapInto(int64_t v, int32_t n) {
    const int64_t m = v % n;
    return static_cast<int32_t>(m < 0 ? m + n : m);
}

// Lays the backdrop, repeated from surface position (0, 0), over the part of the
// tiles' area that lies in the TileBuffer.
void layBackdrop(SurfaceData* surface, int64_t left, int64_t top, int64_t width, int64_t height) {
    const OffscreenImage* backdrop = surface->BackdropImage;
    OffscreenImage* tiles = surface->TileBuffer;
    if (backdrop == nullptr || backdrop->width <= 0 || backdrop->height <= 0) return;
    const int64_t x0 = std::max<int64_t>(left, 0);
    const int64_t y0 = std::max<int64_t>(top, 0);
    const int64_t x1 = std::min<int64_t>(left + width, tiles->width);
    const int64_t y1 = std::min<int64_t>(top + height, tiles->height);
    if (x1 <= x0 || y1 <= y0) return;
    // The surface position of (x0, y0), reduced by the backdrop's period.
    const int64_t surfaceX = x0 - surface->TileOriginX + surface->ScrollX;
    const int64_t surfaceY = y0 - surface->TileOriginY + surface->ScrollY;
    surface->Raster->tiledCopy(backdrop, wrapInto(surfaceX, backdrop->width), wrapInto(surfaceY, backdrop->height),
                               static_cast<int32_t>(x1 - x0), static_cast<int32_t>(y1 - y0), tiles,
                               static_cast<int32_t>(x0), static_cast<int32_t>(y0));
}

}  // namespace

// Tiles outside the TileBuffer raise their event all the same; their position is
// pinned just outside the image, so that nothing of them lands in it. Painting
// stops when a handler closes the surface.
void fillTileRange(SurfaceData* surface, int32_t firstColumn, int32_t lastColumn, int32_t firstRow,
                   int32_t lastRow) {
    OffscreenImage* tiles = surface->TileBuffer;
    if (tiles == nullptr || surface->Raster == nullptr) return;
    if (lastColumn < firstColumn || lastRow < firstRow) return;
    const int64_t px0 = int64_t{firstColumn} * kTileSize - surface->ScrollX + surface->TileOriginX;
    const int64_t py0 = int64_t{firstRow} * kTileSize - surface->ScrollY + surface->TileOriginY;
    const int64_t columns = int64_t{lastColumn} - firstColumn + 1;
    const int64_t rows = int64_t{lastRow} - firstRow + 1;
    layBackdrop(surface, px0, py0, columns * kTileSize, rows * kTileSize);

    void* handler = surfaceEventHandler(surface->Control, SurfaceEvent::PaintTile);
    if (handler == nullptr) return;
    const uint8_t wasFilling = surface->FillingTiles;
    surface->FillingTiles = 1;
    const int64_t maxX = tiles->width;
    const int64_t maxY = tiles->height;
    for (int64_t row = firstRow; row <= lastRow; ++row) {
        const int64_t py = std::clamp<int64_t>(py0 + (row - firstRow) * kTileSize, -kTileSize, maxY);
        for (int64_t column = firstColumn; column <= lastColumn; ++column) {
            const int64_t px = std::clamp<int64_t>(px0 + (column - firstColumn) * kTileSize, -kTileSize, maxX);
            tiles->paintTile(handler, surface->Control, static_cast<int32_t>(column), static_cast<int32_t>(row),
                             static_cast<int32_t>(px), static_cast<int32_t>(py));
            // A handler that closed the surface ends the painting.
            if (surface->Closed || surface->TileBuffer != tiles) {
                surface->FillingTiles = wasFilling;
                return;
            }
        }
    }
    surface->FillingTiles = wasFilling;
}
