// A surface's buffers: building, checking and releasing them, painting the
// TileBuffer's tiles, repainting one tile, and marking DirtyGrid cells.
#include "engine/buffers.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/change_marking.h"
#include "engine/geometry.h"
#include "engine/scene_state.h"
#include "host/host_routines.h"
#include "host/records.h"
#include "host/wrapping.h"
#include "raster/pixel_rows.h"
#include "raster/raster_services.h"

namespace {

// Deletes what the pointer owns and clears it.
template <class Owned>
void destroy(Owned*& owned) {
    delete owned;
    owned = nullptr;
}

}  // namespace

// checkSize: keeps the buffers matched to the control's size.
// Rebuilds when a buffer is missing, the size changed, or a rebuild was deferred.
void checkSize(SurfaceData* surface) {
    HostRect r{};
    host::GetControlBounds(surface->Control, &r);
    const int32_t width = int32_t{r.right} - int32_t{r.left};
    const int32_t height = int32_t{r.bottom} - int32_t{r.top};
    const OffscreenImage* screen = surface->ScreenBuffer;
    if (screen == nullptr || surface->TileBuffer == nullptr || screen->width != width || screen->height != height ||
        surface->RebuildDeferred)
        rebuildBuffers(surface);
}

// rebuildBuffers: remakes the ScreenBuffer, TileBuffer, backdrop image and
// DirtyGrid for the control's present size, Depth and Backdrop.
namespace {

// One rebuild: new buffers, every cell set, the background laid, every visible
// sprite marked for redrawing.
void rebuildOnce(SurfaceData* surface) {
    RasterServices* raster = surface->Raster;
    HostRect r{};
    host::GetControlBounds(surface->Control, &r);
    const int16_t width = sub16(r.right, r.left);
    const int16_t height = sub16(r.bottom, r.top);
    const int16_t depth = s16(surface->Depth);

    // Where pixels are to be drawn (a size and a depth that have them) but a
    // buffer cannot have them (a control so large that the TileBuffer's side
    // passes 32767, or memory refused), the surface has no buffers at all: a
    // TileBuffer without pixels would erase nothing and leave sprites behind.
    const bool drawn = width > 0 && height > 0 && pixelFormatFor(depth) != nullptr;
    const auto hasPixels = [](const OffscreenImage* image) { return image != nullptr && image->bits != nullptr; };
    delete surface->TileBuffer;
    surface->TileBuffer =
        raster->blankImage(s16(tilesAround(width) * kTileSize), s16(tilesAround(height) * kTileSize), depth);
    destroy(surface->ScreenBuffer);
    if (!drawn || hasPixels(surface->TileBuffer)) surface->ScreenBuffer = raster->blankImage(width, height, depth);
    if (drawn && !(hasPixels(surface->TileBuffer) && hasPixels(surface->ScreenBuffer))) {
        destroy(surface->ScreenBuffer);
        destroy(surface->TileBuffer);
    }

    destroy(surface->BackdropImage);
    if (surface->Backdrop != nullptr)
        surface->BackdropImage = raster->imageFromPicture(surface->Backdrop, depth, false);

    // A control of no size (or a negative one) has no cells.
    const int32_t columns = cellsCovering(width);
    const int32_t rows = cellsCovering(height);
    std::free(surface->GridCells);
    surface->GridCells = nullptr;
    surface->GridColumns = columns;
    surface->GridRows = rows;
    const size_t cells = static_cast<size_t>(columns) * static_cast<size_t>(rows);
    if (cells > 0) {
        surface->GridCells = static_cast<uint8_t*>(std::malloc(cells));
        if (surface->GridCells != nullptr) std::memset(surface->GridCells, 1, cells);
    }

    stackingLost(surface);  // the new ScreenBuffer is blank until laid below, whatever a handler composes meanwhile
    fillTileBuffer(surface);
    if (surface->Closed) return;  // a PaintTile handler closed the surface

    OffscreenImage* screen = surface->ScreenBuffer;
    if (screen != nullptr && surface->TileBuffer != nullptr)
        raster->maskedCopy(surface->TileBuffer, surface->TileOriginX, surface->TileOriginY, screen->width,
                           screen->height, screen, 0, 0);
    screenLaid(surface);

    for (uint32_t i = 0; i < surface->Sprites.count; ++i) {
        auto* sprite = static_cast<SpriteData*>(surface->Sprites[i]);
        if (sprite->Visible) sprite->NeedsRedraw = 1;
    }
}

}  // namespace

// While PaintTile handlers run, the buffers they paint stay: a rebuild asked for
// then is deferred. A rebuild asked for during this rebuild's own tiles runs once
// more at its end; a further one waits for the next checkSize.
void rebuildBuffers(SurfaceData* surface) {
    if (surface->FillingTiles) {
        surface->RebuildDeferred = 1;
        return;
    }
    if (surface->Raster == nullptr) return;
    for (int pass = 0; pass < 2; ++pass) {
        surface->RebuildDeferred = 0;
        rebuildOnce(surface);
        if (!surface->RebuildDeferred || surface->Closed) return;
    }
}

// fillTileBuffer: paints the whole TileBuffer.
// Every tile that the TileBuffer shows, backdrop and PaintTile.
void fillTileBuffer(SurfaceData* surface) {
    const OffscreenImage* tiles = surface->TileBuffer;
    if (tiles == nullptr) return;
    fillTiles(surface, 0, 0, tiles->width, tiles->height);
}

// fillTiles: paints the tiles that a TileBuffer rectangle touches.
// The last tile is the one of the first pixel past the rectangle, so a rectangle
// ending on a tile boundary takes the next tile too, and one of width 0 one tile.
void fillTiles(SurfaceData* surface, int32_t x, int32_t y, int32_t width, int32_t height) {
    const int64_t sx = int64_t{x} + surface->ScrollX - surface->TileOriginX;
    const int64_t sy = int64_t{y} + surface->ScrollY - surface->TileOriginY;
    fillTileRange(
        surface, static_cast<int32_t>(cellIndex(sx, kTileSize)), static_cast<int32_t>(cellIndex(sx + width, kTileSize)),
        static_cast<int32_t>(cellIndex(sy, kTileSize)), static_cast<int32_t>(cellIndex(sy + height, kTileSize)));
}

// fillTileRange: lays the backdrop over a block of tiles, then lends each tile to
// the program's PaintTile handler, row by row, left to right.
namespace {

// The tiles whose 32-bit surface position (index * kTileSize) lies in one turn
// of the signed 32-bit range have indices in [-2^25, 2^25).
constexpr int64_t kTilesPerTurn = int64_t{1} << 26;
constexpr int64_t kFirstTileOfTurn = -(kTilesPerTurn / 2);

// The tile's position as a wrapping 32-bit coordinate.
int64_t wrappedTilePosition(int64_t index) {
    return (wrapInto(index - kFirstTileOfTurn, static_cast<int32_t>(kTilesPerTurn)) + kFirstTileOfTurn) * kTileSize;
}

// Calls run(first, last) for the runs of tiles [first, last] along one axis
// whose wrapped positions follow on without a jump.
template <class Run>
void forEachUnwrappedRun(int64_t first, int64_t last, Run&& run) {
    while (first <= last) {
        const int64_t offset = first - kFirstTileOfTurn;
        const int64_t turn = offset >= 0 ? offset / kTilesPerTurn : -((kTilesPerTurn - 1 - offset) / kTilesPerTurn);
        const int64_t runLast = std::min(last, (turn + 1) * kTilesPerTurn + kFirstTileOfTurn - 1);
        run(first, runLast);
        first = runLast + 1;
    }
}

// Lays the backdrop over tiles [firstColumn, lastColumn] x [firstRow, lastRow],
// whose top-left corner lies at (left, top) of the TileBuffer, within the
// TileBuffer. Each tile takes the backdrop's phase from its own wrapped 32-bit
// position, so it looks the same whichever way it comes to be painted.
void layBackdrop(SurfaceData* surface, int64_t firstColumn, int64_t lastColumn, int64_t firstRow, int64_t lastRow,
                 int64_t left, int64_t top) {
    const OffscreenImage* backdrop = surface->BackdropImage;
    OffscreenImage* tiles = surface->TileBuffer;
    if (backdrop == nullptr || backdrop->width <= 0 || backdrop->height <= 0) return;
    forEachUnwrappedRun(firstRow, lastRow, [&](int64_t row0, int64_t row1) {
        const int64_t runTop = top + (row0 - firstRow) * kTileSize;
        const int64_t y0 = std::max<int64_t>(runTop, 0);
        const int64_t y1 = std::min<int64_t>(runTop + (row1 - row0 + 1) * kTileSize, tiles->height);
        if (y1 <= y0) return;
        const int32_t phaseY = wrapInto(wrappedTilePosition(row0) + (y0 - runTop), backdrop->height);
        forEachUnwrappedRun(firstColumn, lastColumn, [&](int64_t column0, int64_t column1) {
            const int64_t runLeft = left + (column0 - firstColumn) * kTileSize;
            const int64_t x0 = std::max<int64_t>(runLeft, 0);
            const int64_t x1 = std::min<int64_t>(runLeft + (column1 - column0 + 1) * kTileSize, tiles->width);
            if (x1 <= x0) return;
            const int32_t phaseX = wrapInto(wrappedTilePosition(column0) + (x0 - runLeft), backdrop->width);
            surface->Raster->tiledCopy(backdrop, phaseX, phaseY, static_cast<int32_t>(x1 - x0),
                                       static_cast<int32_t>(y1 - y0), tiles, static_cast<int32_t>(x0),
                                       static_cast<int32_t>(y0));
        });
    });
}

}  // namespace

// Tiles outside the TileBuffer raise their event all the same; their position is
// pinned just outside the image, so that nothing of them lands in it. Painting
// stops when a handler closes the surface.
void fillTileRange(SurfaceData* surface, int32_t firstColumn, int32_t lastColumn, int32_t firstRow, int32_t lastRow) {
    OffscreenImage* tiles = surface->TileBuffer;
    if (tiles == nullptr || surface->Raster == nullptr) return;
    if (lastColumn < firstColumn || lastRow < firstRow) return;
    const int64_t px0 = int64_t{firstColumn} * kTileSize - surface->ScrollX + surface->TileOriginX;
    const int64_t py0 = int64_t{firstRow} * kTileSize - surface->ScrollY + surface->TileOriginY;
    layBackdrop(surface, firstColumn, lastColumn, firstRow, lastRow, px0, py0);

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

// repaintTile: repaints one background tile on the program's request and marks
// what it painted over; the next composition presents it.
// Builds the buffers first when there are none. Refused while PaintTile handlers
// run for this surface; a rebuild asked for by this tile's handler runs at the end.
void repaintTile(SurfaceData* surface, int32_t column, int32_t row) {
    if (surface->FillingTiles) return;
    if (surface->TileBuffer == nullptr || surface->ScreenBuffer == nullptr) rebuildBuffers(surface);
    if (surface->TileBuffer == nullptr || surface->ScreenBuffer == nullptr) return;
    followView(surface);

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
        surface->Raster->maskedCopy(surface->TileBuffer, x + surface->TileOriginX, y + surface->TileOriginY, kTileSize,
                                    kTileSize, screen, x, y);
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

// markCells: sets the DirtyGrid cells that a screen rectangle touches.
// The last column is the cell of the first pixel right of the rectangle: a right
// edge on a positive multiple of 128 takes the next column, one at exactly 0 none.
void markCells(SurfaceData* surface, int32_t x, int32_t y, int32_t width, int32_t height) {
    uint8_t* cells = surface->GridCells;
    if (cells == nullptr) return;
    const int64_t columns = surface->GridColumns;
    const int64_t firstColumn = std::max<int64_t>(cellIndex(x, kCellSize), 0);
    const int64_t lastColumn = std::min<int64_t>(cellIndex(int64_t{x} + width, kCellSize), columns - 1);
    const int64_t firstRow = std::max<int64_t>(cellIndex(y, kCellSize), 0);
    const int64_t lastRow = std::min<int64_t>(cellIndex(int64_t{y} + height, kCellSize), surface->GridRows - 1);
    if (firstColumn > lastColumn) return;
    for (int64_t row = firstRow; row <= lastRow; ++row)
        std::memset(cells + row * columns + firstColumn, 1, static_cast<size_t>(lastColumn - firstColumn + 1));
}

// Each is set to nil as it goes.
void releaseSurfaceBuffers(SurfaceData* surface) {
    destroy(surface->Raster);
    destroy(surface->ScreenBuffer);
    destroy(surface->TileBuffer);
    destroy(surface->BackdropImage);
    std::free(surface->GridCells);
    surface->GridCells = nullptr;
}

// Entry points that may have run PaintTile handlers call this before returning.
void releaseDeferredBuffers(SurfaceData* surface) {
    if (surface->Closed && !surface->FillingTiles) releaseSurfaceBuffers(surface);
}
