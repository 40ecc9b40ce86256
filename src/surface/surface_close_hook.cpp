// The close hook: closes every attached sprite, last first, then releases
// everything the surface owns and drops every host reference it holds. It marks
// the surface closed so that a frame loop still running ends after its pass.
#include <cstdlib>

#include "engine/collision_tracker.h"
#include "engine/picture_cache.h"
#include "host/host_routines.h"
#include "raster/offscreen_image.h"
#include "sprite/sprite_members.h"
#include "surface/surface_buffers.h"
#include "surface/surface_members.h"

namespace {

// Each sprite's Close takes it out of Sprites; the index is re-checked because
// the list shrinks under the loop.
void closeSprites(SurfaceData* surface) {
    for (uint32_t i = surface->Sprites.count; i-- > 0;) {
        if (i >= surface->Sprites.count) continue;
        spriteClose(static_cast<SpriteData*>(surface->Sprites[i])->HostObject);
    }
}

// Entries are destroyed last first: image, picture reference, then the entry.
void destroyPictureCache(SurfaceData* surface) {
    for (uint32_t i = surface->Pictures.count; i-- > 0;) {
        auto* entry = static_cast<PictureCacheEntry*>(surface->Pictures[i]);
        delete entry->image;
        host::TARNUnlockObject(entry->picture);
        std::free(entry);
    }
    surface->Pictures.release();
}

}  // namespace

// Running, GridRows and GridColumns are left as they are.
extern "C" void surfaceCloseHook(HostObject control) noexcept {
    if (control == nullptr) return;
    SurfaceData* surface = surfaceData(control);
    surface->Closed = 1;
    closeSprites(surface);
    // A PaintTile handler closing the surface returns into a fill that still draws
    // into the TileBuffer: the buffers then go when that fill is over.
    if (!surface->FillingTiles) releaseSurfaceBuffers(surface);
    if (CollisionTracker* tracker = surface->Collisions) {
        surface->Collisions = nullptr;
        CollisionTracker::release(tracker);
    }
    if (surface->Backdrop != nullptr) {
        host::TARNUnlockObject(surface->Backdrop);
        surface->Backdrop = nullptr;
    }
    destroyPictureCache(surface);
    surface->Sprites.release();
}
