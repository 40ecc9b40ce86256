// The bounds properties SurfaceLeft (param 0), SurfaceTop (1), SurfaceWidth (2)
// and SurfaceHeight (3). The surface keeps no copy: the host's rectangle is read
// each time, and a change goes to the host, leaving the buffers to checkSize.
#include "host/host_routines.h"
#include "surface/surface_members.h"

// The 16-bit fields are sign-extended and their differences taken in 32 bits.
extern "C" int32_t surfaceGetBounds(HostObject control, int32_t param) noexcept {
    if (control == nullptr) return 0;
    HostRect bounds{};
    host::GetControlBounds(control, &bounds);
    switch (param) {
        case 0: return bounds.left;
        case 1: return bounds.top;
        case 2: return int32_t{bounds.right} - int32_t{bounds.left};
        case 3: return int32_t{bounds.bottom} - int32_t{bounds.top};
        default: return 0;
    }
}

// A width or height below 1 is ignored; positions may be negative.
extern "C" void surfaceSetBounds(HostObject control, int32_t param, int32_t value) noexcept {
    if (control == nullptr) return;
    if ((param == 2 || param == 3) && value < 1) return;
    host::ctlPosSetter(control, param, value);
}
