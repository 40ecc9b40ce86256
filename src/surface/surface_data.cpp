// The control's event records, and the program's handlers of those events.
#include "surface/surface_data.h"

#include "host/host_routines.h"
#include "host/records.h"

EventRecord gSurfaceEvents[3] = {
    // declaration, eventTag (written by the host)
    {"PaintTile(g As Graphics, xpos As Integer, ypos as Integer)", 0},
    {"NextFrame()", 0},
    {"Collision(s1 as Sprite, s2 as Sprite)", 0},
};

static_assert(static_cast<int>(SurfaceEvent::PaintTile) == 0 && static_cast<int>(SurfaceEvent::Collision) == 2);

// The tag of each event is the one the host wrote into the event record.
void* surfaceEventHandler(HostObject control, SurfaceEvent event) {
    return host::GetEventInstance(control, gSurfaceEvents[static_cast<int>(event)].eventTag);
}
