// Releasing a surface's buffers and raster services. A surface closed by a
// PaintTile handler keeps them until the tile fill that ran the handler is over,
// since that fill is still drawing into the TileBuffer.
#pragma once

#include "surface/surface_data.h"

// Destroys Raster, ScreenBuffer, TileBuffer and BackdropImage and frees GridCells.
void releaseSurfaceBuffers(SurfaceData* surface);
// For a surface closed during a tile fill, once no fill runs any more: releases
// what its close hook left in place. Does nothing for an open surface.
void releaseDeferredBuffers(SurfaceData* surface);
