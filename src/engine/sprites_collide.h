// The pair test of collision detection: do two sprites' pictures share an opaque
// pixel where their boxes overlap? Positions are surface coordinates (X, Y)
// taken at full width, so sprites far apart never alias into each other.
#pragma once

#include "sprite/sprite_data.h"

// True when both sprites have an image and some pixel of their common area is
// opaque in both. Boxes that only touch share no pixel.
bool spritesCollide(const SpriteData* a, const SpriteData* b);
