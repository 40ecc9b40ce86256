// The constructor hook: a new surface's defaults. The host hands the record
// over zero-filled, and every field not set here stays zero.
#include "surface/surface_data.h"
#include "surface/surface_members.h"

// Does not depend on TARNinRuntime: the design environment shows the same defaults.
extern "C" void surfaceConstructorHook(HostObject control) noexcept {
    if (control == nullptr) return;
    SurfaceData* surface = surfaceData(control);
    surface->Sprites.step = 64;
    surface->Pictures.step = 16;
    surface->Depth = 8;
    surface->Control = control;
    surface->Running = 0;
    surface->Closed = 0;
    surface->Raster = nullptr;
    surface->ScreenBuffer = nullptr;
    surface->TileBuffer = nullptr;
    surface->BackdropImage = nullptr;
    surface->GridCells = nullptr;
    surface->Collisions = nullptr;
    surface->Backdrop = nullptr;
    surface->TileOriginX = 64;
    surface->TileOriginY = 64;
    surface->ClickToStop = 1;
}
