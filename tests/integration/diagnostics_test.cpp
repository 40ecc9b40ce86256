// Diagnostics through the host and the loaded plug-in, switched on from the
// process environment before the plug-in's entry point runs. The overlay's pixels
// are checked on every platform; the exact debug text only on the stand-in,
// whose control API captures it (a Windows program reads none of its own).
#include <regex>
#include <string>

#include "plugin_switches.h"
#include "present_counter.h"

namespace {

using standin::HostObject;

class DiagnosticsTest : public SwitchedPluginTest {
protected:
    // On the host that counts window copies (loadPluginCountingPresents), a
    // control of that size at Depth 32 over a blue backdrop with one red 20 x 20
    // sprite at (x, y).
    struct Counted {
        HostObject control;
        HostObject sprite;
    };
    Counted countedSurface(int32_t width, int32_t height, int32_t x, int32_t y) {
        const HostObject control = makeSurface(width, height);
        host.setInteger(control, "Depth", 32);
        host.setPicture(control, "Backdrop", makePicture(64, 64, 0x336699));
        return {control, own(host.call<HostObject>(control, "NewSprite", makePicture(20, 20, 0xC00000), x, y))};
    }
};

TEST_F(DiagnosticsTest, OverlayOutlinesCopiedCellsInTheWindowAndARedrawClearsThem) {
    startWith({{"SPRITESURFACE_OVERLAY", "1"}});
    const HostObject control = makeSurface(300, 150);
    host.setInteger(control, "Depth", 32);
    host.setPicture(control, "Backdrop", makePicture(64, 64, 0x336699));
    const HostObject sprite = own(host.call<HostObject>(control, "NewSprite", makePicture(20, 20, 0xC00000), 10, 10));
    host.call(control, "Update");       // copies, and outlines, every cell
    host.redrawControl(control);        // the ScreenBuffer alone again
    host.setInteger(sprite, "X", 150);  // cells 0,0 and 1,0 copied
    host.call(control, "Update");
    const standin::Window* window = windowOf(control);
    const uint32_t magenta = 0xFF00FF;
    EXPECT_EQ(window->pixel(0, 0), magenta);
    EXPECT_EQ(window->pixel(255, 127), magenta);
    EXPECT_EQ(window->pixel(128, 60), magenta);
    EXPECT_EQ(window->pixel(256, 0), 0x336699u);  // cell 2,0 was not copied
    EXPECT_EQ(window->pixel(0, 128), 0x336699u);
    EXPECT_EQ(window->pixel(150, 10), 0xC00000u);
    // The redraw hook shows the ScreenBuffer, which never had the outline.
    host.redrawControl(control);
    EXPECT_EQ(window->pixel(0, 0), 0x336699u);
    EXPECT_EQ(window->pixel(128, 60), 0x336699u);
    host.call(sprite, "Close");
}

#ifndef _WIN32
TEST_F(DiagnosticsTest, StatisticsTimeEachPhaseOnTheManualClock) {
    startWith({{"SPRITESURFACE_STATS", "1"}});
    Win32SubUseManualClock(TRUE);
    const HostObject control = makeSurface(200, 100, 5, 7, 300, 200);
    // Each NextFrame takes 2 ms of the manual clock; nothing else moves it.
    host.onNextFrame(control, [](HostObject) { Win32SubAdvanceTickCount(2); });
    Win32SubClearDebugText();
    for (int k = 0; k < 60; ++k) host.call(control, "Update");
    Win32SubUseManualClock(FALSE);
    EXPECT_STREQ(Win32SubDebugText(),
                 "SpriteSurface stats: surface 5,7 200x100: 60 frames; per frame step 2000.0 us, collisions 0.0 us, "
                 "composition 0.0 us; 1 window copies, 2 cells copied; 0 sprites erased, 0 drawn; "
                 "0 pairs box-tested, 0 pixel-tested, 0 Collision events\n");
}

// The host counts one window copy per device context the plug-in asks for: the
// overlay, drawing through the presenter's contexts, adds none, and the
// statistics count the presenter's copies alone.
TEST_F(DiagnosticsTest, TheOverlaysDrawingIsNoWindowCopyToTheHostOrTheStatistics) {
    setEnvironmentVariable("SPRITESURFACE_STATS", "1");
    setEnvironmentVariable("SPRITESURFACE_OVERLAY", "1");
    host.reset();
    ASSERT_TRUE(standin::loadPluginCountingPresents(host));
    const auto [control, sprite] = countedSurface(300, 150, 10, 10);
    Win32SubClearDebugText();
    const uint64_t before = standin::presentCount();
    for (int k = 0; k < 60; ++k) {
        host.setInteger(sprite, "X", 10 + 4 * k);  // across the three columns of cells
        host.call(control, "Update");
    }
    const uint64_t copies = standin::presentCount() - before;
    std::cmatch m;
    ASSERT_TRUE(
        std::regex_search(Win32SubDebugText(), m, std::regex("; ([0-9]+) window copies, ([0-9]+) cells copied;")))
        << Win32SubDebugText();
    EXPECT_EQ(std::stoull(m[1]), copies);
    // The whole control at the first frame (its six cells), then the one or two
    // cells of the top row that the sprite touches, side by side: one copy a
    // frame, and more cells than copies.
    EXPECT_EQ(copies, 60u);
    EXPECT_GT(std::stoull(m[2]), copies + 5);
    host.call(sprite, "Close");
    setEnvironmentVariable("SPRITESURFACE_STATS", nullptr);
    setEnvironmentVariable("SPRITESURFACE_OVERLAY", nullptr);
}

// A sprite moving to the corner of four cells sets all four: they reach the
// window in one copy, and the cell it left in another.
TEST_F(DiagnosticsTest, FourCellsAroundACornerGoInOneCopy) {
    host.reset();
    ASSERT_TRUE(standin::loadPluginCountingPresents(host));
    const auto [control, sprite] = countedSurface(384, 384, 300, 300);
    host.call(control, "Update");  // every cell
    const uint64_t before = standin::presentCount();
    host.setInteger(sprite, "X", 120);
    host.setInteger(sprite, "Y", 120);  // over the corner of cells 0,0 to 1,1; erased from 2,2
    host.call(control, "Update");
    EXPECT_EQ(standin::presentCount() - before, 2u);
    EXPECT_EQ(windowOf(control)->pixel(130, 130), 0xC00000u);
    EXPECT_EQ(windowOf(control)->pixel(310, 310), 0x336699u);
    host.call(sprite, "Close");
}

TEST_F(DiagnosticsTest, AnUnknownVariableOrValueGivesOneLineAndChangesNothing) {
    Win32SubClearDebugText();
    startWith({{"SPRITESURFACE_COLOUR", "1"}, {"SPRITESURFACE_STATS", "on"}});
    EXPECT_STREQ(Win32SubDebugText(),
                 "SpriteSurface diagnostics: not understood: SPRITESURFACE_COLOUR=1, SPRITESURFACE_STATS=on; "
                 "understood: SPRITESURFACE_STATS, SPRITESURFACE_OVERLAY, SPRITESURFACE_CHECK, SPRITESURFACE_IDLE and "
                 "SPRITESURFACE_LATCH_KEYS, each 1 (on) or 0 (off)\n");
    Win32SubClearDebugText();
    const HostObject control = makeSurface();
    for (int k = 0; k < 60; ++k) host.call(control, "Update");
    EXPECT_STREQ(Win32SubDebugText(), "");
}
#endif

}  // namespace
