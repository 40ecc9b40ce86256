// The per-thread message queue: filled by the control API, read by PeekMessageA.
#include <algorithm>

#include "kernel/tick_source.h"
#include "user/thread_input.h"

using namespace win32sub;

namespace {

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

}  // namespace

extern "C" {

// Appends a message to the calling thread's queue, stamped with the tick count
// (read without running the manual clock's hook).
void Win32SubPostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    try {
        MSG msg{};
        msg.hwnd = window;
        msg.message = message;
        msg.wParam = wParam;
        msg.lParam = lParam;
        msg.time = currentTicks();
        threadInput().queue.push_back(msg);
    } catch (...) {}
}

// Messages waiting in the calling thread's queue.
UINT Win32SubQueueLength(void) {
    return static_cast<UINT>(threadInput().queue.size());
}

// Empties the calling thread's queue and clears its keyboard state.
void Win32SubResetThreadInput(void) {
    ThreadInput& input = threadInput();
    input.queue.clear();
    std::fill(std::begin(input.keys), std::end(input.keys), BYTE{0});
}

// Takes (PM_REMOVE) or looks at (PM_NOREMOVE) the oldest matching message.
// Taking a key or mouse-button message updates the thread's keyboard state.
BOOL PeekMessageA(MSG* msg, HWND window, UINT first, UINT last, UINT remove) {
    if (msg == nullptr) return FALSE;
    ThreadInput& input = threadInput();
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

}  // extern "C"
