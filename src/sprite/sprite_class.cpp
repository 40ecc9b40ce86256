// The Sprite class: its constructor, property handlers, Close, the one
// operation that changes a sprite's picture, and the class record that registers
// them with the host.
#include "sprite/sprite_class.h"

#include <cstddef>
#include <iterator>

#include "engine/collision_tracker.h"
#include "engine/picture_cache.h"
#include "engine/sprite_list.h"
#include "host/host_routines.h"
#include "host/records.h"
#include "host/wrapping.h"
#include "surface/surface_data.h"

// The host hands the record over zero-filled; the scene engine relies on the
// fields set nowhere here staying zero.
extern "C" void spriteConstructor(HostObject object) noexcept {
    if (object == nullptr) return;
    SpriteData* sprite = spriteData(object);
    sprite->HostObject = object;
    sprite->NeedsRedraw = 1;
    sprite->Visible = 1;
}

// An attached sprite gives back its old cache use before acquiring anew.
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

// Setters of Priority, Group and Image store the value, then tell the surface the
// sprite is attached to: its list order, its collision tracker, its picture cache.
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
}

// ScreenX and ScreenY: the position relative to the surface's scroll position
// (the surface position itself when not attached), in wrapping 32-bit arithmetic.
extern "C" int32_t spriteGetScreenX(HostObject object, int32_t) noexcept {
    if (object == nullptr) return 0;
    const SpriteData* sprite = spriteData(object);
    return sprite->Surface != nullptr ? sub32(sprite->X, sprite->Surface->ScrollX) : sprite->X;
}

extern "C" void spriteSetScreenX(HostObject object, int32_t, int32_t value) noexcept {
    if (object == nullptr) return;
    SpriteData* sprite = spriteData(object);
    sprite->X = sprite->Surface != nullptr ? add32(value, sprite->Surface->ScrollX) : value;
}

extern "C" int32_t spriteGetScreenY(HostObject object, int32_t) noexcept {
    if (object == nullptr) return 0;
    const SpriteData* sprite = spriteData(object);
    return sprite->Surface != nullptr ? sub32(sprite->Y, sprite->Surface->ScrollY) : sprite->Y;
}

extern "C" void spriteSetScreenY(HostObject object, int32_t, int32_t value) noexcept {
    if (object == nullptr) return;
    SpriteData* sprite = spriteData(object);
    sprite->Y = sprite->Surface != nullptr ? add32(value, sprite->Surface->ScrollY) : value;
}

// Takes the sprite off its surface (which gives back its cached image) and drops
// its picture. The sprite holds a reference on itself meanwhile, so that the
// surface's reference going away cannot free it in the middle.
extern "C" void spriteClose(HostObject object) noexcept {
    if (object == nullptr) return;
    SpriteData* sprite = spriteData(object);
    host::TARNLockObject(object);
    if (sprite->Surface != nullptr) detachSprite(sprite->Surface, sprite);
    if (sprite->Image != nullptr) {
        host::TARNUnlockObject(sprite->Image);
        sprite->Image = nullptr;
    }
    host::TARNUnlockObject(object);
}

// The record lies at the dataOffset that the host wrote into the class record.
SpriteData* spriteData(HostObject sprite) {
    return instanceData<SpriteData>(sprite, gSpriteClass.dataOffset);
}

// The class record: seven properties and one method.
namespace {

// clang-format off
PropertyRecord gSpriteProperties[] = {
    // group, name, type, flags, getter, setter, param
    {nullptr, "Group", "Integer", 0, kStandardAccess, routineField(spriteSetGroup), offsetof(SpriteData, Group), {}},
    {nullptr, "Priority", "Integer", 0, kStandardAccess, routineField(spriteSetPriority), offsetof(SpriteData, Priority), {}},
    {nullptr, "Image", "Picture", 0, kStandardAccess, routineField(spriteSetImage), offsetof(SpriteData, Image), {}},
    {nullptr, "Y", "Integer", 0, kStandardAccess, kStandardAccess, offsetof(SpriteData, Y), {}},
    {nullptr, "X", "Integer", 0, kStandardAccess, kStandardAccess, offsetof(SpriteData, X), {}},
    {nullptr, "ScreenY", "Integer", 0, routineField(spriteGetScreenY), routineField(spriteSetScreenY), 0, {}},
    {nullptr, "ScreenX", "Integer", 0, routineField(spriteGetScreenX), routineField(spriteSetScreenX), 0, {}},
};
// clang-format on

MethodRecord gSpriteMethods[] = {
    // handler, zero, declaration
    {routineField(spriteClose), 0, "Close"},
};

}  // namespace

ClassRecord gSpriteClass = {
    5,                                // version
    "Sprite",                         // name
    0,                                // zero
    sizeof(SpriteData),               // dataSize
    0,                                // dataOffset: written by the host
    routineField(spriteConstructor),  // constructor
    0,                                // zero
    gSpriteProperties,                // properties
    std::size(gSpriteProperties),     // propertyCount
    gSpriteMethods,                   // methods
    std::size(gSpriteMethods),        // methodCount
    {},                               // seven zero fields
};

static_assert(std::size(gSpriteProperties) == 7);
static_assert(std::size(gSpriteMethods) == 1);
