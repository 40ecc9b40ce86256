// The Depth setter: any value maps to one of the supported depths 0, 8, 16, 32.
#include "engine/buffers.h"
#include "host/host_routines.h"
#include "surface/surface_buffers.h"
#include "surface/surface_members.h"

namespace {

// 0 or less gives 0, 1 to 8 gives 8, 9 to 16 gives 16, anything above gives 32.
int32_t supportedDepth(int32_t value) {
    if (value <= 0) return 0;
    if (value <= 8) return 8;
    if (value <= 16) return 16;
    return 32;
}

}  // namespace

// The buffers are remade at once only at run time and only once they exist.
extern "C" void surfaceSetDepth(HostObject control, int32_t, int32_t value) noexcept {
    if (control == nullptr) return;
    SurfaceData* surface = surfaceData(control);
    const int32_t depth = supportedDepth(value);
    if (depth == surface->Depth) return;
    surface->Depth = depth;
    if (host::TARNinRuntime() && surface->TileBuffer != nullptr) rebuildBuffers(surface);
    releaseDeferredBuffers(surface);
}
