// The SpriteSurface methods that act on its sprites and its view: NewSprite,
// Attach, Scroll, PaintTile, and Stop (also registered as Close).
#include "surface/surface_methods.h"
#include "surface/surface_control.h"

#include "engine/buffers.h"
#include "engine/compose_frame.h"
#include "engine/scroll.h"
#include "engine/sprite_list.h"
#include "host/host_routines.h"
#include "host/wrapping.h"
#include "sprite/sprite_class.h"

// The handler of both "Close" and "Stop": ends the frame loop after its current pass.
// Clears Running and nothing else; outside the loop it changes nothing that matters.
extern "C" void surfaceStop(HostObject control) noexcept {
    if (control == nullptr) return;
    surfaceData(control)->Running = 0;
}

// The NewSprite method: a new Sprite on this surface, drawn over all the others.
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
    if (!list.empty()) sprite->Priority = add32(spriteAt(list, list.count - 1)->Priority, 1);
    attachSprite(surface, sprite);
    if (sprite->Surface != surface) {
        host::TARNUnlockObject(object);
        return nullptr;
    }
    setImage(sprite, image);
    return object;
}

// The Attach method: moves a sprite onto this surface, keeping its position,
// priority, group and picture.
// Attaches the sprite; nil does nothing, and so does a closed surface, whose
// close hook would never release it.
extern "C" void surfaceAttach(HostObject control, HostObject sprite) noexcept {
    if (control == nullptr || sprite == nullptr) return;
    SurfaceData* surface = surfaceData(control);
    if (surface->Closed) return;
    attachSprite(surface, spriteData(sprite));
}

// The Scroll method: moves the view over the surface by (dx, dy).
// Shifts the buffers, then composes at once unless the frame loop will.
extern "C" void surfaceScroll(HostObject control, int32_t dx, int32_t dy) noexcept {
    if (control == nullptr || (dx == 0 && dy == 0)) return;
    SurfaceData* surface = surfaceData(control);
    if (surface->FillingTiles) return;
    scrollBuffers(surface, dx, dy);
    if (surface->Closed) {
        releaseDeferredBuffers(surface);  // a PaintTile handler closed the surface
        return;
    }
    if (surface->ScreenBuffer != nullptr && !surface->Running) composeFrame(surface);
}

// The PaintTile method: repaints one background tile; the next frame shows it.
// Repaints the tile at column xpos, row ypos of the surface's tile grid.
extern "C" void surfacePaintTile(HostObject control, int32_t xpos, int32_t ypos) noexcept {
    if (control == nullptr) return;
    SurfaceData* surface = surfaceData(control);
    repaintTile(surface, xpos, ypos);
    releaseDeferredBuffers(surface);  // when a PaintTile handler closed the surface
}
