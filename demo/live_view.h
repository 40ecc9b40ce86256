// A real window on the desktop that shows the host window's pixels and feeds the
// keyboard and mouse into the platform's message queue, so that KeyTest,
// ClickToStop and the frame loop behave as they do on Windows.
#pragma once

#include <functional>
#include <memory>

#include "standin_host.h"

namespace demo {

class LiveView {
public:
    virtual ~LiveView() = default;
    // Puts the host window's present pixels on the screen.
    virtual void show() = 0;
    // Takes the pending desktop events: keys become key messages for the thread,
    // the left button the mouse state the frame loop tests.
    virtual void poll() = 0;
    // The user pressed Esc, clicked or closed the window.
    virtual bool quitRequested() const = 0;
};

// True when this build has window support (X11).
bool liveViewSupported();

// True when this build has window support and the display named by DISPLAY
// accepts a connection.
bool liveViewPossible();

// Opens the view on the display named by DISPLAY; null when there is none or the
// build has no window support. `onClose` runs when the user closes the window.
std::unique_ptr<LiveView> openLiveView(standin::Host& host, const standin::Window& window,
                                       std::function<void()> onClose);

}  // namespace demo
