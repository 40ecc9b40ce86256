// The passes of a composition before its draw pass: the change marking, which
// decides what is erased, redrawn in place or drawn before any pixel moves, and
// the erase pass.
#pragma once

#include <cstdint>

#include "sprite/sprite_data.h"
#include "surface/surface_data.h"

// DrawPending of a sprite that is marked but whose overlaps are not yet followed;
// it never outlives a composition's marking or a markForDraw.
inline constexpr uint8_t kDrawToFollow = 2;

// The first passes of composeFrame: saves and recomputes Visible, raises
// NeedsRedraw for moves and size changes, sets ErasePending, marks for redrawing
// the sprites whose drawn rectangle an erase paints over, and marks with
// markForDraw what is new, erased or to be redrawn, and follows from where they
// are now the visible sprites that were pending already.
void markChanges(SurfaceData* surface);

// Restores the drawn area of every sprite with ErasePending from the TileBuffer,
// setting the cells each touches, and clears the flag. Needs both buffers.
void eraseMarked(SurfaceData* surface);

// markForDraw through the plain walks over the list, without scratch storage.
void markForDrawPlain(const PointerArray& list, SpriteData* sprite);
