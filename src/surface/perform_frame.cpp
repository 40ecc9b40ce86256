// One frame of Run or Update. Handlers are looked up afresh each frame, and
// Collisions is read afresh, because the program's handlers may change anything.
#include "engine/collision_tracker.h"
#include "engine/compose_frame.h"
#include "host/records.h"
#include "surface/frame_loop.h"
#include "surface/key_snapshot.h"

using NextFrameHandler = void (*)(HostObject control);

// Samples the keyboard so KeyTest answers from this frame, then raises NextFrame.
void frameStep(SurfaceData* surface) {
    takeKeySnapshot(surface->KeysDown);
    void* handler = surfaceEventHandler(surface->Control, SurfaceEvent::NextFrame);
    if (handler != nullptr) reinterpret_cast<NextFrameHandler>(handler)(surface->Control);
}

// The rest of a frame is skipped once a handler has closed the surface.
void performFrame(SurfaceData* surface) {
    frameStep(surface);
    if (surface->Closed) return;
    if (CollisionTracker* tracker = surface->Collisions) {
        tracker->checkCollisions(surfaceEventHandler(surface->Control, SurfaceEvent::Collision));
        if (surface->Closed) return;
    }
    if (surface->ScreenBuffer != nullptr) composeFrame(surface);
}
