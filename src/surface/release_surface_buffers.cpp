// Releasing a surface's buffers, at once or after the tile fill that closed it.
#include <cstdlib>

#include "raster/raster_services.h"
#include "surface/surface_buffers.h"

// Each is set to nil as it goes.
void releaseSurfaceBuffers(SurfaceData* surface) {
    delete surface->Raster;
    surface->Raster = nullptr;
    delete surface->ScreenBuffer;
    surface->ScreenBuffer = nullptr;
    delete surface->TileBuffer;
    surface->TileBuffer = nullptr;
    delete surface->BackdropImage;
    surface->BackdropImage = nullptr;
    std::free(surface->GridCells);
    surface->GridCells = nullptr;
}

// Entry points that may have run PaintTile handlers call this before returning.
void releaseDeferredBuffers(SurfaceData* surface) {
    if (surface->Closed && !surface->FillingTiles) releaseSurfaceBuffers(surface);
}
