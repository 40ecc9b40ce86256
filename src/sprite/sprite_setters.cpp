// Setters of Priority, Group and Image: store the value, then tell the surface the
// sprite is attached to (its list order, its collision tracker, its picture cache).
#include "engine/collision_tracker.h"
#include "engine/sprite_list.h"
#include "sprite/sprite_members.h"

extern "C" void spriteSetPriority(HostObject object, int32_t, int32_t value) noexcept {
    if (object == nullptr) return;
    SpriteData* sprite = spriteData(object);
    sprite->Priority = value;
    if (sprite->Surface != nullptr) reorderSprite(sprite->Surface, sprite);
}

extern "C" void spriteSetGroup(HostObject object, int32_t, int32_t value) noexcept {
    if (object == nullptr) return;
    SpriteData* sprite = spriteData(object);
    sprite->Group = value;
    if (sprite->Surface != nullptr && sprite->Surface->Collisions != nullptr)
        sprite->Surface->Collisions->groupChanged(sprite);
}

extern "C" void spriteSetImage(HostObject object, int32_t, HostObject picture) noexcept {
    if (object == nullptr) return;
    SpriteData* sprite = spriteData(object);
    setImage(sprite, picture);
    sprite->NeedsRedraw = 1;
}
