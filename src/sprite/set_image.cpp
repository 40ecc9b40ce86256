// setImage: the one operation that changes a sprite's picture.
#include "engine/picture_cache.h"
#include "host/host_routines.h"
#include "sprite/sprite_members.h"

void setImage(SpriteData* sprite, HostObject picture) {
    // The new reference comes first, so a picture set again on the sprite that
    // shows it stays alive throughout.
    host::TARNLockObject(picture);
    if (sprite->CachedImage != nullptr) {
        if (sprite->Surface != nullptr) releaseImage(sprite->Surface, sprite->Image);
        sprite->CachedImage = nullptr;
    }
    if (sprite->Image != nullptr) host::TARNUnlockObject(sprite->Image);
    sprite->Image = picture;
    if (sprite->Surface != nullptr) sprite->CachedImage = acquireImage(sprite->Surface, picture);
    sprite->NeedsRedraw = 1;
}
