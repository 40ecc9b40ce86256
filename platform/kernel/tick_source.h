// The stand-in's clock for its own use: the current tick count (time stamps of
// posted messages) as GetTickCount gives it, without running the tick hook; and
// the time a wait lets pass.
#pragma once

#include "win32_subset.h"

namespace win32sub {

DWORD currentTicks();
// Advances the manual clock by `ticks` ms, or sleeps that long on the monotonic one.
void passTicks(DWORD ticks);

}  // namespace win32sub
