// The Attach method: moves a sprite onto this surface, keeping its position,
// priority, group and picture.
#include "engine/sprite_list.h"
#include "surface/surface_members.h"

// Attaches the sprite; nil does nothing, and so does a closed surface, whose
// close hook would never release it.
extern "C" void surfaceAttach(HostObject control, HostObject sprite) noexcept {
    if (control == nullptr || sprite == nullptr) return;
    SurfaceData* surface = surfaceData(control);
    if (surface->Closed) return;
    attachSprite(surface, spriteData(sprite));
}
