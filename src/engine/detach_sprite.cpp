// detachSprite: takes a sprite off its surface, restoring the background where it
// was drawn and marking the sprites whose pixels that restoration painted over.
#include "engine/buffers.h"
#include "engine/collision_tracker.h"
#include "engine/picture_cache.h"
#include "engine/scene_index.h"
#include "engine/sprite_list.h"
#include "host/host_routines.h"

// Erases the sprite, gives back its image, and removes it from the tracker and the
// list. A closed surface is not drawn again, so nothing is erased there, and the
// scene walks' scratch storage goes with its last sprite.
void detachSprite(SurfaceData* surface, SpriteData* sprite) {
    if (surface->ScreenBuffer != nullptr && surface->TileBuffer != nullptr && !surface->Closed) {
        eraseSprite(surface, sprite);
        // Between compositions Visible tells which sprites are in the ScreenBuffer
        // (WasVisible lags one composition behind); both are taken, so that a
        // sprite that came on screen at the last composition is redrawn too.
        for (uint32_t i = 0; i < surface->Sprites.count; ++i) {
            auto* other = static_cast<SpriteData*>(surface->Sprites[i]);
            if ((other->Visible || other->WasVisible) && !other->ErasePending &&
                drawnRectsOverlap(sprite, other))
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
