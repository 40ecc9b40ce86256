// The plug-in's one export: declare the interface version, then register the
// class before the control, whose declarations name the type Sprite.
#include "host/host_routines.h"
#include "host/records.h"

SPRITESURFACE_EXPORT void TARNPluginMain(HostResolver resolver) noexcept {
    host::setResolver(resolver);
    host::RegisterPluginVersion(5);
    host::PluginRegisterClass(&gSpriteClass);
    host::PluginRegisterControl(&gSurfaceControl);
}

void* surfaceEventHandler(HostObject control, SurfaceEvent event) {
    return host::GetEventInstance(control, gSurfaceEvents[static_cast<int>(event)].eventTag);
}
