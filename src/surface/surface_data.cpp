// Finding a surface's record inside its control's host object, and the
// program's handlers of its events.
#include "surface/surface_data.h"

#include "host/host_routines.h"
#include "host/records.h"

// The record lies at the dataOffset that the host wrote into the control record.
SurfaceData* surfaceData(HostObject control) {
    return instanceData<SurfaceData>(control, gSurfaceControl.dataOffset);
}

// The tag of each event is the one the host wrote into the event record.
void* surfaceEventHandler(HostObject control, SurfaceEvent event) {
    return host::GetEventInstance(control, gSurfaceEvents[static_cast<int>(event)].eventTag);
}
