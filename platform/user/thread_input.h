// The input state of one thread: its message queue, the messages still to arrive
// in it, and the keyboard state that follows the key messages the thread has taken.
#pragma once

#include <deque>
#include <vector>

#include "win32sub_control.h"

namespace win32sub {

// A message that joins the queue once the tick count has advanced by `delay`
// from `postedAt` (compared as elapsed time, so that it survives the wrap).
struct TimedMessage {
    MSG msg;
    DWORD postedAt;
    DWORD delay;
};

struct ThreadInput {
    std::deque<MSG> queue;
    std::vector<TimedMessage> timed;  // in the order posted
    DWORD newKinds = 0;               // QS_ kinds queued since the queue was last checked
    BYTE keys[256] = {};
};

// The calling thread's input state.
ThreadInput& threadInput();

// Updates the keyboard state for a message taken from the queue.
void applyKeyMessage(ThreadInput& input, const MSG& msg);

}  // namespace win32sub
