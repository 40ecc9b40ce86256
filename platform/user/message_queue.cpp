// The per-thread message queue: filled by the control API, now or once a delay
// has passed, read by PeekMessageA, waited on by MsgWaitForMultipleObjectsEx.
#include <algorithm>

#include "kernel/tick_source.h"
#include "user/thread_input.h"

using namespace win32sub;

namespace {

constexpr UINT kKeyFirst = 0x0100u;   // WM_KEYDOWN
constexpr UINT kKeyLast = 0x0109u;    // the last keyboard message
constexpr UINT kMouseLast = 0x020Eu;  // the last mouse-button message
constexpr DWORD kPosted = QS_POSTMESSAGE | QS_ALLPOSTMESSAGE;

// True when `msg` passes PeekMessageA's window and range filters. A window of
// -1 selects messages posted to no window.
bool matches(const MSG& msg, HWND window, UINT first, UINT last) {
    if (window == reinterpret_cast<HWND>(static_cast<intptr_t>(-1))) {
        if (msg.hwnd != nullptr) return false;
    } else if (window != nullptr && msg.hwnd != window) {
        return false;
    }
    if (first == 0 && last == 0) return true;
    return msg.message >= first && msg.message <= last;
}

// The kind of input a queued message is, as a wait's wake mask names it. The
// stand-in's queue stands for both the posted and the input messages of a
// thread, so key and mouse messages count as input of their kind.
DWORD inputKind(UINT message) {
    if (message >= kKeyFirst && message <= kKeyLast) return QS_KEY;
    if (message == WM_MOUSEMOVE) return QS_MOUSEMOVE;
    if (message > WM_MOUSEMOVE && message <= kMouseLast) return QS_MOUSEBUTTON;
    if (message == WM_PAINT) return QS_PAINT;
    if (message == WM_TIMER) return QS_TIMER;
    return kPosted;
}

void enqueue(ThreadInput& input, const MSG& msg) {
    input.queue.push_back(msg);
    input.newKinds |= inputKind(msg.message);
}

// Moves the timed messages whose delay has passed into the queue, the earliest
// arrival first (messages arriving at one tick in the order posted).
void deliverArrived(ThreadInput& input) {
    if (input.timed.empty()) return;
    const DWORD now = currentTicks();
    const auto arrived = [now](const TimedMessage& t) { return now - t.postedAt >= t.delay; };
    const auto firstArrived = std::stable_partition(input.timed.begin(), input.timed.end(),
                                                    [&](const TimedMessage& t) { return !arrived(t); });
    if (firstArrived == input.timed.end()) return;
    // Overdue by more: arrived earlier.
    std::stable_sort(firstArrived, input.timed.end(), [now](const TimedMessage& a, const TimedMessage& b) {
        return now - a.postedAt - a.delay > now - b.postedAt - b.delay;
    });
    for (auto t = firstArrived; t != input.timed.end(); ++t) {
        MSG msg = t->msg;
        msg.time = t->postedAt + t->delay;
        enqueue(input, msg);
    }
    input.timed.erase(firstArrived, input.timed.end());
}

// Milliseconds until the next timed message arrives; INFINITE when none is to come.
DWORD untilNextArrival(const ThreadInput& input) {
    const DWORD now = currentTicks();
    DWORD next = INFINITE;
    for (const TimedMessage& t : input.timed) {
        const DWORD elapsed = now - t.postedAt;
        next = std::min(next, elapsed >= t.delay ? 0 : t.delay - elapsed);
    }
    return next;
}

// True when the queue holds input that ends a wait for `wakeMask`.
bool inputWaiting(const ThreadInput& input, DWORD wakeMask, DWORD flags) {
    if ((flags & MWMO_INPUTAVAILABLE) == 0) return (input.newKinds & wakeMask) != 0;
    return std::any_of(input.queue.begin(), input.queue.end(),
                       [wakeMask](const MSG& m) { return (inputKind(m.message) & wakeMask) != 0; });
}

// A posted message, its time not yet stamped.
MSG posted(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    MSG msg{};
    msg.hwnd = window;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    return msg;
}

}  // namespace

extern "C" {

// Appends a message to the calling thread's queue, stamped with the tick count
// (read without running the manual clock's hook).
void Win32SubPostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    try {
        MSG msg = posted(window, message, wParam, lParam);
        msg.time = currentTicks();
        ThreadInput& input = threadInput();
        deliverArrived(input);  // what arrived by now stands before it
        enqueue(input, msg);
    } catch (...) {}
}

// Keeps the message aside until `delay` ms of tick count have passed.
void Win32SubPostMessageAfter(DWORD delay, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    try {
        threadInput().timed.push_back({posted(window, message, wParam, lParam), currentTicks(), delay});
    } catch (...) {}
}

// Messages waiting in the calling thread's queue.
UINT Win32SubQueueLength(void) {
    ThreadInput& input = threadInput();
    deliverArrived(input);
    return static_cast<UINT>(input.queue.size());
}

// Empties the calling thread's queue and clears its keyboard state.
void Win32SubResetThreadInput(void) {
    ThreadInput& input = threadInput();
    input.queue.clear();
    input.timed.clear();
    input.newKinds = 0;
    std::fill(std::begin(input.keys), std::end(input.keys), BYTE{0});
}

// Takes (PM_REMOVE) or looks at (PM_NOREMOVE) the oldest matching message.
// Taking a key or mouse-button message updates the thread's keyboard state.
// Either way the queue has been checked: what it holds is no longer new to a wait.
BOOL PeekMessageA(MSG* msg, HWND window, UINT first, UINT last, UINT remove) {
    if (msg == nullptr) return FALSE;
    ThreadInput& input = threadInput();
    deliverArrived(input);
    input.newKinds = 0;
    auto found = std::find_if(input.queue.begin(), input.queue.end(),
                              [&](const MSG& m) { return matches(m, window, first, last); });
    if (found == input.queue.end()) return FALSE;
    *msg = *found;
    if (remove & PM_REMOVE) {
        input.queue.erase(found);
        applyKeyMessage(input, *msg);
    }
    return TRUE;
}

// Nothing to translate here; TRUE for key messages, as character messages would follow.
BOOL TranslateMessage(const MSG* msg) {
    if (msg == nullptr) return FALSE;
    switch (msg->message) {
        case WM_KEYDOWN:
        case WM_KEYUP:
        case WM_SYSKEYDOWN:
        case WM_SYSKEYUP: return TRUE;
        default: return FALSE;
    }
}

// Lets time pass, to the next timed message or the timeout, until input of the
// mask's kinds is queued. The handles are unused: the stand-in has none to wait on.
DWORD MsgWaitForMultipleObjectsEx(DWORD count, const HANDLE* handles, DWORD milliseconds, DWORD wakeMask, DWORD flags) {
    (void)handles;
    if (count != 0) return WAIT_FAILED;
    ThreadInput& input = threadInput();
    const DWORD start = currentTicks();
    for (;;) {
        deliverArrived(input);
        if (inputWaiting(input, wakeMask, flags)) return WAIT_OBJECT_0;
        const DWORD elapsed = currentTicks() - start;
        if (milliseconds != INFINITE && elapsed >= milliseconds) return WAIT_TIMEOUT;
        DWORD step = untilNextArrival(input);
        if (milliseconds != INFINITE) step = std::min(step, milliseconds - elapsed);
        if (step == INFINITE) return WAIT_FAILED;
        passTicks(step);
    }
}

}  // extern "C"
