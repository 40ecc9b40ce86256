// The Attach method: moves a sprite onto this surface, keeping its position,
// priority, group and picture.
#include "engine/sprite_list.h"
#include "surface/surface_members.h"

// Attaches the sprite; nil does nothing.
extern "C" void surfaceAttach(HostObject control, HostObject sprite) noexcept {
    if (control == nullptr || sprite == nullptr) return;
    attachSprite(surfaceData(control), spriteData(sprite));
}
