// Scrolling: the view moves by shifting the TileBuffer and ScreenBuffer.
#pragma once

#include <cstdint>

#include "surface/surface_data.h"

// Moves the view by (dx, dy), painting only what comes into view.
void scrollBuffers(SurfaceData* surface, int32_t dx, int32_t dy);
