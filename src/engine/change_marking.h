// Change marking of a composition: which sprites are erased, redrawn in place or
// drawn, decided before any pixel moves. markForDraw's spreading is shared here
// with the composition, which follows many sprites through one index.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/scene_index.h"
#include "sprite/sprite_data.h"
#include "surface/surface_data.h"

// The first passes of composeFrame: saves and recomputes Visible, raises
// NeedsRedraw for moves and size changes, sets ErasePending, marks for redrawing
// the sprites whose drawn rectangle an erase paints over, and marks with
// markForDraw what is new, erased or to be redrawn.
void markChanges(SurfaceData* surface);

// Follows every sprite in `pending` (each already at DrawPending 1), marking and
// following in turn the unmarked sprites of the index, at their current
// rectangles, that each reaches; `pending` has room for every sprite of the
// index and is empty afterwards.
void spreadIndexed(const SceneIndex& index, std::vector<SpriteData*>& pending);
// markForDraw through the plain walks over the list, without scratch storage.
void markForDrawPlain(const PointerArray& list, SpriteData* sprite);
