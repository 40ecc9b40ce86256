// drawSprite: draws a visible sprite through its mask and records where.
#include "engine/buffers.h"
#include "engine/scene_geometry.h"
#include "raster/raster_services.h"

// Draws the sprite when it is visible and has an image; records the drawn
// rectangle in every case.
void drawSprite(SurfaceData* surface, SpriteData* sprite) {
    OffscreenImage* image = sprite->CachedImage;
    const int32_t w = spriteWidth(sprite);
    const int32_t h = spriteHeight(sprite);
    OffscreenImage* screen = surface->ScreenBuffer;
    if (sprite->Visible && image != nullptr && screen != nullptr && surface->Raster != nullptr) {
        const int64_t sx = int64_t{sprite->X} - surface->ScrollX;
        const int64_t sy = int64_t{sprite->Y} - surface->ScrollY;
        if (fits32(sx) && fits32(sy)) {
            surface->Raster->maskedCopy(image, 0, 0, w, h, screen, static_cast<int32_t>(sx),
                                        static_cast<int32_t>(sy));
            markCells(surface, static_cast<int32_t>(sx), static_cast<int32_t>(sy), w, h);
        }
    }
    sprite->DrawnX = sprite->X;
    sprite->DrawnY = sprite->Y;
    sprite->DrawnWidth = w;
    sprite->DrawnHeight = h;
    sprite->NeedsRedraw = 0;
}
