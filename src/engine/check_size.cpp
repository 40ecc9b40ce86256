// checkSize: keeps the buffers matched to the control's size.
#include "engine/buffers.h"
#include "host/host_routines.h"
#include "raster/offscreen_image.h"

// Rebuilds when a buffer is missing, the size changed, or a rebuild was deferred.
void checkSize(SurfaceData* surface) {
    HostRect r{};
    host::GetControlBounds(surface->Control, &r);
    const int32_t width = int32_t{r.right} - int32_t{r.left};
    const int32_t height = int32_t{r.bottom} - int32_t{r.top};
    const OffscreenImage* screen = surface->ScreenBuffer;
    if (screen == nullptr || surface->TileBuffer == nullptr || screen->width != width ||
        screen->height != height || surface->RebuildDeferred)
        rebuildBuffers(surface);
}
