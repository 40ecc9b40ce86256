// The backdrop across the signed 32-bit wrap of the scroll position: a tile's
// pixels depend only on its wrapped position, so a rebuild at the same view
// shows exactly what the scrolled frames showed. The backdrop's sides (48 x 40)
// are not powers of two, so 2^32 is no multiple of either period.
#include <climits>
#include <vector>

#include "plugin_test.h"

namespace {

using standin::HostObject;

class ScrollWrapTest : public PluginTest {
protected:
    // The window's pixels over the control.
    std::vector<uint32_t> shown(HostObject control, int32_t width, int32_t height) {
        std::vector<uint32_t> pixels;
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) pixels.push_back(windowOf(control)->pixel(x, y));
        return pixels;
    }

    // The first pixel where the two views differ, as "x,y", or "".
    static std::string firstDifference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int32_t width) {
        for (size_t i = 0; i < a.size(); ++i)
            if (a[i] != b[i]) return std::to_string(i % width) + "," + std::to_string(i / width);
        return "";
    }
};

struct WrapCase {
    const char* name;
    const char* property;  // the scroll position that crosses the wrap
    int32_t start;
    int32_t dx, dy;  // one Scroll call that crosses it
};

TEST_F(ScrollWrapTest, ARebuildAfterCrossingTheWrapShowsWhatTheScrolledFramesShowed) {
    constexpr int32_t kSide = 64;
    const WrapCase cases[] = {
        {"down past INT32_MAX", "ScrollY", INT32_MAX - 100, 0, 128},
        {"up past INT32_MIN", "ScrollY", INT32_MIN + 100, 0, -128},
        {"right past INT32_MAX", "ScrollX", INT32_MAX - 100, 128, 0},
        {"left past INT32_MIN", "ScrollX", INT32_MIN + 100, -128, 0},
        {"in small steps", "ScrollY", INT32_MAX - 10, 0, 7},
        {"down, tiles not lined up with the buffer", "ScrollY", 667, 0, 128},
        {"right in small steps, tiles not lined up", "ScrollX", 1000 - 63, 7, 0},
    };
    for (const WrapCase& c : cases) {
        SCOPED_TRACE(c.name);
        HostObject s = makeSurface(kSide, kSide);
        host.setPicture(s, "Backdrop", own(pictures::checker(48, 40, 8, pictures::kRed, pictures::kBlue)));
        host.setInteger(s, c.property, c.start);
        host.call(s, "Update");
        for (int step = 0; step < (c.dx == 7 || c.dy == 7 ? 40 : 1); ++step) host.call(s, "Scroll", c.dx, c.dy);
        host.call(s, "Update");
        const std::vector<uint32_t> scrolled = shown(s, kSide, kSide);
        host.setInteger(s, "Depth", 16);
        host.setInteger(s, "Depth", 8);  // a rebuild at the same view and depth
        host.call(s, "Update");
        EXPECT_EQ(firstDifference(scrolled, shown(s, kSide, kSide), kSide), "");
        closeAll();
    }
}

}  // namespace
