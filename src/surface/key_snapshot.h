// The keyboard sample behind KeyTest: 256 bits, bit k % 8 of byte k / 8 set
// while the key with host key code k was down when the sample was taken.
#pragma once

#include <cstdint>

inline constexpr int kKeySetBytes = 32;

// Fills the set from the calling thread's keyboard state; no key when it cannot be read.
void takeKeySnapshot(uint8_t (&keys)[kKeySetBytes]);
// True when the set holds the key code; codes outside 0 to 255 are never held.
bool keySetHolds(const uint8_t (&keys)[kKeySetBytes], int32_t keyCode);
