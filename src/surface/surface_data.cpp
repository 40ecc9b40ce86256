// Finding a surface's record inside its control's host object.
#include "surface/surface_data.h"

#include "host/records.h"

SurfaceData* surfaceData(HostObject control) {
    return instanceData<SurfaceData>(control, gSurfaceControl.dataOffset);
}
