// ScreenX and ScreenY: the sprite's position relative to its surface's scroll
// position (the surface position itself when not attached).
#include "engine/wrapping.h"
#include "sprite/sprite_members.h"
#include "surface/surface_data.h"

// Only the surface coordinates X and Y are stored: the getters subtract the surface's current
// scroll and the setters add it back, so scrolling alone changes what a getter returns. A null
// object reads as 0 and ignores writes.
extern "C" int32_t spriteGetScreenX(HostObject object, int32_t) noexcept {
    if (object == nullptr) return 0;
    const SpriteData* sprite = spriteData(object);
    return sprite->Surface != nullptr ? sub32(sprite->X, sprite->Surface->ScrollX) : sprite->X;
}

extern "C" void spriteSetScreenX(HostObject object, int32_t, int32_t value) noexcept {
    if (object == nullptr) return;
    SpriteData* sprite = spriteData(object);
    // With ScrollX 30, setting 70 stores X = 100, which reads back as 70 until the surface
    // scrolls.
    sprite->X = sprite->Surface != nullptr ? add32(value, sprite->Surface->ScrollX) : value;
}

extern "C" int32_t spriteGetScreenY(HostObject object, int32_t) noexcept {
    if (object == nullptr) return 0;
    const SpriteData* sprite = spriteData(object);
    // A sprite above the scroll position gives a negative result: Y 10 with ScrollY 25 reads as
    // -15.
    return sprite->Surface != nullptr ? sub32(sprite->Y, sprite->Surface->ScrollY) : sprite->Y;
}

extern "C" void spriteSetScreenY(HostObject object, int32_t, int32_t value) noexcept {
    if (object == nullptr) return;
    SpriteData* sprite = spriteData(object);
    sprite->Y = sprite->Surface != nullptr ? add32(value, sprite->Surface->ScrollY) : value;
}
