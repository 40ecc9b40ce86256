// Keyboard polling. KeyCodeTable pairs host key codes with the Windows virtual
// keys that press them: each host key code appears at most once; Enter's virtual
// key serves two. The sample behind KeyTest is 256 bits, bit k % 8 of byte k / 8
// set while the key with host key code k was down when the sample was taken.
//
// With the latch switch on, a running loop also keeps the virtual keys that went
// down in the key messages it took from the queue since its last frame's sample;
// the next sample counts them as down, so a tap between two samples is seen by
// exactly one frame. The keyboard state follows those same messages, which makes
// the latch agree with it wherever a key message reaches the loop.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/host_types.h"
#include "platform_api.h"
#include "surface/surface_data.h"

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

// One running loop's latch, on its stack for the loop's duration; registered only
// with the latch switch on. Loops of several surfaces nest (a Run called from a
// handler of another's loop), and every registered latch notes every loop's messages.
struct KeyLatch {
    explicit KeyLatch(SurfaceData* surface);
    ~KeyLatch();
    KeyLatch(const KeyLatch&) = delete;
    KeyLatch& operator=(const KeyLatch&) = delete;

    SurfaceData* surface;
    uint8_t pressed[kKeySetBytes] = {};  // virtual key v: bit v % 8 of byte v / 8
    KeyLatch* outer = nullptr;
    bool registered = false;
};

// Notes a message a running loop took: a key going down (not a repeat) is latched.
void latchKeyMessage(const MSG& message);
// The frame's sample into KeysDown, with the keys the surface's loop latched since
// its last sample, which are then forgotten.
void takeFrameKeySample(SurfaceData* surface);

extern "C" {
// KeyTest: from the frame's sample while the loop runs, from a fresh one otherwise.
HostBoolean surfaceKeyTest(HostObject control, int32_t keyCode) noexcept;
}
