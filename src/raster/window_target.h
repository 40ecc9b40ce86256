// WindowTarget: the control's place on its window, captured by value for one
// presentation. It holds nothing that needs releasing.
#pragma once

#include <cstdint>

#include "host/host_types.h"
#include "platform_api.h"

struct WindowTarget {
    // The control's bounds in its window and its Graphics, as they are now.
    static WindowTarget capture(HostObject control) noexcept;

    int32_t left = 0;               // the control's left edge in its window
    int32_t top = 0;                // the control's top edge in its window
    int32_t width = 0;              // right - left of the control's rectangle
    int32_t height = 0;             // bottom - top of the control's rectangle
    HostObject graphics = nullptr;  // draws in window coordinates; not owned
    // The window's device context that the latest copy through this target drew
    // with (the host's, not released); copies added to a presentation reuse it.
    mutable HDC context = nullptr;
};
