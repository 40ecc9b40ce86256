// The input state of one thread: its message queue and the keyboard state that
// follows the key messages the thread has taken from it.
#pragma once

#include <deque>

#include "win32sub_control.h"

namespace win32sub {

struct ThreadInput {
    std::deque<MSG> queue;
    BYTE keys[256] = {};
};

// The calling thread's input state.
ThreadInput& threadInput();

// Updates the keyboard state for a message taken from the queue.
void applyKeyMessage(ThreadInput& input, const MSG& msg);

}  // namespace win32sub
