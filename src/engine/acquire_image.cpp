// acquireImage: one masked image per picture per surface, shared and counted.
#include <cstdlib>

#include "engine/picture_cache.h"
#include "engine/wrapping.h"
#include "host/host_routines.h"
#include "raster/raster_services.h"

// The picture's image, made at the surface's Depth on its first use. When the
// image or the entry cannot be had, nil, and no entry is kept: the sprite then
// holds no use to give back, and the next acquisition tries again.
OffscreenImage* acquireImage(SurfaceData* surface, HostObject picture) {
    if (picture == nullptr) return nullptr;
    PointerArray& cache = surface->Pictures;
    for (uint32_t i = cache.count; i-- > 0;) {
        auto* entry = static_cast<PictureCacheEntry*>(cache[i]);
        if (entry->picture == picture) {
            ++entry->useCount;
            return entry->image;
        }
    }
    if (surface->Raster == nullptr) return nullptr;
    auto* entry = static_cast<PictureCacheEntry*>(std::malloc(sizeof(PictureCacheEntry)));
    if (entry == nullptr) return nullptr;
    host::TARNLockObject(picture);
    entry->picture = picture;
    entry->image = surface->Raster->imageFromPicture(picture, s16(surface->Depth), true);
    entry->useCount = 1;
    if (entry->image == nullptr || !cache.append(entry)) {
        delete entry->image;
        host::TARNUnlockObject(picture);
        std::free(entry);
        return nullptr;
    }
    return entry->image;
}
