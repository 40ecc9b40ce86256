// KeyCodeTable: host key codes paired with the Windows virtual keys that press
// them. Each host key code appears at most once; Enter's virtual key serves two.
#pragma once

#include <cstddef>
#include <cstdint>

struct KeyCodePair {
    uint8_t hostKey;     // the host language's key code
    uint8_t virtualKey;  // the Windows virtual-key code of the same key
};

inline constexpr size_t kKeyCodePairCount = 98;

extern const KeyCodePair KeyCodeTable[kKeyCodePairCount];
