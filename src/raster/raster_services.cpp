// RasterServices: making images and window targets, and the copy to the window.
#include "raster/raster_services.h"

#include <new>

#include "host/host_routines.h"

// A new image from a host picture; null when it cannot be allocated.
OffscreenImage* RasterServices::imageFromPicture(HostObject picture, int16_t depth, bool withMask) {
    return new (std::nothrow) OffscreenImage(picture, depth, withMask);
}

// A new blank image; null when it cannot be allocated.
OffscreenImage* RasterServices::blankImage(int16_t width, int16_t height, int16_t depth) {
    return new (std::nothrow) OffscreenImage(width, height, depth);
}

// The control's bounds in its window and its Graphics, as they are now.
WindowTarget* RasterServices::windowTarget(HostObject control) {
    WindowTarget* target = new (std::nothrow) WindowTarget;
    if (target == nullptr) return nullptr;
    HostRect bounds{};
    host::GetControlBounds(control, &bounds);
    target->graphics = host::TARNGetControlGraphics(control);
    target->left = bounds.left;
    target->top = bounds.top;
    target->width = static_cast<int32_t>(bounds.right) - static_cast<int32_t>(bounds.left);
    target->height = static_cast<int32_t>(bounds.bottom) - static_cast<int32_t>(bounds.top);
    return target;
}

// Copies the rectangle to (dx, dy) of the control, in window coordinates.
void RasterServices::copyToWindow(const OffscreenImage* source, int32_t sx, int32_t sy, int32_t width,
                                  int32_t height, const WindowTarget* target, int32_t dx, int32_t dy) {
    if (source == nullptr || target == nullptr) return;
    HDC memory = CreateCompatibleDC(nullptr);
    if (memory == nullptr) {
        OutputDebugStringA("srcDC is nil");
        return;
    }
    HDC window = target->graphics != nullptr ? host::TARNGraphicsDC(target->graphics) : nullptr;
    if (window != nullptr && source->pixelStore != nullptr) {
        HGDIOBJ previous = SelectObject(memory, source->pixelStore);
        BitBlt(window, target->left + dx, target->top + dy, width, height, memory, sx, sy, SRCCOPY);
        SelectObject(memory, previous);
    }
    DeleteDC(memory);
}
