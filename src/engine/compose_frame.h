// Frame composition: composeFrame draws what changed into the ScreenBuffer and
// copies the changed cells to the window, through its erase and draw passes.
#pragma once

#include "engine/change_marking.h"
#include "sprite/sprite_data.h"
#include "surface/surface_data.h"

// One frame's composition; does nothing without both buffers.
void composeFrame(SurfaceData* surface);
// Restores the drawn area of every marked sprite with ErasePending from the
// TileBuffer, setting the cells each touches, and clears the flag. Needs both buffers.
void eraseMarked(SurfaceData* surface, const MarkedSprites& marked);
// Restores the sprite's drawn area of the ScreenBuffer from the TileBuffer.
void eraseSprite(SurfaceData* surface, SpriteData* sprite);
// Draws the sprite if visible and records its drawn rectangle.
void drawSprite(SurfaceData* surface, SpriteData* sprite);
