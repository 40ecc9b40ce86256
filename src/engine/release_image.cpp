// releaseImage: gives back one use of a picture's cached image.
#include <cstdlib>

#include "engine/picture_cache.h"
#include "host/host_routines.h"
#include "raster/offscreen_image.h"

// The last use destroys the image, drops the picture and removes the entry.
void releaseImage(SurfaceData* surface, HostObject picture) {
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
