// The view across the signed 32-bit wrap of the scroll position: a tile's
// pixels depend only on its wrapped position, so a rebuild at the same view
// shows exactly what the scrolled frames showed. The backdrop's sides (48 x 40)
// are not powers of two, so 2^32 is no multiple of either period. Sprites stand
// where the 64-bit distance from the view puts them: one at an end of the range
// is far from a view that wrapped to the other end.
#include <algorithm>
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

struct WrapSpriteCase {
    const char* name;
    int32_t viewX, viewY;      // the view before the scroll
    int32_t spriteX, spriteY;  // an 8 x 8 sprite
    int32_t dx, dy;            // one Scroll call whose view wraps
    int shownPixels;           // the sprite's pixels shown after it
};

TEST_F(ScrollWrapTest, ASpriteIsShownAfterAScrollAcrossTheWrapAsARebuildShowsIt) {
    constexpr int32_t kSide = 64;
    const WrapSpriteCase cases[] = {
        {"up and left past INT32_MIN, sprite at the corner", INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN, -1, -1, 0},
        {"left past INT32_MIN", INT32_MIN, 0, INT32_MIN + 2, 10, -1, 0, 0},
        {"right past INT32_MAX", INT32_MAX - 5, 0, INT32_MAX, 10, 6, 0, 0},
        {"down past INT32_MAX", 0, INT32_MAX - 3, 10, INT32_MAX, 0, 4, 0},
        {"left past INT32_MIN onto a sprite at INT32_MAX", INT32_MIN, 0, INT32_MAX - 3, 10, -1, 0, 5 * 8},
    };
    for (const WrapSpriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        HostObject s = makeSurface(kSide, kSide);
        host.setPicture(s, "Backdrop", own(pictures::checker(48, 40, 8, pictures::kRed, pictures::kBlue)));
        own(host.call<HostObject>(s, "NewSprite", makePicture(8, 8, pictures::kGreen), c.spriteX, c.spriteY));
        host.setInteger(s, "ScrollX", c.viewX);
        host.setInteger(s, "ScrollY", c.viewY);
        host.call(s, "Update");
        host.call(s, "Scroll", c.dx, c.dy);
        const std::vector<uint32_t> scrolled = shown(s, kSide, kSide);
        EXPECT_EQ(std::count(scrolled.begin(), scrolled.end(), pictures::kGreen), c.shownPixels);
        host.setInteger(s, "Depth", 16);
        host.setInteger(s, "Depth", 8);  // a rebuild at the same view and depth
        host.call(s, "Update");
        EXPECT_EQ(firstDifference(scrolled, shown(s, kSide, kSide), kSide), "");
        closeAll();
    }
}

}  // namespace
