// Input as the host's user-interface thread sees it: key messages and the
// keyboard state, the mouse button, and calls posted as messages to the host's
// own window (now, or after a delay), dispatched by the message pump.
//
// On Windows the physical mouse button cannot be set from a program:
// setMouseButton does nothing there, and tests that need it skip on Windows.
#include <vector>

#include "host_state.h"

#ifdef _WIN32
#define HOST_CALLBACK CALLBACK
#else
#define HOST_CALLBACK
#endif

namespace standin {
namespace {

constexpr UINT kCallMessage = WM_USER;

// Runs a posted call, or a delayed one whose one-shot timer fired; other
// messages need nothing.
LRESULT HOST_CALLBACK hostWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
#ifdef _WIN32
    if (message == WM_TIMER) KillTimer(window, wParam);
    if (message == kCallMessage || message == WM_TIMER) {
#else
    if (message == kCallMessage) {
#endif
        auto& calls = HostAccess::state().calls;
        auto found = calls.find(static_cast<uint64_t>(wParam));
        if (found == calls.end()) return 0;
        std::function<void()> call = std::move(found->second);
        calls.erase(found);
        if (call) call();
        return 0;
    }
#ifdef _WIN32
    return DefWindowProcA(window, message, wParam, lParam);
#else
    (void)window;
    (void)lParam;
    return 0;
#endif
}

// The host's window for its own messages, made on first use.
HWND inputWindow() {
    Host::State& state = HostAccess::state();
    if (state.inputWindow == nullptr) {
#ifdef _WIN32
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = &hostWindowProc;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = "StandinHostWindow";
        RegisterClassA(&windowClass);
        state.inputWindow = CreateWindowExA(0, windowClass.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                            windowClass.hInstance, nullptr);
#else
        state.inputWindow = Win32SubCreateWindow(&hostWindowProc);
#endif
    }
    return state.inputWindow;
}

void post(UINT message, WPARAM wParam, LPARAM lParam) {
#ifdef _WIN32
    PostMessageA(inputWindow(), message, wParam, lParam);
#else
    Win32SubPostMessage(inputWindow(), message, wParam, lParam);
#endif
}

}  // namespace

void resetInput() {
    Host::State& state = HostAccess::state();
    state.calls.clear();
#ifdef _WIN32
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {}
    BYTE keys[256] = {};
    SetKeyboardState(keys);
#else
    Win32SubResetThreadInput();
    Win32SubSetAsyncKeyState(VK_LBUTTON, FALSE);
#endif
}

void Host::postKey(int virtualKey, bool down) {
    if (virtualKey < 0 || virtualKey > 255) return;
    // Repeat count 1; a release also has the previous-state and transition bits.
    LPARAM flags = down ? 1 : static_cast<LPARAM>(0xC0000001u);
    post(down ? WM_KEYDOWN : WM_KEYUP, static_cast<WPARAM>(virtualKey), flags);
}

void Host::setKeyState(int virtualKey, bool down) {
    if (virtualKey < 0 || virtualKey > 255) return;
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    keys[virtualKey] = down ? 0x80 : 0;
    SetKeyboardState(keys);
}

void Host::setMouseButton(bool down) {
#ifdef _WIN32
    (void)down;
#else
    Win32SubSetAsyncKeyState(VK_LBUTTON, down ? TRUE : FALSE);
#endif
}

void Host::postCall(std::function<void()> call) {
    uint64_t id = state_->nextCall++;
    state_->calls[id] = std::move(call);
    post(kCallMessage, static_cast<WPARAM>(id), 0);
}

void Host::postCallAfter(uint32_t milliseconds, std::function<void()> call) {
    uint64_t id = state_->nextCall++;
    state_->calls[id] = std::move(call);
#ifdef _WIN32
    SetTimer(inputWindow(), static_cast<UINT_PTR>(id), milliseconds, nullptr);
#else
    Win32SubPostMessageAfter(milliseconds, inputWindow(), kCallMessage, static_cast<WPARAM>(id), 0);
#endif
}

void Host::pumpMessages() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

}  // namespace standin
