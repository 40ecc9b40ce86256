// The headless game's input: arrow keys pressed and released at fixed frames.
#pragma once

#include <cstdint>
#include <span>

namespace demo {

struct KeyEvent {
    int32_t frame;  // given during this frame, seen by KeyTest from the next one
    int virtualKey;
    bool down;
};

// The script, ordered by frame with at most one event per frame, so that even a
// frame loop that dispatches one message per pass has taken each key message
// before the next frame whatever the clock does.
std::span<const KeyEvent> inputScript();

}  // namespace demo
