// Capturing the control's place on its window.
#include "raster/window_target.h"

#include "host/host_routines.h"

// By value, so that a presentation allocates nothing; the Graphics is not the
// library's to release.
WindowTarget WindowTarget::capture(HostObject control) noexcept {
    WindowTarget target;
    HostRect bounds{};
    host::GetControlBounds(control, &bounds);
    target.graphics = host::TARNGetControlGraphics(control);
    target.left = bounds.left;
    target.top = bounds.top;
    target.width = int32_t{bounds.right} - int32_t{bounds.left};
    target.height = int32_t{bounds.bottom} - int32_t{bounds.top};
    return target;
}
