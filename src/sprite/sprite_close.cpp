// Close: takes the sprite off its surface and drops its picture. The sprite holds
// a reference on itself meanwhile, so that the surface's reference going away
// cannot free it in the middle.
#include "engine/picture_cache.h"
#include "engine/sprite_list.h"
#include "host/host_routines.h"
#include "sprite/sprite_members.h"

extern "C" void spriteClose(HostObject object) noexcept {
    if (object == nullptr) return;
    SpriteData* sprite = spriteData(object);
    host::TARNLockObject(object);
    if (sprite->Surface != nullptr) detachSprite(sprite->Surface, sprite);
    if (sprite->CachedImage != nullptr) {
        if (sprite->Surface != nullptr) releaseImage(sprite->Surface, sprite->Image);
        sprite->CachedImage = nullptr;
    }
    if (sprite->Image != nullptr) {
        host::TARNUnlockObject(sprite->Image);
        sprite->Image = nullptr;
    }
    host::TARNUnlockObject(object);
}
