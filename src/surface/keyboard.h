// Keyboard polling. KeyCodeTable pairs host key codes with the Windows virtual
// keys that press them: each host key code appears at most once; Enter's virtual
// key serves two. The sample behind KeyTest is 256 bits, bit k % 8 of byte k / 8
// set while the key with host key code k was down when the sample was taken.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/host_types.h"

struct KeyCodePair {
    uint8_t hostKey;     // the host language's key code
    uint8_t virtualKey;  // the Windows virtual-key code of the same key
};

inline constexpr size_t kKeyCodePairCount = 98;

extern const KeyCodePair KeyCodeTable[kKeyCodePairCount];

inline constexpr int kKeySetBytes = 32;

// Fills the set from the calling thread's keyboard state; no key when it cannot be read.
void takeKeySnapshot(uint8_t (&keys)[kKeySetBytes]);
// True when the set holds the key code; codes outside 0 to 255 are never held.
bool keySetHolds(const uint8_t (&keys)[kKeySetBytes], int32_t keyCode);

extern "C" {
// KeyTest: from the frame's sample while the loop runs, from a fresh one otherwise.
HostBoolean surfaceKeyTest(HostObject control, int32_t keyCode) noexcept;
}
