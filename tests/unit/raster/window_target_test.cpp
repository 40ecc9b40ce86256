// Window targets and the copy to the window: the control's bounds and Graphics,
// and copies placed at the control's offset in its window.
#include <gtest/gtest.h>

#include <memory>

#include "raster/offscreen_image.h"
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
    std::unique_ptr<WindowTarget> target(services.windowTarget(host().control));
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->left, 10);
    EXPECT_EQ(target->top, 20);
    EXPECT_EQ(target->width, 200);
    EXPECT_EQ(target->height, 100);
    EXPECT_EQ(target->graphics, host().windowGraphics);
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
        std::unique_ptr<WindowTarget> target(services.windowTarget(host().control));
        services.copyToWindow(image.get(), 3, 4, 50, 30, target.get(), 7, 8);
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
    std::unique_ptr<WindowTarget> target(services.windowTarget(host().control));
    host().calls.clear();
    services.copyToWindow(image.get(), 0, 0, 10, 10, target.get(), 0, 0);
    services.copyToWindowAgain(image.get(), 20, 0, 10, 10, target.get(), 30, 0);
    services.copyToWindowAgain(image.get(), 20, 0, 10, 10, target.get(), 50, 0);
    EXPECT_EQ(host().calls["TARNGraphicsDC"], 1);
    services.copyToWindow(image.get(), 0, 0, 10, 10, target.get(), 70, 0);
    EXPECT_EQ(host().calls["TARNGraphicsDC"], 2);
    std::unique_ptr<WindowTarget> fresh(services.windowTarget(host().control));
    services.copyToWindowAgain(image.get(), 0, 0, 10, 10, fresh.get(), 90, 0);
    services.copyToWindowAgain(image.get(), 0, 0, 10, 10, fresh.get(), 110, 0);
    EXPECT_EQ(host().calls["TARNGraphicsDC"], 3);
    GdiFlush();
    for (int32_t x : {10, 40, 60, 80, 100, 120})
        EXPECT_EQ(stored(host().window->row(25), x + 5, 4) & 0xFFFFFF,
                  reference::plainColourAt(*image, x == 40 || x == 60 ? 25 : 5, 5))
            << x;
}

TEST_F(WindowTargetTest, NothingIsDrawnWithoutAWindowContext) {
    auto image = filledImage(20, 20, 24, [](int32_t, int32_t) { return 0xFFFFFFu; });
    std::unique_ptr<WindowTarget> target(services.windowTarget(host().control));
    host().windowDCMissing = true;
    services.copyToWindow(image.get(), 0, 0, 20, 20, target.get(), 0, 0);
    WindowTarget detached;
    services.copyToWindow(image.get(), 0, 0, 20, 20, &detached, 0, 0);
    services.copyToWindow(image.get(), 0, 0, 20, 20, nullptr, 0, 0);
    GdiFlush();
    EXPECT_EQ(stored(host().window->row(25), 15, 4), 0u);
}

#ifndef _WIN32
TEST_F(WindowTargetTest, AFailedContextIsReported) {
    auto image = filledImage(20, 20, 24, [](int32_t, int32_t) { return 0xFFFFFFu; });
    std::unique_ptr<WindowTarget> target(services.windowTarget(host().control));
    Win32SubClearDebugText();
    Win32SubFailNextDCs(1);
    services.copyToWindow(image.get(), 0, 0, 20, 20, target.get(), 0, 0);
    EXPECT_STREQ(Win32SubDebugText(), "srcDC is nil");
    EXPECT_EQ(stored(host().window->row(25), 15, 4), 0u);
}
#endif

}  // namespace
}  // namespace rastertest
