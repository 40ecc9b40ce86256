// Update: one frame without pacing, whether or not the loop runs.
#include "engine/buffers.h"
#include "host/host_routines.h"
#include "surface/frame_loop.h"
#include "surface/surface_buffers.h"
#include "surface/surface_members.h"

// Neither tests nor changes Running; the reference held keeps the record valid
// if a handler drops the control during the frame.
extern "C" void surfaceUpdate(HostObject control) noexcept {
    if (control == nullptr) return;
    SurfaceData* surface = surfaceData(control);
    if (surface->Closed) return;
    host::TARNLockObject(control);
    if (surface->Raster != nullptr) checkSize(surface);
    if (!surface->Closed) performFrame(surface);
    releaseDeferredBuffers(surface);
    host::TARNUnlockObject(control);
}
