// Windows of the stand-in: handles with a procedure that DispatchMessageA calls.
#include <mutex>
#include <unordered_map>

#include "win32sub_control.h"

struct Win32SubWindow {
    WNDPROC procedure;
};

namespace {

struct WindowTable {
    std::mutex lock;
    std::unordered_map<const void*, WNDPROC> procedures;
};

// The process-wide table of windows, never destroyed.
WindowTable& windows() {
    static WindowTable* instance = new WindowTable();
    return *instance;
}

}  // namespace

extern "C" {

// A new window whose messages go to `procedure`.
HWND Win32SubCreateWindow(WNDPROC procedure) {
    try {
        auto* window = new Win32SubWindow{procedure};
        std::lock_guard<std::mutex> hold(windows().lock);
        windows().procedures[window] = procedure;
        return window;
    } catch (...) {
        return nullptr;
    }
}

// Destroys a window; messages still queued for it are no longer delivered.
void Win32SubDestroyWindow(HWND window) {
    std::lock_guard<std::mutex> hold(windows().lock);
    if (windows().procedures.erase(window) != 0) delete window;
}

// Calls the procedure of the message's window; 0 for no window or an unknown one.
LRESULT DispatchMessageA(const MSG* msg) {
    if (msg == nullptr || msg->hwnd == nullptr) return 0;
    WNDPROC procedure = nullptr;
    {
        std::lock_guard<std::mutex> hold(windows().lock);
        auto found = windows().procedures.find(msg->hwnd);
        if (found != windows().procedures.end()) procedure = found->second;
    }
    if (procedure == nullptr) return 0;
    return procedure(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

}  // extern "C"
