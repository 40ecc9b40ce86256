// KeyTest: from the frame's sample while the loop runs, from a fresh one otherwise.
#include "surface/key_snapshot.h"
#include "surface/surface_data.h"
#include "surface/surface_members.h"

// The answer crosses the boundary as a whole 32-bit 0 or 1.
extern "C" HostBoolean surfaceKeyTest(HostObject control, int32_t keyCode) noexcept {
    if (control == nullptr) return 0;
    SurfaceData* surface = surfaceData(control);
    if (!surface->Running) takeKeySnapshot(surface->KeysDown);
    return keySetHolds(surface->KeysDown, keyCode) ? 1 : 0;
}
