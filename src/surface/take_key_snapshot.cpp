// Sampling the keyboard through KeyCodeTable.
#include <cstring>

#include "platform_api.h"
#include "surface/key_code_table.h"
#include "surface/key_snapshot.h"

// Only sets bits, so the order of the pairs does not matter.
void takeKeySnapshot(uint8_t (&keys)[kKeySetBytes]) {
    std::memset(keys, 0, sizeof keys);
    BYTE state[256] = {};
    if (!GetKeyboardState(state)) return;
    for (const KeyCodePair& pair : KeyCodeTable) {
        if (state[pair.virtualKey] & 0x80u) keys[pair.hostKey / 8] |= static_cast<uint8_t>(1u << (pair.hostKey % 8));
    }
}

// A code outside the set's 256 bits addresses none of them.
bool keySetHolds(const uint8_t (&keys)[kKeySetBytes], int32_t keyCode) {
    if (keyCode < 0 || keyCode > 255) return false;
    return ((keys[keyCode / 8] >> (keyCode % 8)) & 1u) != 0;
}
