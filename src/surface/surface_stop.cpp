// The handler of both "Close" and "Stop": ends the frame loop after its current pass.
#include "surface/surface_members.h"
#include "surface/surface_data.h"

// Clears Running and nothing else; outside the loop it changes nothing that matters.
extern "C" void surfaceStop(HostObject control) noexcept {
    if (control == nullptr) return;
    surfaceData(control)->Running = 0;
}
