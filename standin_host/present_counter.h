// Counts the copies a plug-in makes into host windows. The plug-in is loaded
// here and given a resolver that passes every routine through to the host's own,
// except that each window Graphics it is handed (TARNGetControlGraphics) is
// remembered and each device context it asks for one of them (TARNGraphicsDC)
// is counted: one copy into the window per request. Those contexts can also be
// withheld, so that the plug-in composes its frames but copies nothing.
#pragma once

#include <cstdint>
#include <string>

#include "standin_host.h"

namespace standin {

// Loads the plug-in at `path` and registers it with the host through
// Host::useEntryPoint with the counting resolver. False when the library or its
// entry point cannot be found.
bool loadPluginCountingPresents(Host& host, const std::string& path = Host::defaultPluginPath());

// Device contexts the plug-in asked for on window Graphics since it was loaded.
uint64_t presentCount();

// Whether the plug-in gets the device context of a window Graphics (true until
// changed); a request answered with none is not counted.
void giveWindowContexts(bool given);

}  // namespace standin
