// The DLL in the stand-in host, as the Windows benchmark drives it: loaded from
// beside the program and handed a resolver that passes every host routine
// through, except that the device context of a window Graphics can be withheld
// (the DLL then composes its frame but copies nothing to the window) and each
// request for one is counted (one request per copy into the window).
#pragma once

#include <cstdint>

#include "standin_host.h"

namespace bench {

// Loads spritesurface.dll and registers it in the host; false when the DLL or
// its entry point cannot be found.
bool loadPluginWithCopySwitch(standin::Host& host);

// Whether the DLL gets the window's device context (true until changed).
void setWindowCopies(bool on);
// Copies into windows the DLL has made since it was loaded.
uint64_t windowCopies();

}  // namespace bench
