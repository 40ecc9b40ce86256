// The stand-in's current tick count for its own use (time stamps of posted
// messages): the same value GetTickCount gives, without running the tick hook.
#pragma once

#include "win32_subset.h"

namespace win32sub {

DWORD currentTicks();

}  // namespace win32sub
