// The frame loop: one frame (the frame step, the collision check, the
// composition), its pacing on the millisecond tick count, Run and Update.
#include "surface/frame_loop.h"
#include "surface/surface_control.h"

#include <algorithm>

#include "engine/buffers.h"
#include "engine/collision_tracker.h"
#include "engine/compose_frame.h"
#include "engine/diagnostics.h"
#include "host/host_routines.h"
#include "host/wrapping.h"
#include "platform_api.h"
#include "surface/keyboard.h"

// One frame of Run or Update. Handlers are looked up afresh each frame, and
// Collisions is read afresh, because the program's handlers may change anything.
using NextFrameHandler = void (*)(HostObject control);

// Samples the keyboard so KeyTest answers from this frame, then raises NextFrame.
// While the loop does not run every KeyTest samples afresh and no sample taken
// here could be read, so only a frame of a running loop (its own, or an Update
// inside it) takes one: the sample is a system call, slow on some platforms.
void frameStep(SurfaceData* surface) {
    if (surface->Running) takeFrameKeySample(surface);
    void* handler = surfaceEventHandler(surface->Control, SurfaceEvent::NextFrame);
    if (handler != nullptr) reinterpret_cast<NextFrameHandler>(handler)(surface->Control);
}

// The rest of a frame is skipped once a handler has closed the surface. The
// timer measures the phases only with the statistics on.
void performFrame(SurfaceData* surface) {
    diagnostics::FrameTimer timer(surface);
    frameStep(surface);
    timer.lap(diagnostics::kStepPhase);
    if (surface->Closed) return;
    if (CollisionTracker* tracker = surface->Collisions) {
        tracker->checkCollisions(surfaceEventHandler(surface->Control, SurfaceEvent::Collision));
        timer.lap(diagnostics::kCollisionPhase);
        if (surface->Closed) return;
    }
    if (surface->ScreenBuffer != nullptr) composeFrame(surface);
    timer.lap(diagnostics::kCompositionPhase);
}

// Frame pacing on the millisecond tick count.
// Truncates toward zero; a huge FrameSpeed wraps in the product as 32-bit code would.
int32_t frameInterval(int32_t frameSpeed) {
    return mul32(frameSpeed, 100000) / 6000;
}

// The unsigned comparison alone would wait about 49 days when the tick count
// wraps past a due time before reaching it, or right after a wrap with a
// negative interval; the elapsed time since the last frame covers both.
bool frameIsDue(uint32_t now, uint32_t due, uint32_t last, int32_t interval) {
    if (now >= due) return true;
    return interval <= 0 || now - last >= static_cast<uint32_t>(interval);
}

// Not due means a positive interval, a due time ahead and less than the interval
// since the last frame: the first of the two to be reached makes the frame due.
uint32_t frameTimeLeft(uint32_t now, uint32_t due, uint32_t last, int32_t interval) {
    if (frameIsDue(now, due, last, interval)) return 0;
    return std::min(due - now, static_cast<uint32_t>(interval) - (now - last));
}

// Run: the paced frame loop. Each pass reads the tick count, performs a frame
// when one is due, dispatches at most one message and tests the left mouse
// button when ClickToStop is set. By default the loop never sleeps; with the
// idle switch, a pass that performed no frame and found no message waits until
// the next frame is due or a message arrives, so that frames start at the same
// ticks and messages are handled in the same order as without it. The loop ends
// when Running is cleared, or at the end of the pass in which the surface was
// closed.
namespace {

// What ends an idle wait: every kind of message a pass would take, named one by
// one, since newer systems' QS_ALLINPUT holds bits that older ones refuse.
constexpr DWORD kWakeMask = QS_KEY | QS_MOUSEMOVE | QS_MOUSEBUTTON | QS_POSTMESSAGE | QS_TIMER | QS_PAINT |
                            QS_SENDMESSAGE | QS_HOTKEY | QS_RAWINPUT;
// A click outside the control's window queues nothing here, so with ClickToStop
// an idle wait lasts at most this long before the button is read again.
constexpr uint32_t kClickPollMs = 10;

// Takes and dispatches at most one message of the thread's queue; true when there was one.
bool dispatchOneMessage() {
    MSG message;
    if (!PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) return false;
    latchKeyMessage(message);
    TranslateMessage(&message);
    DispatchMessageA(&message);
    return true;
}

// Waits for the next due frame or a message, in a pass that did neither: its
// tick count, read before a quick look at the queue, is fresh. Messages that
// PeekMessageA saw but left queued end the wait as well (MWMO_INPUTAVAILABLE);
// a failed wait just makes the pass spin.
void waitForNextPass(const SurfaceData* surface, uint32_t now, uint32_t due, uint32_t last, int32_t interval) {
    uint32_t left = frameTimeLeft(now, due, last, interval);
    if (surface->ClickToStop) left = std::min(left, kClickPollMs);
    MsgWaitForMultipleObjectsEx(0, nullptr, left, kWakeMask, MWMO_INPUTAVAILABLE);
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
    const bool idle = diagnostics::switches().idle;
    KeyLatch latch(surface);
    uint32_t due = 0;
    uint32_t last = 0;
    while (surface->Running && !surface->Closed) {
        const uint32_t now = GetTickCount();
        bool busy = false;
        if (frameIsDue(now, due, last, interval)) {
            due = now + static_cast<uint32_t>(interval);
            last = now;
            performFrame(surface);
            busy = true;
        }
        busy |= dispatchOneMessage();
        if (surface->ClickToStop && leftButtonDown()) surface->Running = 0;
        if (idle && !busy && surface->Running && !surface->Closed) waitForNextPass(surface, now, due, last, interval);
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

// Update: one frame without pacing, whether or not the loop runs.
// Neither tests nor changes Running; the reference held keeps the record valid
// if a handler drops the control during the frame.
extern "C" void surfaceUpdate(HostObject control) noexcept {
    if (control == nullptr) return;
    SurfaceData* surface = surfaceData(control);
    if (surface->Closed) return;
    host::TARNLockObject(control);
    if (surface->Raster != nullptr) checkSize(surface);
    if (!surface->Closed) performFrame(surface);
    releaseDeferredBuffers(surface);
    host::TARNUnlockObject(control);
}
