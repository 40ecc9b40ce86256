// Frame composition: what a frame erases, draws and presents, checked on the
// pixels. Before the frame under test the ScreenBuffer is filled with kPoison,
// so that every pixel the frame did not erase or draw keeps that colour.
#include <random>

#include "engine/scene_index.h"
#include "pictures.h"
#include "scene_fixture.h"

namespace scene_test {
namespace {

constexpr uint32_t kA = 0x0000C0, kB = 0x00C000, kC = 0xC00000, kD = 0xC0C000, kE = 0x00C0C0;

class ComposeTest : public SceneTest {
protected:
    std::vector<uint32_t> windowPixels() const {
        std::vector<uint32_t> pixels;
        const standin::Window* window = windowOf(control);
        for (int32_t y = 0; y < window->height(); ++y)
            for (int32_t x = 0; x < window->width(); ++x) pixels.push_back(window->pixel(x, y));
        return pixels;
    }
};

TEST_F(ComposeTest, AFrameInWhichNothingChangedDrawsAndCopiesNothing) {
    makeScene();
    newSprite(10, 10, 20, 20, kA);
    newSprite(150, 50, 30, 30, kB);
    frame();
    const std::vector<uint32_t> shown = windowPixels();
    poisonScreen();
    composeFrame(surface);
    EXPECT_TRUE(screenAll(0, 0, 200, 100, kPoison));
    EXPECT_EQ(windowPixels(), shown);
}

// The damage is a's old and new rectangles; what lies around them is drawn only there.
TEST_F(ComposeTest, AOnePixelMoveRedrawsWhatItUncoversAndWhatLiesAboveItsNewPlace) {
    makeScene();
    SpriteData* e = newSprite(150, 60, 20, 20, kE);  // priority 0, elsewhere
    SpriteData* b = newSprite(10, 10, 20, 20, kB);   // 1, under the old place
    SpriteData* a = newSprite(25, 15, 20, 20, kA);   // 2, moves
    SpriteData* c = newSprite(45, 20, 10, 10, kC);   // 3, above the new place only
    SpriteData* d = newSprite(45, 30, 10, 10, kD);   // equal to a, overlaps only the new place
    setPriority(d, a->Priority);
    (void)e;
    (void)b;
    (void)c;
    frame();
    poisonScreen();
    a->X = 26;
    composeFrame(surface);
    struct Probe {
        int32_t x, y;
        uint32_t colour;
        const char* what;
    } probes[] = {
        {35, 25, kA, "a at its new place"},
        {45, 25, kC, "c drawn again over a"},
        {25, 32, kGround, "the column a left, erased"},
        {25, 20, kB, "b drawn again where a uncovered it"},
        {12, 12, kPoison, "b drawn again only inside the damage"},
        {28, 20, kA, "a over b"},
        {52, 27, kPoison, "c drawn again only inside the damage"},
        {45, 32, kA, "a over d, which is not drawn again"},
        {50, 35, kPoison, "d not drawn again"},
        {160, 70, kPoison, "e untouched"},
        {100, 50, kPoison, "background untouched"},
    };
    for (const Probe& p : probes) EXPECT_EQ(screenPixel(p.x, p.y), p.colour) << p.what;
}

TEST_F(ComposeTest, ASpriteLeavingIsErasedOnceAndOneEnteringIsDrawnWithoutAnErase) {
    makeScene();
    SpriteData* s = newSprite(20, 20, 20, 20, kA);
    frame();
    s->X = -100;
    composeFrame(surface);
    EXPECT_TRUE(screenAll(20, 20, 20, 20, kGround));
    poisonScreen();
    composeFrame(surface);
    EXPECT_TRUE(screenAll(0, 0, 200, 100, kPoison));
    s->X = 100;
    composeFrame(surface);
    EXPECT_TRUE(screenAll(100, 20, 20, 20, kA));
    EXPECT_TRUE(screenAll(20, 20, 20, 20, kPoison));  // its last place on screen is not erased again
}

TEST_F(ComposeTest, ASpriteWhoseImageGoesIsErasedOnceAndWhatItCoveredIsRedrawn) {
    makeScene();
    SpriteData* under = newSprite(10, 10, 30, 30, kB);
    SpriteData* top = newSprite(20, 20, 30, 30, kA);
    frame();
    host.setPicture(top->HostObject, "Image", nullptr);
    composeFrame(surface);
    EXPECT_TRUE(screenAll(10, 10, 30, 30, kB));
    EXPECT_TRUE(screenAll(40, 20, 10, 30, kGround));
    EXPECT_TRUE(screenAll(20, 40, 20, 10, kGround));
    EXPECT_EQ(top->Visible, 0);
    poisonScreen();
    top->X = 60;  // moving without an image draws and erases nothing
    composeFrame(surface);
    EXPECT_TRUE(screenAll(0, 0, 200, 100, kPoison));
    (void)under;
}

TEST_F(ComposeTest, ClosingASpriteRedrawsOneThatCameOnScreenAtTheLastFrame) {
    makeScene();
    SpriteData* low = newSprite(-100, 10, 30, 30, kB);  // off screen
    SpriteData* high = newSprite(20, 20, 30, 30, kA);
    frame();
    low->X = 10;  // comes on screen under high
    composeFrame(surface);
    ASSERT_EQ(screenPixel(15, 15), kB);
    host.call(high->HostObject, "Close");
    composeFrame(surface);
    EXPECT_TRUE(screenAll(10, 10, 30, 30, kB));
}

TEST_F(ComposeTest, OneSetCellIsCopiedClippedToTheControl) {
    makeScene(200, 100);
    frame();
    const std::vector<uint32_t> before = windowPixels();
    poisonScreen();
    surface->GridCells[1] = 1;
    composeFrame(surface);
    const standin::Window* window = windowOf(control);
    for (int32_t y = 0; y < 100; ++y)
        for (int32_t x = 0; x < 200; ++x) {
            const uint32_t expected = x >= 128 ? kPoison : before[y * 200 + x];
            ASSERT_EQ(window->pixel(x, y), expected) << x << "," << y;
        }
    EXPECT_TRUE(setCells().empty());
}

// The set cells reach the window in rectangles of set cells: every pixel of a
// set cell (the last column and row narrower) and nothing else, in patterns of
// runs, blocks, steps and single cells.
TEST_F(ComposeTest, SetCellsReachTheWindowAsOneCopyPerCellWould) {
    const char* const patterns[][3] = {
        {"##.#.", ".##..", "....#"}, {"#####", "#####", "#####"}, {"#...#", "#...#", "#####"},
        {".#.#.", "#.#.#", ".#.#."}, {"..##.", "..##.", "....."}, {"###..", "####.", "#####"},
    };
    makeScene(600, 300);  // 5 x 3 cells, the last column 88 wide and the last row 44 high
    for (const auto& pattern : patterns) {
        frame();
        const std::vector<uint32_t> before = windowPixels();
        poisonScreen();
        clearCells();
        for (int32_t j = 0; j < 3; ++j)
            for (int32_t i = 0; i < 5; ++i) surface->GridCells[j * 5 + i] = pattern[j][i] == '#' ? 1 : 0;
        composeFrame(surface);
        const standin::Window* window = windowOf(control);
        for (int32_t y = 0; y < 300; ++y)
            for (int32_t x = 0; x < 600; ++x) {
                const bool set = pattern[y / kCellSize][x / kCellSize] == '#';
                ASSERT_EQ(window->pixel(x, y), set ? kPoison : before[y * 600 + x])
                    << pattern[0] << "/" << pattern[1] << "/" << pattern[2] << " at " << x << "," << y;
            }
        EXPECT_TRUE(setCells().empty());
    }
}

TEST_F(ComposeTest, AControlSmallerThanItsScreenBufferGetsOnlyWhatLiesInBoth) {
    makeScene(200, 100);
    frame();
    host.setControlBounds(control, 0, 0, 130, 60);  // no checkSize before the next frame
    for (bool all : {true, false}) {
        const std::vector<uint32_t> before = windowPixels();
        poisonScreen();
        clearCells();
        markCells(surface, 0, 0, 200, 100);
        if (!all) surface->GridCells[0] = 0;
        composeFrame(surface);
        const standin::Window* window = windowOf(control);
        for (int32_t y = 0; y < 100; ++y)
            for (int32_t x = 0; x < 200; ++x) {
                const bool copied = x < 130 && y < 60 && (all || x >= 128);
                ASSERT_EQ(window->pixel(x, y), copied ? kPoison : before[y * 200 + x])
                    << (all ? "whole copy " : "cell copies ") << x << "," << y;
            }
    }
}

TEST_F(ComposeTest, SpritesFarFromTheScreenTouchNothingOnIt) {
    makeScene();
    SpriteData* nearby = newSprite(10, 10, 20, 20, kB);
    SpriteData* distant = newSprite(65536 + 10, 10, 20, 20, kA);  // the same place in 16 bits
    frame();
    EXPECT_EQ(distant->Visible, 0);
    poisonScreen();
    host.call(distant->HostObject, "Close");
    EXPECT_EQ(nearby->NeedsRedraw, 0);
    composeFrame(surface);
    EXPECT_TRUE(screenAll(0, 0, 200, 100, kPoison));
}

TEST_F(ComposeTest, StackingHoldsWhereSurfacePositionsCrossASixteenBitBoundary) {
    makeScene();
    host.call(control, "Scroll", 98254, 0);  // surface x 98304 shows at screen x 50
    SpriteData* high = newSprite(98300, 10, 20, 20, kA);
    SpriteData* low = newSprite(98290 - 1000, 10, 30, 20, kB);  // off screen
    setPriority(low, high->Priority - 1);
    frame();
    low->X = 98290;  // enters under high, across the boundary
    composeFrame(surface);
    EXPECT_TRUE(screenAll(98300 - 98254, 10, 20, 20, kA));
    EXPECT_TRUE(screenAll(98290 - 98254, 10, 10, 20, kB));
}

// Two surfaces with the same dense scene of masked pictures at distinct
// priorities, changed alike frame by frame (a few or many sprites moving, jumps
// on and off the screen, picture changes, scrolls, tile repaints); one draws
// every marked sprite whole. Buffers and windows must agree pixel for pixel.
TEST_F(ComposeTest, DrawsClippedToTheDamageGiveThePixelsOfWholeDraws) {
    constexpr int32_t kWidth = 400, kHeight = 260;
    constexpr int kSprites = 150;
    runTwins({kWidth, kHeight, kPlainDraws, 20270105, kSprites, 60}, [&](int frame, const Pick& pick) {
        TwinFrame step;
        const int moving = frame % 6 == 5 ? kSprites : 1 + pick(6);
        if (pick(8) == 0) {
            step.scrollX = pick(41) - 20;
            step.scrollY = pick(31) - 15;
        }
        if (pick(4) == 0) step.repaintColumn = pick(8);
        step.repaintRow = pick(5);
        for (int c = 0; c < moving; ++c) {
            const int roll = pick(20);
            const auto sprite = static_cast<size_t>(pick(kSprites));
            if (roll < 15)
                step.changes.push_back({sprite, 0, pick(7) - 3, pick(7) - 3});
            else if (roll < 18)
                step.changes.push_back({sprite, 1, pick(kWidth + 200) - 100, pick(kHeight + 160) - 80});
            else
                step.changes.push_back({sprite, 2, pick(5), 0});
        }
        return step;
    });
}

}  // namespace
}  // namespace scene_test
