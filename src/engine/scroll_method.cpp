// The Scroll method: moves the view over the surface by (dx, dy).
#include "engine/compose_frame.h"
#include "surface/surface_buffers.h"
#include "surface/surface_data.h"
#include "surface/surface_members.h"

// Shifts the buffers, then composes at once unless the frame loop will.
extern "C" void surfaceScroll(HostObject control, int32_t dx, int32_t dy) noexcept {
    if (control == nullptr || (dx == 0 && dy == 0)) return;
    SurfaceData* surface = surfaceData(control);
    if (surface->FillingTiles) return;
    scrollBuffers(surface, dx, dy);
    if (surface->Closed) {
        releaseDeferredBuffers(surface);  // a PaintTile handler closed the surface
        return;
    }
    if (surface->ScreenBuffer != nullptr && !surface->Running) composeFrame(surface);
}
