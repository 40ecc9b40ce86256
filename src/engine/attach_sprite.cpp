// attachSprite: puts a sprite on a surface, in priority order, with its image
// from the surface's picture cache and, when it has a group, in its collision
// tracker.
#include "engine/collision_tracker.h"
#include "engine/picture_cache.h"
#include "engine/sprite_list.h"
#include "host/host_routines.h"

// Attaches the sprite; when the list cannot grow, the sprite ends up attached nowhere.
void attachSprite(SurfaceData* surface, SpriteData* sprite) {
    if (sprite->Surface == surface) return;
    if (sprite->Surface != nullptr) detachSprite(sprite->Surface, sprite);
    if (!surface->Sprites.append(sprite)) return;
    sprite->Surface = surface;
    reorderSprite(surface, sprite);
    host::TARNLockObject(sprite->HostObject);
    // Nothing of the sprite is in this surface's ScreenBuffer yet, whatever its
    // flags say from an earlier surface: the next composition draws it.
    sprite->NeedsRedraw = 1;
    if (sprite->Image != nullptr) sprite->CachedImage = acquireImage(surface, sprite->Image);
    if (surface->Collisions != nullptr) surface->Collisions->addSprite(sprite);
}
