// The open hook: at run time the surface gets its raster services and, when the
// program handles Collision now, its collision tracker. It builds no buffers.
#include <new>

#include "engine/collision_tracker.h"
#include "host/host_routines.h"
#include "host/records.h"
#include "raster/raster_services.h"
#include "surface/surface_members.h"

// In the design environment a surface creates nothing; opening twice makes nothing twice.
extern "C" void surfaceOpenHook(HostObject control) noexcept {
    if (control == nullptr) return;
    SurfaceData* surface = surfaceData(control);
    surface->Closed = 0;
    if (!host::TARNinRuntime()) return;
    if (surface->Raster == nullptr) surface->Raster = new (std::nothrow) RasterServices;
    if (surface->Collisions != nullptr) return;
    if (surfaceEventHandler(control, SurfaceEvent::Collision) == nullptr) return;
    surface->Collisions = CollisionTracker::create(surface);
}
