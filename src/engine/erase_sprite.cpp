// eraseSprite: restores the background where a sprite was last drawn.
#include "engine/buffers.h"
#include "engine/scene_geometry.h"
#include "raster/raster_services.h"

// Copies the drawn rectangle back from the TileBuffer, when it reaches the screen.
void eraseSprite(SurfaceData* surface, SpriteData* sprite) {
    OffscreenImage* screen = surface->ScreenBuffer;
    const OffscreenImage* tiles = surface->TileBuffer;
    if (screen == nullptr || tiles == nullptr || surface->Raster == nullptr) return;
    const int64_t sx = int64_t{sprite->DrawnX} - surface->ScrollX;
    const int64_t sy = int64_t{sprite->DrawnY} - surface->ScrollY;
    if (!spanReaches(sx, sprite->DrawnWidth, screen->width) || !spanReaches(sy, sprite->DrawnHeight, screen->height))
        return;
    // Reaching the screen keeps both within 32 bits.
    const auto x = static_cast<int32_t>(sx);
    const auto y = static_cast<int32_t>(sy);
    surface->Raster->maskedCopy(tiles, x + surface->TileOriginX, y + surface->TileOriginY, sprite->DrawnWidth,
                                sprite->DrawnHeight, screen, x, y);
    markCells(surface, x, y, sprite->DrawnWidth, sprite->DrawnHeight);
}
