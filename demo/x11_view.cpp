// The live view on X11: one window, one client-side image refreshed from the host
// window's pixels after each frame, and the desktop's input turned into messages.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "live_view.h"

namespace demo {
namespace {

// The virtual key of a desktop key the game uses, or 0.
int virtualKeyOf(KeySym key) {
    switch (key) {
        case XK_Up: return VK_UP;
        case XK_Down: return VK_DOWN;
        case XK_Left: return VK_LEFT;
        case XK_Right: return VK_RIGHT;
        case XK_Escape: return VK_ESCAPE;
        case XK_space: return VK_SPACE;
        default: return 0;
    }
}

class X11View final : public LiveView {
public:
    X11View(Display* display, standin::Host& host, const standin::Window& window, std::function<void()> onClose)
        : display_(display), host_(host), source_(window), onClose_(std::move(onClose)) {
        const int screen = DefaultScreen(display_);
        visual_ = DefaultVisual(display_, screen);
        depth_ = DefaultDepth(display_, screen);
        width_ = source_.width();
        height_ = source_.height();
        window_ = XCreateSimpleWindow(display_, RootWindow(display_, screen), 0, 0, static_cast<unsigned>(width_),
                                      static_cast<unsigned>(height_), 0, BlackPixel(display_, screen),
                                      BlackPixel(display_, screen));
        XStoreName(display_, window_, "SpriteSurface demo");
        XSizeHints hints{};
        hints.flags = PMinSize | PMaxSize;
        hints.min_width = hints.max_width = width_;
        hints.min_height = hints.max_height = height_;
        XSetWMNormalHints(display_, window_, &hints);
        deleteAtom_ = XInternAtom(display_, "WM_DELETE_WINDOW", False);
        XSetWMProtocols(display_, window_, &deleteAtom_, 1);
        XSelectInput(
            display_, window_,
            ExposureMask | KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | StructureNotifyMask);
        // Held keys send no release-press pairs while they repeat.
        XkbSetDetectableAutoRepeat(display_, True, nullptr);
        gc_ = XCreateGC(display_, window_, 0, nullptr);
        pixels_.resize(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4);
        image_ = XCreateImage(display_, visual_, static_cast<unsigned>(depth_), ZPixmap, 0, pixels_.data(),
                              static_cast<unsigned>(width_), static_cast<unsigned>(height_), 32, width_ * 4);
        // The host's pixels are blue, green, red, unused: a 32-bit 0x00RRGGBB
        // stored least significant byte first. Other visuals are converted per pixel.
        direct_ = image_ != nullptr && image_->bits_per_pixel == 32 && visual_->red_mask == 0xFF0000 &&
                  visual_->green_mask == 0xFF00 && visual_->blue_mask == 0xFF;
        if (image_ != nullptr) image_->byte_order = LSBFirst;
        XMapWindow(display_, window_);
        // Wait until the window is on the screen, so that the first frame shows.
        for (XEvent e;;) {
            XNextEvent(display_, &e);
            if (e.type == MapNotify) break;
        }
    }

    ~X11View() override {
        if (image_ != nullptr) {
            image_->data = nullptr;  // the pixels belong to this object
            XDestroyImage(image_);
        }
        XFreeGC(display_, gc_);
        XDestroyWindow(display_, window_);
        XCloseDisplay(display_);
    }

    void show() override {
        if (image_ == nullptr || closed_) return;
        const uint8_t* src = source_.pixels();
        const int32_t stride = source_.stride();
        if (direct_) {
            for (int32_t y = 0; y < height_; ++y)
                std::memcpy(&pixels_[static_cast<size_t>(y) * static_cast<size_t>(width_) * 4],
                            src + static_cast<ptrdiff_t>(y) * stride, static_cast<size_t>(width_) * 4);
        } else {
            for (int32_t y = 0; y < height_; ++y)
                for (int32_t x = 0; x < width_; ++x) {
                    const uint8_t* p = src + static_cast<ptrdiff_t>(y) * stride + x * 4;
                    XPutPixel(image_, x, y, pixelValue(p[2], p[1], p[0]));
                }
        }
        XPutImage(display_, window_, gc_, image_, 0, 0, 0, 0, static_cast<unsigned>(width_),
                  static_cast<unsigned>(height_));
        // Wait for the server, so that what is on the screen is this frame.
        XSync(display_, False);
    }

    void poll() override {
        // A click or key that came and went between two polls is released only
        // now, so that the frame in between sees it down.
        if (releasePending_) {
            host_.setMouseButton(false);
            releasePending_ = false;
        }
        for (int vk : keyReleases_) host_.postKey(vk, false);
        keyReleases_.clear();
        pressedNow_.clear();
        while (XPending(display_) > 0) {
            XEvent e;
            XNextEvent(display_, &e);
            switch (e.type) {
                case Expose:
                    if (e.xexpose.count == 0) show();
                    break;
                case KeyPress:
                case KeyRelease: {
                    int vk = virtualKeyOf(XLookupKeysym(&e.xkey, 0));
                    if (vk == 0) break;
                    if (e.type == KeyPress) {
                        host_.postKey(vk, true);
                        pressedNow_.push_back(vk);
                        if (vk == VK_ESCAPE) quit_ = true;
                    } else if (std::find(pressedNow_.begin(), pressedNow_.end(), vk) != pressedNow_.end()) {
                        keyReleases_.push_back(vk);
                    } else {
                        host_.postKey(vk, false);
                    }
                    break;
                }
                case ButtonPress:
                    if (e.xbutton.button == Button1) {
                        host_.setMouseButton(true);
                        quit_ = true;
                    }
                    break;
                case ButtonRelease:
                    if (e.xbutton.button == Button1) releasePending_ = true;
                    break;
                case ClientMessage:
                    if (static_cast<Atom>(e.xclient.data.l[0]) == deleteAtom_) {
                        closed_ = quit_ = true;
                        if (onClose_) onClose_();
                    }
                    break;
                default: break;
            }
        }
    }

    bool quitRequested() const override { return quit_; }

private:
    // A pixel value of the visual from 8-bit red, green and blue.
    unsigned long pixelValue(uint8_t r, uint8_t g, uint8_t b) const {
        auto place = [](uint8_t v, unsigned long mask) {
            if (mask == 0) return 0ul;
            int shift = 0;
            while (((mask >> shift) & 1ul) == 0) ++shift;
            int bits = 0;
            while (((mask >> (shift + bits)) & 1ul) != 0) ++bits;
            unsigned long value = bits >= 8 ? static_cast<unsigned long>(v) << (bits - 8) : v >> (8 - bits);
            return (value << shift) & mask;
        };
        return place(r, visual_->red_mask) | place(g, visual_->green_mask) | place(b, visual_->blue_mask);
    }

    Display* display_;
    standin::Host& host_;
    const standin::Window& source_;
    std::function<void()> onClose_;
    Visual* visual_ = nullptr;
    int depth_ = 0;
    int32_t width_ = 0, height_ = 0;
    ::Window window_ = 0;
    GC gc_ = nullptr;
    Atom deleteAtom_ = 0;
    std::vector<char> pixels_;
    XImage* image_ = nullptr;
    bool direct_ = false;
    bool releasePending_ = false;
    std::vector<int> pressedNow_;   // keys pressed during this poll
    std::vector<int> keyReleases_;  // their releases, for the next poll
    bool quit_ = false;
    bool closed_ = false;
};

}  // namespace

// The connection liveViewPossible made, kept for openLiveView: a server may
// reset when its last client leaves, and refuse the next one for a moment.
Display* gDisplay = nullptr;

bool liveViewSupported() {
    return true;
}

bool liveViewPossible() {
    const char* name = std::getenv("DISPLAY");
    if (name == nullptr || *name == '\0') return false;
    if (gDisplay == nullptr) gDisplay = XOpenDisplay(name);
    return gDisplay != nullptr;
}

std::unique_ptr<LiveView> openLiveView(standin::Host& host, const standin::Window& window,
                                       std::function<void()> onClose) {
    if (!liveViewPossible()) return nullptr;
    Display* display = gDisplay;
    gDisplay = nullptr;
    return std::make_unique<X11View>(display, host, window, std::move(onClose));
}

}  // namespace demo
