// Keyboard polling: the table of host key codes and virtual keys, the sample
// taken through it, the latch of a running loop, and KeyTest.
#include "surface/keyboard.h"
#include "surface/surface_control.h"

#include <cstring>
#include <iterator>

#include "engine/diagnostics.h"

// The 98 pairs of KeyCodeTable, in table order, each with its key's name.
const KeyCodePair KeyCodeTable[] = {
    // host key code, virtual-key code
    {53, 0x1B},   // Esc
    {122, 0x70},  // F1
    {120, 0x71},  // F2
    {99, 0x72},   // F3
    {118, 0x73},  // F4
    {96, 0x74},   // F5
    {97, 0x75},   // F6
    {98, 0x76},   // F7
    {100, 0x77},  // F8
    {101, 0x78},  // F9
    {109, 0x79},  // F10
    {103, 0x7A},  // F11
    {111, 0x7B},  // F12
    {105, 0x7C},  // F13
    {107, 0x7D},  // F14
    {113, 0x7E},  // F15
    {50, 0xC0},   // grave accent and tilde
    {18, 0x31},   // 1
    {19, 0x32},   // 2
    {20, 0x33},   // 3
    {21, 0x34},   // 4
    {23, 0x35},   // 5
    {22, 0x36},   // 6
    {26, 0x37},   // 7
    {28, 0x38},   // 8
    {25, 0x39},   // 9
    {29, 0x30},   // 0
    {49, 0x20},   // Space
    {27, 0xBD},   // minus and underscore
    {24, 0xBB},   // equals and plus
    {51, 0x08},   // Backspace
    {48, 0x09},   // Tab
    {12, 0x51},   // Q
    {13, 0x57},   // W
    {14, 0x45},   // E
    {15, 0x52},   // R
    {17, 0x54},   // T
    {16, 0x59},   // Y
    {32, 0x55},   // U
    {34, 0x49},   // I
    {31, 0x4F},   // O
    {35, 0x50},   // P
    {33, 0xDB},   // left bracket and brace
    {30, 0xDD},   // right bracket and brace
    {42, 0xDC},   // backslash and vertical bar
    {57, 0x14},   // Caps Lock
    {0, 0x41},    // A
    {1, 0x53},    // S
    {2, 0x44},    // D
    {3, 0x46},    // F
    {5, 0x47},    // G
    {4, 0x48},    // H
    {38, 0x4A},   // J
    {40, 0x4B},   // K
    {37, 0x4C},   // L
    {41, 0xBA},   // semicolon and colon
    {39, 0xDE},   // apostrophe and quotation mark
    {36, 0x0D},   // Enter
    {56, 0x10},   // Shift (either)
    {6, 0x5A},    // Z
    {7, 0x58},    // X
    {8, 0x43},    // C
    {9, 0x56},    // V
    {11, 0x42},   // B
    {45, 0x4E},   // N
    {46, 0x4D},   // M
    {43, 0xBC},   // comma and less-than
    {47, 0xBE},   // period and greater-than
    {44, 0xBF},   // slash and question mark
    {59, 0x11},   // Ctrl (either)
    {58, 0x12},   // Alt (either), the host's Option key
    {126, 0x26},  // up arrow
    {125, 0x28},  // down arrow
    {123, 0x25},  // left arrow
    {124, 0x27},  // right arrow
    {114, 0x2D},  // Insert, the host's Help key
    {115, 0x24},  // Home
    {116, 0x21},  // Page Up
    {117, 0x2E},  // Delete
    {119, 0x23},  // End
    {121, 0x22},  // Page Down
    {71, 0x90},   // Num Lock, the host's keypad Clear key
    {75, 0x6F},   // keypad divide
    {67, 0x6A},   // keypad multiply
    {89, 0x67},   // keypad 7
    {91, 0x68},   // keypad 8
    {92, 0x69},   // keypad 9
    {78, 0x6D},   // keypad minus
    {86, 0x64},   // keypad 4
    {87, 0x65},   // keypad 5
    {88, 0x66},   // keypad 6
    {69, 0x6B},   // keypad plus
    {83, 0x61},   // keypad 1
    {84, 0x62},   // keypad 2
    {85, 0x63},   // keypad 3
    {76, 0x0D},   // keypad Enter (Windows gives both Enter keys one virtual key)
    {82, 0x60},   // keypad 0
    {65, 0x6E},   // keypad decimal point
};

static_assert(std::size(KeyCodeTable) == 98);

// Sampling the keyboard through KeyCodeTable.
namespace {

bool bitSet(const uint8_t* bits, unsigned index) {
    return ((bits[index / 8] >> (index % 8)) & 1u) != 0;
}

// Fills the set from the keyboard state (no key when it cannot be read), with
// the virtual keys of `latched`, when given, down as well. Only sets bits, so
// the order of the pairs does not matter.
void fillKeySet(uint8_t (&keys)[kKeySetBytes], const uint8_t* latched) {
    std::memset(keys, 0, sizeof keys);
    BYTE state[256] = {};
    if (!GetKeyboardState(state)) std::memset(state, 0, sizeof state);
    for (const KeyCodePair& pair : KeyCodeTable) {
        const bool down =
            (state[pair.virtualKey] & 0x80u) != 0 || (latched != nullptr && bitSet(latched, pair.virtualKey));
        if (down) keys[pair.hostKey / 8] |= static_cast<uint8_t>(1u << (pair.hostKey % 8));
    }
}

// The innermost registered latch; the chain runs outward.
KeyLatch* gInnermostLatch = nullptr;

}  // namespace

void takeKeySnapshot(uint8_t (&keys)[kKeySetBytes]) {
    fillKeySet(keys, nullptr);
}

// The latch of a running loop.
KeyLatch::KeyLatch(SurfaceData* latchedSurface) : surface(latchedSurface) {
    if (!diagnostics::switches().latchKeys) return;
    outer = gInnermostLatch;
    gInnermostLatch = this;
    registered = true;
}

// Loops end innermost first, so this is the innermost latch.
KeyLatch::~KeyLatch() {
    if (registered) gInnermostLatch = outer;
}

// lParam bit 30 is the key's state before the message: set on a repeat.
void latchKeyMessage(const MSG& message) {
    if (gInnermostLatch == nullptr) return;
    if (message.message != WM_KEYDOWN && message.message != WM_SYSKEYDOWN) return;
    if (message.wParam > 0xFF || (static_cast<uintptr_t>(message.lParam) & (uintptr_t{1} << 30)) != 0) return;
    const auto key = static_cast<unsigned>(message.wParam);
    for (KeyLatch* latch = gInnermostLatch; latch != nullptr; latch = latch->outer)
        latch->pressed[key / 8] |= static_cast<uint8_t>(1u << (key % 8));
}

void takeFrameKeySample(SurfaceData* surface) {
    KeyLatch* latch = gInnermostLatch;
    while (latch != nullptr && latch->surface != surface) latch = latch->outer;
    if (latch == nullptr) {
        fillKeySet(surface->KeysDown, nullptr);
        return;
    }
    fillKeySet(surface->KeysDown, latch->pressed);
    std::memset(latch->pressed, 0, sizeof latch->pressed);
}

// A code outside the set's 256 bits addresses none of them.
bool keySetHolds(const uint8_t (&keys)[kKeySetBytes], int32_t keyCode) {
    if (keyCode < 0 || keyCode > 255) return false;
    return ((keys[keyCode / 8] >> (keyCode % 8)) & 1u) != 0;
}

// KeyTest: from the frame's sample while the loop runs, from a fresh one otherwise.
// The answer crosses the boundary as a whole 32-bit 0 or 1.
extern "C" HostBoolean surfaceKeyTest(HostObject control, int32_t keyCode) noexcept {
    if (control == nullptr) return 0;
    SurfaceData* surface = surfaceData(control);
    if (!surface->Running) takeKeySnapshot(surface->KeysDown);
    return keySetHolds(surface->KeysDown, keyCode) ? 1 : 0;
}
