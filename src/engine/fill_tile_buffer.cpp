// fillTileBuffer: paints the whole TileBuffer.
#include "engine/buffers.h"
#include "raster/offscreen_image.h"

// Every tile that the TileBuffer shows, backdrop and PaintTile.
void fillTileBuffer(SurfaceData* surface) {
    const OffscreenImage* tiles = surface->TileBuffer;
    if (tiles == nullptr) return;
    fillTiles(surface, 0, 0, tiles->width, tiles->height);
}
