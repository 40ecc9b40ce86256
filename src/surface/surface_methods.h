// The SpriteSurface methods on its sprites and its view. Registered routines are
// quiet C functions: they never throw and return quietly when there is nothing to do.
#pragma once

#include <cstdint>

#include "host/host_types.h"

extern "C" {
void surfaceStop(HostObject control) noexcept;  // both "Close" and "Stop"
HostObject surfaceNewSprite(HostObject control, HostObject image, int32_t x, int32_t y) noexcept;
void surfaceAttach(HostObject control, HostObject sprite) noexcept;
void surfaceScroll(HostObject control, int32_t dx, int32_t dy) noexcept;
void surfacePaintTile(HostObject control, int32_t xpos, int32_t ypos) noexcept;
}
