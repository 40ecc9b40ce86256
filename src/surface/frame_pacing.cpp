// Frame pacing on the millisecond tick count.
#include "engine/wrapping.h"
#include "surface/frame_loop.h"

// Truncates toward zero; a huge FrameSpeed wraps in the product as 32-bit code would.
int32_t frameInterval(int32_t frameSpeed) {
    return mul32(frameSpeed, 100000) / 6000;
}

// The unsigned comparison alone would wait about 49 days when the tick count
// wraps past a due time before reaching it, or right after a wrap with a
// negative interval; the elapsed time since the last frame covers both.
bool frameIsDue(uint32_t now, uint32_t due, uint32_t last, int32_t interval) {
    if (now >= due) return true;
    return interval <= 0 || now - last >= static_cast<uint32_t>(interval);
}
