// The physical state of keys and mouse buttons, shared by every thread, as
// GetAsyncKeyState reports it: 0x8000 while down, bit 0 when pressed since the
// previous GetAsyncKeyState call.
#include <atomic>

#include "win32sub_control.h"

namespace {

struct PhysicalKeys {
    std::atomic<bool> down[256];
    std::atomic<bool> pressedSince[256];
};

// The process-wide key state, never destroyed.
PhysicalKeys& physicalKeys() {
    static PhysicalKeys* instance = new PhysicalKeys();
    return *instance;
}

}  // namespace

extern "C" {

// Presses or releases a key or mouse button.
void Win32SubSetAsyncKeyState(int key, BOOL down) {
    if (key < 0 || key > 255) return;
    PhysicalKeys& keys = physicalKeys();
    bool wasDown = keys.down[key].exchange(down != FALSE);
    if (down && !wasDown) keys.pressedSince[key].store(true);
}

// 0x8000 while the key is down, | 1 when it was pressed since the last call.
SHORT GetAsyncKeyState(int key) {
    if (key < 0 || key > 255) return 0;
    PhysicalKeys& keys = physicalKeys();
    unsigned result = keys.down[key].load() ? 0x8000u : 0u;
    if (keys.pressedSince[key].exchange(false)) result |= 1u;
    return static_cast<SHORT>(result);
}

}  // extern "C"
