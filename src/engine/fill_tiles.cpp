// fillTiles: paints the tiles that a TileBuffer rectangle touches.
#include "engine/buffers.h"
#include "engine/scene_geometry.h"

// The last tile is the one of the first pixel past the rectangle, so a rectangle
// ending on a tile boundary takes the next tile too, and one of width 0 one tile.
void fillTiles(SurfaceData* surface, int32_t x, int32_t y, int32_t width, int32_t height) {
    const int64_t sx = int64_t{x} + surface->ScrollX - surface->TileOriginX;
    const int64_t sy = int64_t{y} + surface->ScrollY - surface->TileOriginY;
    fillTileRange(surface, static_cast<int32_t>(cellIndexWide(sx, kTileSize)),
                  static_cast<int32_t>(cellIndexWide(sx + width, kTileSize)),
                  static_cast<int32_t>(cellIndexWide(sy, kTileSize)),
                  static_cast<int32_t>(cellIndexWide(sy + height, kTileSize)));
}
