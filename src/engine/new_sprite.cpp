// The NewSprite method: a new Sprite on this surface, drawn over all the others.
#include "engine/sprite_list.h"
#include "engine/wrapping.h"
#include "host/host_routines.h"
#include "sprite/sprite_members.h"
#include "surface/surface_members.h"

// Creates, places and attaches a sprite showing the picture; nil when the host
// cannot create it or the surface cannot take it (then nothing is left behind),
// and on a closed surface.
extern "C" HostObject surfaceNewSprite(HostObject control, HostObject image, int32_t x, int32_t y) noexcept {
    if (control == nullptr) return nullptr;
    SurfaceData* surface = surfaceData(control);
    if (surface->Closed) return nullptr;  // its close hook would never release the sprite
    HostObject object = host::PluginNewInstance("Sprite");
    if (object == nullptr) return nullptr;
    SpriteData* sprite = spriteData(object);
    sprite->X = x;
    sprite->Y = y;
    const PointerArray& list = surface->Sprites;
    if (!list.empty()) sprite->Priority = add32(static_cast<SpriteData*>(list[list.count - 1])->Priority, 1);
    attachSprite(surface, sprite);
    if (sprite->Surface != surface) {
        host::TARNUnlockObject(object);
        return nullptr;
    }
    setImage(sprite, image);
    return object;
}
