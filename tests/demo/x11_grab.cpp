// Takes a screenshot of a top-level X11 window, found by its name, and writes its
// pixels as a PNG with the stand-in host's encoder, so that the file can be
// compared byte for byte with the pictures a host window writes.
// Usage: x11_grab WINDOW_NAME OUT.png [SECONDS]   (waits up to SECONDS for it, default 10)
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "standin_host.h"

namespace {

// The first window below `root`, depth first, whose name is `name`; 0 when none.
::Window findWindow(Display* display, ::Window root, const char* name) {
    char* found = nullptr;
    if (XFetchName(display, root, &found) != 0 && found != nullptr) {
        bool match = std::strcmp(found, name) == 0;
        XFree(found);
        if (match) return root;
    }
    ::Window rootReturn = 0, parent = 0;
    ::Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, root, &rootReturn, &parent, &children, &count) == 0) return 0;
    ::Window result = 0;
    for (unsigned int i = 0; i < count && result == 0; ++i) result = findWindow(display, children[i], name);
    if (children != nullptr) XFree(children);
    return result;
}

// The 8-bit value of one channel of a pixel under a visual's mask.
uint8_t channel(unsigned long pixel, unsigned long mask) {
    if (mask == 0) return 0;
    int shift = 0;
    while (((mask >> shift) & 1ul) == 0) ++shift;
    int bits = 0;
    while (((mask >> (shift + bits)) & 1ul) != 0) ++bits;
    unsigned long v = (pixel & mask) >> shift;
    if (bits >= 8) return static_cast<uint8_t>(v >> (bits - 8));
    return static_cast<uint8_t>(v * 255 / ((1ul << bits) - 1));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: x11_grab WINDOW_NAME OUT.png [SECONDS]\n");
        return 2;
    }
    const int seconds = argc > 3 ? std::atoi(argv[3]) : 10;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "x11_grab: cannot open the display\n");
        return 1;
    }
    ::Window window = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while ((window = findWindow(display, DefaultRootWindow(display), argv[1])) == 0 &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (window == 0) {
        std::fprintf(stderr, "x11_grab: no window named \"%s\"\n", argv[1]);
        return 1;
    }
    XWindowAttributes attributes;
    XGetWindowAttributes(display, window, &attributes);
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (image == nullptr) {
        std::fprintf(stderr, "x11_grab: cannot read the window's pixels\n");
        return 1;
    }
    const int32_t w = attributes.width, h = attributes.height;
    std::vector<uint8_t> bgrx(static_cast<size_t>(w) * static_cast<size_t>(h) * 4, 0);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            unsigned long p = XGetPixel(image, x, y);
            uint8_t* out = &bgrx[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4];
            out[0] = channel(p, attributes.visual->blue_mask);
            out[1] = channel(p, attributes.visual->green_mask);
            out[2] = channel(p, attributes.visual->red_mask);
        }
    XDestroyImage(image);
    XCloseDisplay(display);
    if (!standin::writePng(argv[2], bgrx.data(), w, h, w * 4)) {
        std::fprintf(stderr, "x11_grab: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
