// OutputDebugStringA: the texts are kept for tests to read, never printed.
#include <mutex>
#include <string>

#include "win32sub_control.h"

namespace {

struct DebugText {
    std::mutex lock;
    std::string text;
};

// The process-wide captured text, never destroyed.
DebugText& debugText() {
    static DebugText* instance = new DebugText();
    return *instance;
}

}  // namespace

extern "C" {

// Appends a text to the captured debugger output.
void OutputDebugStringA(const char* text) {
    if (text == nullptr) return;
    try {
        std::lock_guard<std::mutex> hold(debugText().lock);
        debugText().text += text;
    } catch (...) {}
}

// Everything written since the last clear.
const char* Win32SubDebugText(void) {
    std::lock_guard<std::mutex> hold(debugText().lock);
    return debugText().text.c_str();
}

// Forgets the captured output.
void Win32SubClearDebugText(void) {
    std::lock_guard<std::mutex> hold(debugText().lock);
    debugText().text.clear();
}

}  // extern "C"
