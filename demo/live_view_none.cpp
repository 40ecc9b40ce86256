// Builds without window support (Windows, 32-bit Linux, no X11): no live view.
#include "live_view.h"

namespace demo {

bool liveViewSupported() {
    return false;
}

bool liveViewPossible() {
    return false;
}

std::unique_ptr<LiveView> openLiveView(standin::Host&, const standin::Window&, std::function<void()>) {
    return nullptr;
}

}  // namespace demo
