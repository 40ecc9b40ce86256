// The sprite list: attaching, detaching and reordering sprites.
#include "engine/sprite_list.h"

#include "engine/buffers.h"
#include "engine/collision_tracker.h"
#include "engine/compose_frame.h"
#include "engine/geometry.h"
#include "engine/picture_cache.h"
#include "engine/scene_index.h"
#include "engine/scene_state.h"
#include "host/host_routines.h"

// attachSprite: puts a sprite on a surface, in priority order, with its image
// from the surface's picture cache and, when it has a group, in its collision
// tracker.
// Attaches the sprite; when the list cannot grow, the sprite ends up attached nowhere.
// The new surface's reference is taken before the old surface's goes, so that a
// sprite the caller holds no reference on of its own is not freed on the way.
void attachSprite(SurfaceData* surface, SpriteData* sprite) {
    if (sprite->Surface == surface) return;
    host::TARNLockObject(sprite->HostObject);
    if (sprite->Surface != nullptr) detachSprite(sprite->Surface, sprite);
    if (!surface->Sprites.append(sprite)) {
        host::TARNUnlockObject(sprite->HostObject);
        return;
    }
    sprite->Surface = surface;
    reorderSprite(surface, sprite);
    // Nothing of the sprite is in this surface's ScreenBuffer yet, whatever its
    // flags say from an earlier surface: the next composition draws it.
    sprite->NeedsRedraw = 1;
    if (sprite->Image != nullptr) sprite->CachedImage = acquireImage(surface, sprite->Image);
    if (surface->Collisions != nullptr) surface->Collisions->addSprite(sprite);
}

// detachSprite: takes a sprite off its surface, restoring the background where it
// was drawn and marking the sprites whose pixels that restoration painted over.
// Erases the sprite, gives back its image, and removes it from the tracker and the
// list. A closed surface is not drawn again, so nothing is erased there, and the
// scene walks' scratch storage goes with its last sprite.
void detachSprite(SurfaceData* surface, SpriteData* sprite) {
    if (surface->ScreenBuffer != nullptr && surface->TileBuffer != nullptr && !surface->Closed) {
        followView(surface);
        eraseSprite(surface, sprite);
        // Between compositions Visible tells which sprites are in the ScreenBuffer
        // (WasVisible lags one composition behind); both are taken, so that a
        // sprite that came on screen at the last composition is redrawn too.
        for (uint32_t i = 0; i < surface->Sprites.count; ++i) {
            auto* other = spriteAt(surface->Sprites, i);
            if ((other->Visible || other->WasVisible) && !other->ErasePending && drawnRectsOverlap(sprite, other))
                other->NeedsRedraw = 1;
        }
    }
    if (sprite->CachedImage != nullptr) {
        releaseImage(surface, sprite->Image);
        sprite->CachedImage = nullptr;
    }
    if (surface->Collisions != nullptr) surface->Collisions->removeSprite(sprite);
    if (sprite->Surface != surface) return;
    sprite->Surface = nullptr;
    for (uint32_t i = surface->Sprites.count; i-- > 0;) {
        if (surface->Sprites[i] == sprite) {
            surface->Sprites.removeAt(i);
            if (surface->Closed && surface->Sprites.count == 0) sceneScratch().release();
            host::TARNUnlockObject(sprite->HostObject);
            return;
        }
    }
}

// reorderSprite: restores ascending Priority after one sprite's priority changed.
// Moves the sprite by neighbour exchanges, passing only strictly greater (toward
// the front) or strictly smaller (toward the end) priorities. A move changes the
// list order of pairs without touching the screen: the sprite and every sprite
// whose drawn rectangle overlaps its own may then stand under an earlier one.
void reorderSprite(SurfaceData* surface, SpriteData* sprite) {
    PointerArray& list = surface->Sprites;
    uint32_t i = list.count;
    while (i > 0 && list.items[i - 1] != sprite) --i;
    if (i == 0) return;
    --i;
    const uint32_t from = i;
    const int32_t p = sprite->Priority;
    auto priorityAt = [&](uint32_t k) { return spriteAt(list, k)->Priority; };
    while (i > 0 && p < priorityAt(i - 1)) {
        list.items[i] = list.items[i - 1];
        list.items[--i] = sprite;
    }
    while (i + 1 < list.count && p > priorityAt(i + 1)) {
        list.items[i] = list.items[i + 1];
        list.items[++i] = sprite;
    }
    if (i == from) return;
    sprite->UnderEarlier = 1;
    for (uint32_t k = 0; k < list.count; ++k) {
        auto* other = spriteAt(list, k);
        if (drawnRectsOverlap(sprite, other)) other->UnderEarlier = 1;
    }
}
