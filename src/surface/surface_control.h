// The SpriteSurface control's hooks and property handlers. Registered routines
// are quiet C functions: they never throw and return quietly when there is
// nothing to do.
#pragma once

#include <cstdint>

#include "host/host_types.h"
#include "host/records.h"
#include "surface/surface_data.h"

// The control record; the host writes its dataOffset at registration.
extern ControlRecord gSurfaceControl;

// The SurfaceData of a SpriteSurface control's host object.
SurfaceData* surfaceData(HostObject control);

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
}
