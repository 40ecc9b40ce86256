// The picture cache: acquiring and releasing one counted image per picture, and the count of those hand-overs.
#include "engine/picture_cache.h"

#include <cstdlib>

#include "host/host_routines.h"
#include "host/wrapping.h"
#include "raster/raster_services.h"

namespace {
uint64_t gHandOvers = 0;  // the library runs on one thread
}  // namespace

uint64_t imageHandOvers() noexcept {
    return gHandOvers;
}

void noteImageHandOver() noexcept {
    ++gHandOvers;
}

// acquireImage: one masked image per picture per surface, shared and counted.
// The picture's image, made at the surface's Depth on its first use. When the
// image or the entry cannot be had, nil, and no entry is kept: the sprite then
// holds no use to give back, and the next acquisition tries again.
OffscreenImage* acquireImage(SurfaceData* surface, HostObject picture) {
    noteImageHandOver();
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

// releaseImage: gives back one use of a picture's cached image.
// The last use destroys the image, drops the picture and removes the entry.
void releaseImage(SurfaceData* surface, HostObject picture) {
    noteImageHandOver();
    PointerArray& cache = surface->Pictures;
    for (uint32_t i = cache.count; i-- > 0;) {
        auto* entry = static_cast<PictureCacheEntry*>(cache[i]);
        if (entry->picture != picture) continue;
        if (--entry->useCount != 0) return;
        delete entry->image;
        host::TARNUnlockObject(entry->picture);
        std::free(entry);
        cache.removeAt(i);
        return;
    }
}

void releasePictureCache(SurfaceData* surface) {
    noteImageHandOver();
    for (uint32_t i = surface->Pictures.count; i-- > 0;) {
        auto* entry = static_cast<PictureCacheEntry*>(surface->Pictures[i]);
        delete entry->image;
        host::TARNUnlockObject(entry->picture);
        std::free(entry);
    }
    surface->Pictures.release();
}
