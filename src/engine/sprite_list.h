// A surface's sprite list: attached sprites in ascending Priority, each once, each
// with one host reference held by the surface. Searches run from the end.
#pragma once

#include "sprite/sprite_data.h"
#include "surface/surface_data.h"

// Puts the sprite on the surface (detaching it from another first), in priority order.
void attachSprite(SurfaceData* surface, SpriteData* sprite);
// Takes the sprite off the surface: erases it, marks what it uncovered, gives back
// its image, leaves the collision tracker and the list, drops the reference.
void detachSprite(SurfaceData* surface, SpriteData* sprite);
// Moves the sprite by neighbour exchanges to its place after a Priority change.
void reorderSprite(SurfaceData* surface, SpriteData* sprite);
