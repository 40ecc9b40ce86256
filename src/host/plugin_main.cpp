// The plug-in's one export: declare the interface version, then register the
// class before the control, whose declarations name the type Sprite. A host calls
// it once; one that starts afresh and calls it again has let go of every object,
// so the process-wide tile picture of the earlier session is forgotten too. The
// diagnostic switches are read from the environment at each such start.
#include "engine/diagnostics.h"
#include "host/host_routines.h"
#include "host/records.h"
#include "raster/offscreen_image.h"
#include "sprite/sprite_class.h"
#include "surface/surface_control.h"

SPRITESURFACE_EXPORT void TARNPluginMain(HostResolver resolver) noexcept {
    forgetTilePicture();
    diagnostics::readEnvironment();
    host::setResolver(resolver);
    host::RegisterPluginVersion(5);
    host::PluginRegisterClass(&gSpriteClass);
    host::PluginRegisterControl(&gSurfaceControl);
}
