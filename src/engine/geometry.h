// Exact geometry for the scene engine: the tile and cell grids, spans and
// overlaps. Positions are 32-bit and the differences between them (screen
// positions, far edges) are taken in 64 bits, so that a sprite or tile far from
// the screen never wraps around onto it. Within the signed 16-bit range every
// result equals the 16-bit arithmetic the host's coordinates are meant for.
#pragma once

#include <cstdint>

#include "raster/offscreen_image.h"
#include "sprite/sprite_data.h"
#include "surface/surface_data.h"

// The side of a DirtyGrid cell; tiles are kTileSize square.
inline constexpr int32_t kCellSize = 128;

// The tile or cell index of a coordinate: toward minus infinity, except that 0 gives -1.
constexpr int64_t cellIndex(int64_t v, int64_t n) {
    return v > 0 ? v / n : (v + 1) / n - 1;
}

// v / n rounded toward minus infinity (n > 0).
constexpr int64_t floorDiv(int64_t v, int64_t n) {
    return v >= 0 ? v / n : -((-v + n - 1) / n);
}

// The tiles across a TileBuffer side for a screen side of `length`: those
// covering it and one more on each side.
constexpr int32_t tilesAround(int32_t length) {
    return (length + kTileSize - 1) / kTileSize + 2;
}

// The cells needed to cover a length (0 for none or a negative one).
constexpr int32_t cellsCovering(int32_t length) {
    return length > 0 ? (length + kCellSize - 1) / kCellSize : 0;
}

// The sprite's size as composition sees it: its cached image's, or 0 without one.
inline int32_t spriteWidth(const SpriteData* sprite) {
    return sprite->CachedImage != nullptr ? sprite->CachedImage->width : 0;
}
inline int32_t spriteHeight(const SpriteData* sprite) {
    return sprite->CachedImage != nullptr ? sprite->CachedImage->height : 0;
}

// Where a surface coordinate lies on the screen: minus the view's position, in
// 64 bits, so that nothing far away wraps onto the screen.
inline int64_t screenX(const SurfaceData* surface, int64_t x) {
    return x - surface->ScrollX;
}
inline int64_t screenY(const SurfaceData* surface, int64_t y) {
    return y - surface->ScrollY;
}

// True when the span [start, start + length] reaches [0, limit): a span that ends
// exactly at 0 still counts, one that starts at limit does not.
constexpr bool spanReaches(int64_t start, int64_t length, int64_t limit) {
    return start < limit && start + length >= 0;
}

// True when a value fits a signed 32-bit field.
constexpr bool fits32(int64_t v) {
    return v >= INT32_MIN && v <= INT32_MAX;
}

// True when the half-open spans [a, a + la) and [b, b + lb) overlap, or a span of
// length 0 lies strictly inside the other.
constexpr bool spansOverlap(int64_t a, int64_t la, int64_t b, int64_t lb) {
    return a + la > b && b + lb > a;
}

// Strict overlap of two sprites' current rectangles (position and image size);
// rectangles that only share an edge do not overlap.
inline bool rectsOverlap(const SpriteData* a, const SpriteData* b) {
    return spansOverlap(a->X, spriteWidth(a), b->X, spriteWidth(b)) &&
           spansOverlap(a->Y, spriteHeight(a), b->Y, spriteHeight(b));
}

// Strict overlap of the rectangles where the sprites were last drawn.
inline bool drawnRectsOverlap(const SpriteData* a, const SpriteData* b) {
    return spansOverlap(a->DrawnX, a->DrawnWidth, b->DrawnX, b->DrawnWidth) &&
           spansOverlap(a->DrawnY, a->DrawnHeight, b->DrawnY, b->DrawnHeight);
}
