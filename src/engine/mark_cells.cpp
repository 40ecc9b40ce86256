// markCells: sets the DirtyGrid cells that a screen rectangle touches.
#include <algorithm>
#include <cstring>

#include "engine/buffers.h"
#include "engine/scene_geometry.h"

// The last column is the cell of the first pixel right of the rectangle: a right
// edge on a positive multiple of 128 takes the next column, one at exactly 0 none.
void markCells(SurfaceData* surface, int32_t x, int32_t y, int32_t width, int32_t height) {
    uint8_t* cells = surface->GridCells;
    if (cells == nullptr) return;
    const int64_t columns = surface->GridColumns;
    const int64_t firstColumn = std::max<int64_t>(cellIndexWide(x, kCellSize), 0);
    const int64_t lastColumn = std::min<int64_t>(cellIndexWide(int64_t{x} + width, kCellSize), columns - 1);
    const int64_t firstRow = std::max<int64_t>(cellIndexWide(y, kCellSize), 0);
    const int64_t lastRow = std::min<int64_t>(cellIndexWide(int64_t{y} + height, kCellSize), surface->GridRows - 1);
    if (firstColumn > lastColumn) return;
    for (int64_t row = firstRow; row <= lastRow; ++row)
        std::memset(cells + row * columns + firstColumn, 1, static_cast<size_t>(lastColumn - firstColumn + 1));
}
