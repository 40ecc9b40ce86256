// The frame loop: Run and Update, the frame they share and the pacing
// arithmetic. A frame stops short once the surface is closed inside it, so that
// nothing touches the buffers or sprites the close hook released.
#pragma once

#include <cstdint>

#include "host/host_types.h"
#include "surface/surface_data.h"

// Keyboard sample into KeysDown while the loop runs, then the program's NextFrame handler.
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
// Milliseconds from `now` until frameIsDue turns true; 0 when a frame is due now.
uint32_t frameTimeLeft(uint32_t now, uint32_t due, uint32_t last, int32_t interval);

extern "C" {
// Run: the paced loop, until Stop, a click (with ClickToStop) or the close hook.
void surfaceRun(HostObject control) noexcept;
// Update: one frame without pacing, whether or not the loop runs.
void surfaceUpdate(HostObject control) noexcept;
}
