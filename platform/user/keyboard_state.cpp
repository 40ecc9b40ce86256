// The per-thread keyboard state: 0x80 while a key is down (as of the key messages
// taken), 0x01 toggled on each press. The generic Shift, Ctrl and Alt keys are
// down while either of their left and right keys is.
#include <cstring>

#include "user/thread_input.h"

namespace win32sub {
namespace {

constexpr unsigned kExtendedKey = 1u << 24;  // lParam: right-hand Ctrl or Alt
constexpr unsigned kRightShiftScan = 0x36;   // lParam bits 16-23 of the right Shift key

// A press: down, and the toggle flipped unless the key was down already.
void press(BYTE* keys, unsigned vk) {
    if ((keys[vk] & 0x80) == 0) keys[vk] ^= 0x01;
    keys[vk] |= 0x80;
}

// A release: up, the toggle kept.
void release(BYTE* keys, unsigned vk) {
    keys[vk] &= static_cast<BYTE>(~0x80);
}

// Sets or clears one key.
void setKey(BYTE* keys, unsigned vk, bool down) {
    if (down) {
        press(keys, vk);
    } else {
        release(keys, vk);
    }
}

// The generic key follows its left and right keys.
void syncGeneric(BYTE* keys, unsigned generic, unsigned left, unsigned right) {
    bool down = ((keys[left] | keys[right]) & 0x80) != 0;
    setKey(keys, generic, down);
}

}  // namespace

ThreadInput& threadInput() {
    thread_local ThreadInput input;
    return input;
}

void applyKeyMessage(ThreadInput& input, const MSG& msg) {
    bool down;
    switch (msg.message) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN: down = true; break;
        case WM_KEYUP:
        case WM_SYSKEYUP: down = false; break;
        case WM_LBUTTONDOWN: setKey(input.keys, VK_LBUTTON, true); return;
        case WM_LBUTTONUP: setKey(input.keys, VK_LBUTTON, false); return;
        case WM_RBUTTONDOWN: setKey(input.keys, VK_RBUTTON, true); return;
        case WM_RBUTTONUP: setKey(input.keys, VK_RBUTTON, false); return;
        default: return;
    }
    if (msg.wParam > 0xFF) return;
    unsigned vk = static_cast<unsigned>(msg.wParam);
    BYTE* keys = input.keys;
    auto lparam = static_cast<unsigned>(msg.lParam);
    // A generic key names its side through the scan code or the extended flag.
    if (vk == VK_SHIFT) vk = ((lparam >> 16) & 0xFF) == kRightShiftScan ? VK_RSHIFT : VK_LSHIFT;
    if (vk == VK_CONTROL) vk = (lparam & kExtendedKey) ? VK_RCONTROL : VK_LCONTROL;
    if (vk == VK_MENU) vk = (lparam & kExtendedKey) ? VK_RMENU : VK_LMENU;
    setKey(keys, vk, down);
    if (vk == VK_LSHIFT || vk == VK_RSHIFT) syncGeneric(keys, VK_SHIFT, VK_LSHIFT, VK_RSHIFT);
    if (vk == VK_LCONTROL || vk == VK_RCONTROL) syncGeneric(keys, VK_CONTROL, VK_LCONTROL, VK_RCONTROL);
    if (vk == VK_LMENU || vk == VK_RMENU) syncGeneric(keys, VK_MENU, VK_LMENU, VK_RMENU);
}

}  // namespace win32sub

using namespace win32sub;

extern "C" {

// Copies the calling thread's keyboard state.
BOOL GetKeyboardState(BYTE* state) {
    if (state == nullptr) return FALSE;
    std::memcpy(state, threadInput().keys, 256);
    return TRUE;
}

// Replaces the calling thread's keyboard state.
BOOL SetKeyboardState(BYTE* state) {
    if (state == nullptr) return FALSE;
    std::memcpy(threadInput().keys, state, 256);
    return TRUE;
}

}  // extern "C"
