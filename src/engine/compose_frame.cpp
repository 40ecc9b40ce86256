// composeFrame: finds what moved, changed, appeared or was uncovered, erases and
// redraws only that into the ScreenBuffer, and copies the changed cells to the
// window. Erases and draws go in list order, ascending Priority.
#include <algorithm>
#include <cstring>

#include "engine/buffers.h"
#include "engine/compose_frame.h"
#include "engine/compose_passes.h"
#include "host/host_routines.h"
#include "raster/raster_services.h"

namespace {

// The sprite at index i of the list.
SpriteData* at(const PointerArray& list, uint32_t i) {
    return static_cast<SpriteData*>(list[i]);
}

// The control's place on its window for one presentation: its bounds and
// Graphics as they are now. It lives on the stack, so that a frame allocates
// nothing; the Graphics is not the library's to release.
void captureTarget(HostObject control, const HostRect& bounds, WindowTarget* target) {
    target->graphics = host::TARNGetControlGraphics(control);
    target->left = bounds.left;
    target->top = bounds.top;
    target->width = int32_t{bounds.right} - int32_t{bounds.left};
    target->height = int32_t{bounds.bottom} - int32_t{bounds.top};
}

// Copies the set cells of the ScreenBuffer to the window, or all of it when
// every cell is set; only what lies in both the control and the ScreenBuffer.
void present(SurfaceData* surface) {
    OffscreenImage* screen = surface->ScreenBuffer;
    HostRect r{};
    host::GetControlBounds(surface->Control, &r);
    WindowTarget target;
    captureTarget(surface->Control, r, &target);
    const int32_t width = std::min(target.width, screen->width);
    const int32_t height = std::min(target.height, screen->height);

    uint8_t* cells = surface->GridCells;
    const int32_t columns = surface->GridColumns;
    const size_t count = static_cast<size_t>(columns) * static_cast<size_t>(surface->GridRows);
    if (cells == nullptr || count == 0 || std::memchr(cells, 0, count) == nullptr) {
        if (width > 0 && height > 0) surface->Raster->copyToWindow(screen, 0, 0, width, height, &target, 0, 0);
        if (cells != nullptr) std::memset(cells, 0, count);
        return;
    }
    for (int32_t j = 0; j < surface->GridRows; ++j) {
        for (int32_t i = 0; i < columns; ++i) {
            uint8_t& cell = cells[static_cast<size_t>(j) * columns + i];
            if (!cell) continue;
            cell = 0;
            const int32_t x = i * kCellSize;
            const int32_t y = j * kCellSize;
            const int32_t w = std::min(kCellSize, width - x);
            const int32_t h = std::min(kCellSize, height - y);
            if (w > 0 && h > 0) surface->Raster->copyToWindow(screen, x, y, w, h, &target, x, y);
        }
    }
}

}  // namespace

// One frame's composition; does nothing without both buffers.
void composeFrame(SurfaceData* surface) {
    OffscreenImage* screen = surface->ScreenBuffer;
    if (screen == nullptr || surface->TileBuffer == nullptr || surface->Raster == nullptr) return;
    const PointerArray& list = surface->Sprites;

    markChanges(surface);
    eraseMarked(surface);
    for (uint32_t i = 0; i < list.count; ++i) {
        SpriteData* s = at(list, i);
        if (!s->DrawPending) continue;
        drawSprite(surface, s);
        s->DrawPending = 0;
    }
    present(surface);
}
