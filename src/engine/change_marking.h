// Change marking of a composition: which sprites are erased, redrawn in place or
// drawn, decided before any pixel moves.
#pragma once

#include "sprite/sprite_data.h"
#include "surface/surface_data.h"

// The first passes of composeFrame: saves and recomputes Visible, raises
// NeedsRedraw for moves and size changes, sets ErasePending, marks for redrawing
// the sprites whose drawn rectangle an erase paints over, and marks with
// markForDraw what is new, erased or to be redrawn.
void markChanges(SurfaceData* surface);

// markForDraw through the plain walks over the list, without scratch storage.
void markForDrawPlain(const PointerArray& list, SpriteData* sprite);
