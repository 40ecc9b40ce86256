// Run: the paced frame loop. Each pass reads the tick count, performs a frame
// when one is due, dispatches at most one message and tests the left mouse
// button when ClickToStop is set. The loop never sleeps. It ends when Running
// is cleared, or at the end of the pass in which the surface was closed.
#include "engine/buffers.h"
#include "host/host_routines.h"
#include "platform_api.h"
#include "surface/frame_loop.h"
#include "surface/surface_buffers.h"
#include "surface/surface_members.h"

namespace {

// Takes and dispatches at most one message of the thread's queue.
void dispatchOneMessage() {
    MSG message;
    if (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

// True while the left mouse button is down anywhere on the screen.
bool leftButtonDown() {
    return (static_cast<uint16_t>(GetAsyncKeyState(VK_LBUTTON)) & 0x8000u) != 0;
}

// The loop itself; a nested Run returns after the size check.
void runLoop(SurfaceData* surface) {
    if (surface->Raster != nullptr) checkSize(surface);
    if (surface->Closed || surface->Running) return;
    surface->Running = 1;
    const int32_t interval = frameInterval(surface->FrameSpeed);
    uint32_t due = 0;
    uint32_t last = 0;
    while (surface->Running && !surface->Closed) {
        const uint32_t now = GetTickCount();
        if (frameIsDue(now, due, last, interval)) {
            due = now + static_cast<uint32_t>(interval);
            last = now;
            performFrame(surface);
        }
        dispatchOneMessage();
        if (surface->ClickToStop && leftButtonDown()) surface->Running = 0;
    }
    surface->Running = 0;
}

}  // namespace

// The reference held for the loop's duration keeps the record valid even if
// the host program drops the control from inside the loop.
extern "C" void surfaceRun(HostObject control) noexcept {
    if (control == nullptr) return;
    SurfaceData* surface = surfaceData(control);
    if (surface->Closed) return;
    host::TARNLockObject(control);
    runLoop(surface);
    releaseDeferredBuffers(surface);
    host::TARNUnlockObject(control);
}
