// A surface's picture cache: one masked image per picture, shared by the sprites
// that show it and counted. Entries are told apart by picture identity.
#pragma once

#include <cstdint>

#include "host/host_types.h"
#include "surface/surface_data.h"

class OffscreenImage;

struct PictureCacheEntry {
    HostObject picture;     // one host reference held
    OffscreenImage* image;  // owned; null only when it could not be allocated
    int32_t useCount;       // acquisitions not yet released; at least 1
};

// The image for the picture, made on its first use; nil for a nil picture.
OffscreenImage* acquireImage(SurfaceData* surface, HostObject picture);
// Gives back one use; the last one destroys the image and drops the picture.
void releaseImage(SurfaceData* surface, HostObject picture);
// Destroys every entry, last first (image, picture reference, entry), and the list's block.
void releasePictureCache(SurfaceData* surface);

// How many times any surface's cache handed an image out or took one back. A
// sprite's CachedImage changes only along with one of these, so a count that
// reads as before tells that no sprite's image changed in between (collision
// checks rely on it). Code that sets a CachedImage otherwise, or changes an
// image's size, counts itself with noteImageHandOver.
uint64_t imageHandOvers() noexcept;
void noteImageHandOver() noexcept;
