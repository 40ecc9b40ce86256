// The SpriteSurface control's registered hooks, property handlers and methods.
// Registered routines are quiet C functions: they never throw and return quietly
// when there is nothing to do.
#pragma once

#include <cstdint>

#include "host/host_types.h"

extern "C" {
// Hooks.
void surfaceConstructorHook(HostObject control) noexcept;
void surfaceOpenHook(HostObject control) noexcept;
void surfaceRedrawHook(HostObject control) noexcept;
void surfaceCloseHook(HostObject control) noexcept;

// Property handlers.
void surfaceSetDepth(HostObject control, int32_t param, int32_t value) noexcept;
void surfaceSetBackdrop(HostObject control, int32_t param, HostObject picture) noexcept;
int32_t surfaceGetBounds(HostObject control, int32_t param) noexcept;
void surfaceSetBounds(HostObject control, int32_t param, int32_t value) noexcept;

// Methods.
void surfaceRun(HostObject control) noexcept;
void surfaceStop(HostObject control) noexcept;  // both "Close" and "Stop"
HostObject surfaceNewSprite(HostObject control, HostObject image, int32_t x, int32_t y) noexcept;
void surfaceAttach(HostObject control, HostObject sprite) noexcept;
HostBoolean surfaceKeyTest(HostObject control, int32_t keyCode) noexcept;
void surfaceScroll(HostObject control, int32_t dx, int32_t dy) noexcept;
void surfaceUpdate(HostObject control) noexcept;
void surfacePaintTile(HostObject control, int32_t xpos, int32_t ypos) noexcept;
}
