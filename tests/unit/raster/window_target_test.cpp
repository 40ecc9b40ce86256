// Window targets and the copies to and from the window: the control's bounds
// and Graphics, and copies placed at the control's offset in its window.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "raster/offscreen_image.h"
#include "raster/raster_services.h"
#include "raster/window_target.h"
#include "raster_test_host.h"
#include "reference/plain_masked_copy.h"

#ifndef _WIN32
#include "win32sub_control.h"
#endif

namespace rastertest {
namespace {

using WindowTargetTest = RasterTest;

TEST_F(WindowTargetTest, TakesTheControlsBoundsAndGraphics) {
    const WindowTarget target = WindowTarget::capture(host().control);
    EXPECT_EQ(target.left, 10);
    EXPECT_EQ(target.top, 20);
    EXPECT_EQ(target.width, 200);
    EXPECT_EQ(target.height, 100);
    EXPECT_EQ(target.graphics, host().windowGraphics);
    EXPECT_EQ(host().calls["TARNUnlockObject"], 0);
}

// (dx, dy) of the control is (10 + dx, 20 + dy) of the window; only the copied
// rectangle changes.
TEST_F(WindowTargetTest, CopiesAtTheControlsOffset) {
    for (int32_t depth : {8, 16, 24}) {
        SCOPED_TRACE(depth);
        host().install();
        auto image =
            filledImage(200, 100, depth, [](int32_t x, int32_t y) { return (x + y) % 2 == 0 ? 0x00u : 0xFFFFu; });
        const WindowTarget target = WindowTarget::capture(host().control);
        services.copyToWindow(image.get(), 3, 4, 50, 30, &target, 7, 8);
        GdiFlush();
        reference::GdiStore& window = *host().window;
        for (int32_t y = 0; y < 200; ++y) {
            for (int32_t x = 0; x < 300; ++x) {
                const bool inside = x >= 17 && x < 67 && y >= 28 && y < 58;
                const uint32_t pixel = stored(window.row(y), x, 4) & 0xFFFFFF;
                if (!inside) {
                    ASSERT_EQ(pixel, 0u) << x << ", " << y;
                } else {
                    const uint32_t colour = reference::plainColourAt(*image, x - 17 + 3, y - 28 + 4);
                    ASSERT_EQ(pixel, colour) << x << ", " << y;
                }
            }
        }
    }
}

// A copy added to a presentation draws through the context of the target's
// latest copy; only a target that has made none asks the host for one.
TEST_F(WindowTargetTest, CopiesAgainThroughTheLatestCopysContext) {
    auto image = filledImage(40, 40, 24, [](int32_t x, int32_t) { return x < 20 ? 0x0000FFu : 0x00FF00u; });
    const WindowTarget target = WindowTarget::capture(host().control);
    host().calls.clear();
    services.copyToWindow(image.get(), 0, 0, 10, 10, &target, 0, 0);
    services.copyToWindowAgain(image.get(), 20, 0, 10, 10, &target, 30, 0);
    services.copyToWindowAgain(image.get(), 20, 0, 10, 10, &target, 50, 0);
    EXPECT_EQ(host().calls["TARNGraphicsDC"], 1);
    services.copyToWindow(image.get(), 0, 0, 10, 10, &target, 70, 0);
    EXPECT_EQ(host().calls["TARNGraphicsDC"], 2);
    const WindowTarget fresh = WindowTarget::capture(host().control);
    services.copyToWindowAgain(image.get(), 0, 0, 10, 10, &fresh, 90, 0);
    services.copyToWindowAgain(image.get(), 0, 0, 10, 10, &fresh, 110, 0);
    EXPECT_EQ(host().calls["TARNGraphicsDC"], 3);
    GdiFlush();
    for (int32_t x : {10, 40, 60, 80, 100, 120})
        EXPECT_EQ(stored(host().window->row(25), x + 5, 4) & 0xFFFFFF,
                  reference::plainColourAt(*image, x == 40 || x == 60 ? 25 : 5, 5))
            << x;
}

#ifndef _WIN32
// An image's copies to the window share one memory context, made by the first
// copy that can make one: a failed one writes "srcDC is nil" and draws nothing,
// the next copy makes it, and a copy through it makes none (so a failure
// planted then is not met). The host is asked for the window's context at every
// copy that has a memory context. The image's destruction leaves no GDI object.
TEST_F(WindowTargetTest, AnImagesCopiesShareOneKeptMemoryContext) {
    const int objects = Win32SubLiveObjects();
    {
        auto image = filledImage(40, 40, 24, [](int32_t x, int32_t) { return x < 20 ? 0x0000FFu : 0x00FF00u; });
        const WindowTarget target = WindowTarget::capture(host().control);
        host().calls.clear();
        Win32SubClearDebugText();
        Win32SubFailNextDCs(1);
        services.copyToWindow(image.get(), 0, 0, 10, 10, &target, 0, 0);
        services.copyToWindow(image.get(), 20, 0, 10, 10, &target, 30, 0);
        Win32SubFailNextDCs(1);
        services.copyToWindow(image.get(), 0, 0, 10, 10, &target, 60, 0);
        services.copyToWindowAgain(image.get(), 20, 0, 10, 10, &target, 90, 0);
        Win32SubFailNextDCs(0);
        EXPECT_EQ(host().calls["TARNGraphicsDC"], 2);
        EXPECT_STREQ(Win32SubDebugText(), "srcDC is nil");
        GdiFlush();
        EXPECT_EQ(stored(host().window->row(25), 15, 4) & 0xFFFFFF, 0u) << "the failed copy";
        EXPECT_EQ(stored(host().window->row(25), 45, 4) & 0xFFFFFF, reference::plainColourAt(*image, 25, 5));
        EXPECT_EQ(stored(host().window->row(25), 75, 4) & 0xFFFFFF, reference::plainColourAt(*image, 5, 5));
        EXPECT_EQ(stored(host().window->row(25), 105, 4) & 0xFFFFFF, reference::plainColourAt(*image, 25, 5));
    }
    EXPECT_EQ(Win32SubLiveObjects(), objects);
}
#endif

// An image copied to the window and then back from it goes both ways through
// its one kept context, which holds its store: neither copy is refused.
TEST_F(WindowTargetTest, AnImageCopiedToTheWindowIsCopiedBackIntoIt) {
    auto image = filledImage(40, 40, 24, [](int32_t x, int32_t) { return x < 20 ? 0x0000FFu : 0x00FF00u; });
    const WindowTarget target = WindowTarget::capture(host().control);
    services.copyToWindow(image.get(), 0, 0, 40, 40, &target, 0, 0);
    services.copyFromWindow(&target, 0, 0, 20, 40, image.get(), 20, 0);
    services.copyToWindowAgain(image.get(), 20, 0, 20, 40, &target, 50, 0);
    GdiFlush();
    EXPECT_EQ(reference::plainColourAt(*image, 25, 5), reference::plainColourAt(*image, 5, 5)) << "copied back";
    EXPECT_EQ(stored(host().window->row(25), 65, 4) & 0xFFFFFF, reference::plainColourAt(*image, 5, 5));
}

// No window context, no target, no image or an image without a store: nothing
// is drawn.
TEST_F(WindowTargetTest, NothingIsDrawnWithoutAWindowContext) {
    auto image = filledImage(20, 20, 24, [](int32_t, int32_t) { return 0xFFFFFFu; });
    OffscreenImage storeless(int16_t{20}, int16_t{20}, int16_t{12});
    const WindowTarget target = WindowTarget::capture(host().control);
    services.copyToWindow(nullptr, 0, 0, 20, 20, &target, 0, 0);
    services.copyToWindow(&storeless, 0, 0, 20, 20, &target, 0, 0);
    host().windowDCMissing = true;
    services.copyToWindow(image.get(), 0, 0, 20, 20, &target, 0, 0);
    WindowTarget detached;
    services.copyToWindow(image.get(), 0, 0, 20, 20, &detached, 0, 0);
    services.copyToWindow(image.get(), 0, 0, 20, 20, nullptr, 0, 0);
    GdiFlush();
    EXPECT_EQ(stored(host().window->row(25), 15, 4), 0u);
}

// A colour of the window at (x, y) that every depth stores exactly: channels 0
// or FF only.
uint32_t windowColour(int32_t x, int32_t y) {
    const uint32_t k = static_cast<uint32_t>(x + 3 * y) % 8;
    return ((k & 4) != 0 ? 0xFF0000u : 0) | ((k & 2) != 0 ? 0xFF00u : 0) | ((k & 1) != 0 ? 0xFFu : 0);
}

// (sx, sy) of the control is (10 + sx, 20 + sy) of the window; the rectangle
// lands at (dx, dy) of the image in its format, and nothing else changes.
TEST_F(WindowTargetTest, CopiesBackFromTheControlsOffset) {
    reference::GdiStore& window = *host().window;
    for (int32_t y = 0; y < window.height; ++y)
        for (int32_t x = 0; x < window.width; ++x) store(window.row(y), x, 4, windowColour(x, y));
    const WindowTarget target = WindowTarget::capture(host().control);
    for (const int32_t depth : {8, 16, 24, 32}) {
        SCOPED_TRACE(depth);
        auto image = filledImage(60, 40, depth, [](int32_t, int32_t) { return 0u; });
        services.copyFromWindow(&target, 5, 6, 30, 20, image.get(), 7, 8);
        for (int32_t y = 0; y < 40; ++y) {
            for (int32_t x = 0; x < 60; ++x) {
                const bool inside = x >= 7 && x < 37 && y >= 8 && y < 28;
                const uint32_t expected = inside ? windowColour(x - 7 + 5 + 10, y - 8 + 6 + 20) : 0u;
                ASSERT_EQ(reference::plainColourAt(*image, x, y), expected) << x << ", " << y;
            }
        }
    }
    for (int32_t y = 0; y < window.height; ++y) std::memset(window.row(y), 0, static_cast<size_t>(window.stride));
}

// No target, no image, an image without a store or no window context: the
// image keeps its pixels.
TEST_F(WindowTargetTest, NothingIsCopiedBackWithoutAWindowContext) {
    auto image = filledImage(20, 20, 24, [](int32_t, int32_t) { return 0x123456u; });
    OffscreenImage storeless(int16_t{20}, int16_t{20}, int16_t{12});
    const WindowTarget target = WindowTarget::capture(host().control);
    services.copyFromWindow(nullptr, 0, 0, 20, 20, image.get(), 0, 0);
    services.copyFromWindow(&target, 0, 0, 20, 20, nullptr, 0, 0);
    services.copyFromWindow(&target, 0, 0, 20, 20, &storeless, 0, 0);
    host().windowDCMissing = true;
    services.copyFromWindow(&target, 0, 0, 20, 20, image.get(), 0, 0);
    WindowTarget detached;
    services.copyFromWindow(&detached, 0, 0, 20, 20, image.get(), 0, 0);
    EXPECT_EQ(storedAt(*image, 5, 5), 0x123456u);
}

#ifndef _WIN32
TEST_F(WindowTargetTest, AFailedContextIsReported) {
    auto image = filledImage(20, 20, 24, [](int32_t, int32_t) { return 0xFFFFFFu; });
    const WindowTarget target = WindowTarget::capture(host().control);
    Win32SubClearDebugText();
    Win32SubFailNextDCs(1);
    services.copyToWindow(image.get(), 0, 0, 20, 20, &target, 0, 0);
    EXPECT_STREQ(Win32SubDebugText(), "srcDC is nil");
    EXPECT_EQ(stored(host().window->row(25), 15, 4), 0u);
    Win32SubClearDebugText();
    Win32SubFailNextDCs(1);
    services.copyFromWindow(&target, 0, 0, 20, 20, image.get(), 0, 0);
    EXPECT_STREQ(Win32SubDebugText(), "destDC is nil");
    EXPECT_EQ(storedAt(*image, 5, 5), 0xFFFFFFu);
}
#endif

}  // namespace
}  // namespace rastertest
