// Finding a surface's record inside its control's host object.
#include "surface/surface_data.h"

#include "host/records.h"

// The record lies at the dataOffset that the host wrote into the control record.
SurfaceData* surfaceData(HostObject control) {
    return instanceData<SurfaceData>(control, gSurfaceControl.dataOffset);
}
