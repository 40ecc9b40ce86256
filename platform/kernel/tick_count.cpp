// GetTickCount: milliseconds from a monotonic clock, or from a manual clock that
// tests set and advance (wrapping modulo 2^32) with an optional hook run on each read;
// QueryPerformanceCounter from the same clocks, in microseconds, unless told to
// keep to the monotonic clock while the manual one paces frames. A wait lets time
// pass on either clock: it sleeps, or it advances the manual clock.
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "kernel/tick_source.h"
#include "win32sub_control.h"

namespace {

struct ManualClock {
    std::atomic<bool> manual{false};
    std::atomic<uint32_t> ticks{0};
    std::atomic<bool> counterFollows{true};  // the performance counter reads the manual clock
    std::mutex hookLock;
    Win32SubTickHook hook = nullptr;
    void* context = nullptr;
};

// The process-wide manual clock, never destroyed.
ManualClock& tickClock() {
    static ManualClock* instance = new ManualClock();
    return *instance;
}

}  // namespace

namespace win32sub {

DWORD currentTicks() {
    ManualClock& c = tickClock();
    if (c.manual.load()) return c.ticks.load();
    auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<DWORD>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

void passTicks(DWORD ticks) {
    ManualClock& c = tickClock();
    if (c.manual.load())
        c.ticks.fetch_add(ticks);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(ticks));
}

}  // namespace win32sub

extern "C" {

// Milliseconds since an arbitrary start, wrapping at 2^32.
DWORD GetTickCount(void) {
    ManualClock& c = tickClock();
    if (!c.manual.load()) return win32sub::currentTicks();
    Win32SubTickHook hook;
    void* context;
    {
        std::lock_guard<std::mutex> hold(c.hookLock);
        hook = c.hook;
        context = c.context;
    }
    if (hook != nullptr) hook(context);
    return c.ticks.load();
}

// Microseconds of the monotonic clock, or the manual clock's milliseconds times
// 1000 while the counter follows it.
BOOL QueryPerformanceCounter(LARGE_INTEGER* count) {
    if (count == nullptr) return FALSE;
    ManualClock& c = tickClock();
    if (c.manual.load() && c.counterFollows.load()) {
        count->QuadPart = int64_t{c.ticks.load()} * 1000;
        return TRUE;
    }
    auto now = std::chrono::steady_clock::now().time_since_epoch();
    count->QuadPart = std::chrono::duration_cast<std::chrono::microseconds>(now).count();
    return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
    if (frequency == nullptr) return FALSE;
    frequency->QuadPart = 1000000;
    return TRUE;
}

// Switches between the monotonic clock and the manual one.
void Win32SubUseManualClock(BOOL manual) {
    tickClock().manual.store(manual != FALSE);
}

// Whether the performance counter follows the manual clock (the default) or keeps
// to the monotonic one.
void Win32SubCounterFollowsManualClock(BOOL follows) {
    tickClock().counterFollows.store(follows != FALSE);
}

// Sets the manual clock.
void Win32SubSetTickCount(DWORD ticks) {
    tickClock().ticks.store(ticks);
}

// Advances the manual clock, wrapping past 2^32.
void Win32SubAdvanceTickCount(DWORD ticks) {
    tickClock().ticks.fetch_add(ticks);
}

DWORD Win32SubPeekTickCount(void) {
    return win32sub::currentTicks();
}

// Installs (or, with null, removes) the hook run by each read of the manual clock.
void Win32SubSetTickHook(Win32SubTickHook hook, void* context) {
    std::lock_guard<std::mutex> hold(tickClock().hookLock);
    tickClock().hook = hook;
    tickClock().context = context;
}

}  // extern "C"
