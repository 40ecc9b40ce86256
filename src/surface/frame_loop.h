// The frame loop's pieces shared by Run and Update: the frame itself and the
// pacing arithmetic. A frame stops short once the surface is closed inside it,
// so that nothing touches the buffers or sprites the close hook released.
#pragma once

#include <cstdint>

#include "surface/surface_data.h"

// Keyboard sample into KeysDown, then the program's NextFrame handler.
void frameStep(SurfaceData* surface);
// The frame step, the collision check, then composition of what changed.
void performFrame(SurfaceData* surface);
// FrameSpeed sixtieths of a second in milliseconds, in wrapping 32-bit arithmetic.
int32_t frameInterval(int32_t frameSpeed);
// True when a frame is due at `now`: the tick count is at or past `due`
// (unsigned), or at least `interval` ms have passed since the previous frame
// began at `last`, which keeps frames coming when the tick count wraps past
// a due time that it can then no longer reach.
bool frameIsDue(uint32_t now, uint32_t due, uint32_t last, int32_t interval);
