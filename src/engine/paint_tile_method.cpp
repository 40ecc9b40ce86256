// The PaintTile method: repaints one background tile; the next frame shows it.
#include "engine/compose_frame.h"
#include "surface/surface_buffers.h"
#include "surface/surface_data.h"
#include "surface/surface_members.h"

// Repaints the tile at column xpos, row ypos of the surface's tile grid.
extern "C" void surfacePaintTile(HostObject control, int32_t xpos, int32_t ypos) noexcept {
    if (control == nullptr) return;
    SurfaceData* surface = surfaceData(control);
    repaintTile(surface, xpos, ypos);
    releaseDeferredBuffers(surface);  // when a PaintTile handler closed the surface
}
