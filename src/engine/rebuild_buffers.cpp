// rebuildBuffers: remakes the ScreenBuffer, TileBuffer, backdrop image and
// DirtyGrid for the control's present size, Depth and Backdrop.
#include <cstdlib>
#include <cstring>

#include "engine/buffers.h"
#include "engine/wrapping.h"
#include "host/host_routines.h"
#include "raster/raster_services.h"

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

    delete surface->ScreenBuffer;
    surface->ScreenBuffer = raster->blankImage(width, height, depth);

    const int32_t tileWidth = ((width + 63) / 64 + 2) * 64;
    const int32_t tileHeight = ((height + 63) / 64 + 2) * 64;
    delete surface->TileBuffer;
    surface->TileBuffer = raster->blankImage(s16(tileWidth), s16(tileHeight), depth);

    delete surface->BackdropImage;
    surface->BackdropImage = nullptr;
    if (surface->Backdrop != nullptr)
        surface->BackdropImage = raster->imageFromPicture(surface->Backdrop, depth, false);

    // A control of no size (or a negative one) has no cells.
    const int32_t columns = width > 0 ? (width + 127) / 128 : 0;
    const int32_t rows = height > 0 ? (height + 127) / 128 : 0;
    std::free(surface->GridCells);
    surface->GridCells = nullptr;
    surface->GridColumns = columns;
    surface->GridRows = rows;
    const size_t cells = static_cast<size_t>(columns) * static_cast<size_t>(rows);
    if (cells > 0) {
        surface->GridCells = static_cast<uint8_t*>(std::malloc(cells));
        if (surface->GridCells != nullptr) std::memset(surface->GridCells, 1, cells);
    }

    fillTileBuffer(surface);
    if (surface->Closed) return;  // a PaintTile handler closed the surface

    OffscreenImage* screen = surface->ScreenBuffer;
    if (screen != nullptr && surface->TileBuffer != nullptr)
        raster->maskedCopy(surface->TileBuffer, surface->TileOriginX, surface->TileOriginY, screen->width,
                           screen->height, screen, 0, 0);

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
