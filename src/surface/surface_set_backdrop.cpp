// The Backdrop setter: the surface holds one reference on its backdrop picture.
#include "engine/buffers.h"
#include "host/host_routines.h"
#include "raster/offscreen_image.h"
#include "surface/surface_buffers.h"
#include "surface/surface_members.h"

// The new reference is taken before the old one is dropped, so setting the same
// picture again cannot free it. A closed surface takes no new reference, since
// nothing would ever drop it.
extern "C" void surfaceSetBackdrop(HostObject control, int32_t, HostObject picture) noexcept {
    if (control == nullptr) return;
    SurfaceData* surface = surfaceData(control);
    if (surface->Closed) return;
    host::TARNLockObject(picture);
    if (surface->Backdrop != nullptr) host::TARNUnlockObject(surface->Backdrop);
    delete surface->BackdropImage;
    surface->BackdropImage = nullptr;
    surface->Backdrop = picture;
    if (host::TARNinRuntime() && surface->TileBuffer != nullptr) rebuildBuffers(surface);
    releaseDeferredBuffers(surface);
}
