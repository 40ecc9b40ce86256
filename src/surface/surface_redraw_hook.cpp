// The redraw hook: shows what the last composition or rebuild left in the
// ScreenBuffer, building the buffers first when needed. It composes nothing.
#include "engine/buffers.h"
#include "engine/wrapping.h"
#include "host/host_routines.h"
#include "raster/raster_services.h"
#include "surface/surface_buffers.h"
#include "surface/surface_members.h"

// Nothing is drawn in the design environment or on a closed surface.
extern "C" void surfaceRedrawHook(HostObject control) noexcept {
    if (control == nullptr) return;
    SurfaceData* surface = surfaceData(control);
    HostRect bounds{};
    host::GetControlBounds(control, &bounds);
    const int16_t width = sub16(bounds.right, bounds.left);
    const int16_t height = sub16(bounds.bottom, bounds.top);
    if (!host::TARNinRuntime()) return;
    if (surface->Closed || surface->Raster == nullptr) return;
    checkSize(surface);
    // A PaintTile handler run by the rebuild may have closed the surface.
    if (surface->Closed) {
        releaseDeferredBuffers(surface);
        return;
    }
    if (surface->ScreenBuffer == nullptr) return;
    WindowTarget* target = surface->Raster->windowTarget(control);
    if (target == nullptr) return;
    surface->Raster->copyToWindow(surface->ScreenBuffer, 0, 0, width, height, target, 0, 0);
    delete target;
}
