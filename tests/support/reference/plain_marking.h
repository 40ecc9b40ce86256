// Plain twins of a composition's change marking: every pass walks the whole list,
// the uncovering compares every erase with every sprite, and markForDraw recurses
// depth first through the list, as the walks are first laid out. Geometry is the
// library's own (64-bit differences, strict overlaps).
#pragma once

#include "sprite/sprite_data.h"
#include "surface/surface_data.h"

namespace reference {

// markForDraw: marks the sprite, then each visible sprite with an image, of
// strictly higher priority, not yet marked and overlapping, depth first.
void plainMarkForDraw(const PointerArray& list, SpriteData* sprite);

// The decisions of composeFrame before its erase pass, on a surface with a
// ScreenBuffer: visibility and change, erases, uncovering, marking; a visible
// sprite pending from before is marked from where it is now.
void plainMarkChanges(SurfaceData* surface);

}  // namespace reference
