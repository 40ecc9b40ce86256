// Frame composition and the background moves: composeFrame draws what changed into
// the ScreenBuffer and copies the changed cells to the window; scrollBuffers shifts
// the buffers; repaintTile repaints one background tile.
#pragma once

#include <cstdint>

#include "surface/surface_data.h"

void composeFrame(SurfaceData* surface);
void scrollBuffers(SurfaceData* surface, int32_t dx, int32_t dy);
void repaintTile(SurfaceData* surface, int32_t column, int32_t row);
