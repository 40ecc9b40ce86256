// Buffers and change marking: tile and cell indices, the buffers a rebuild makes
// and the tiles it paints, cell marking, overlap, the spreading of draw marks,
// drawing an invisible sprite, and the size check.
#include <functional>
#include <random>

#include "scene_fixture.h"

namespace scene_test {
namespace {

// Exercises the surface's buffers and its marking of cells and sprites by calling the engine's
// functions directly on the records. Tests build a scene and bring it to a known state with
// checkSize or a frame. They then change fields by hand, call the function under test and read
// back flags, cells, tile events or pixels. Leftover marks or events would hide a wrong result, so
// they are cleared before the call that is checked.
TEST(CellIndex, RoundsTowardMinusInfinityExceptZero) {
    // Zero is the exception: 63 and 64 give 0 and 1, and -64 and -65 give -1 and -2, as rounding
    // down does, but 0 itself gives -1.
    struct Case {
        int32_t v, n, expected;
    } cases[] = {{1, 64, 0},    {63, 64, 0},   {64, 64, 1},   {0, 64, -1},   {-1, 64, -1},
                 {-64, 64, -1}, {-65, 64, -2}, {127, 128, 0}, {128, 128, 1}, {-129, 128, -2}};
    for (const Case& c : cases) EXPECT_EQ(cellIndex(c.v, c.n), c.expected) << c.v << " / " << c.n;
}

using BuffersTest = SceneTest;

TEST_F(BuffersTest, RebuildOf200x100MakesItsBuffersAndPaintsEveryTileRowByRow) {
    makeScene(200, 100);
    // Logging must be on before checkSize, because that call paints the tiles.
    logTiles();
    checkSize(surface);
    ASSERT_NE(surface->ScreenBuffer, nullptr);
    EXPECT_EQ(surface->ScreenBuffer->width, 200);
    EXPECT_EQ(surface->ScreenBuffer->height, 100);
    EXPECT_EQ(surface->TileBuffer->width, 384);
    EXPECT_EQ(surface->TileBuffer->height, 256);
    EXPECT_EQ(surface->GridColumns, 2);
    EXPECT_EQ(surface->GridRows, 1);
    EXPECT_EQ(setCells(), (std::vector<std::string>{"0,0", "1,0"}));
    // Seven columns by five rows make 35 events. Comparing whole vectors checks the order and that
    // no tile is painted twice.
    std::vector<TileEvent> expected;
    for (int32_t ypos = -1; ypos <= 3; ++ypos)
        for (int32_t xpos = -1; xpos <= 5; ++xpos) expected.push_back({xpos, ypos});
    EXPECT_EQ(tileEvents, expected);
    // The ScreenBuffer shows the background from the tile origin.
    EXPECT_TRUE(screenAll(0, 0, 200, 100, kGround));
}

// A TileBuffer side past 32767 cannot have pixels: such a surface keeps no
// buffers at all (and draws nothing) rather than a ScreenBuffer whose erases
// and scroll refills copy nothing and leave its sprites behind.
TEST_F(BuffersTest, AControlTooLargeForItsTileBufferHasNoBuffers) {
    // One long side per case, so width and height are each tried alone.
    for (const auto& [w, h] : {std::pair{32767, 40}, std::pair{40, 32640}}) {
        SCOPED_TRACE(::testing::Message() << w << "x" << h);
        makeScene(w, h);
        newSprite(10, 10, 8, 8, 0xC00000);
        checkSize(surface);
        EXPECT_EQ(surface->ScreenBuffer, nullptr);
        EXPECT_EQ(surface->TileBuffer, nullptr);
        // With a sprite present, composing, scrolling and updating must all get by without
        // buffers, and must not make any.
        composeFrame(surface);
        host.call(control, "Scroll", -64, -64);
        host.call(control, "Update");
        EXPECT_EQ(surface->ScreenBuffer, nullptr);
        // Each round makes its own control, so this one is closed first.
        closeAll();
    }
    // Within the limit, both are made.
    makeScene(32576 - 128, 40);
    checkSize(surface);
    ASSERT_NE(surface->TileBuffer, nullptr);
    EXPECT_NE(surface->TileBuffer->bits, nullptr);
    EXPECT_NE(surface->ScreenBuffer, nullptr);
}

TEST_F(BuffersTest, MarkCellsSetsTheCellsARectangleTouches) {
    makeScene(300, 300);
    checkSize(surface);
    // Cells are 128 pixels wide and the far edge counts: 0 + 128 reaches cell 1. A rectangle
    // ending at 0 touches nothing, since index 0 belongs to cell -1, but one ending at 1 touches
    // cell 0. An empty rectangle at (5, 5) still sets its cell, and 250 + 500 is cut to the grid's
    // last cell, 2.
    struct Case {
        int32_t x, y, w, h;
        std::vector<std::string> cells;
    } cases[] = {
        {0, 0, 128, 128, {"0,0", "1,0", "0,1", "1,1"}},
        {-10, -10, 10, 10, {}},
        {-10, -10, 11, 11, {"0,0"}},
        {-200, 10, 50, 10, {}},
        {5, 5, 0, 0, {"0,0"}},
        {250, 250, 500, 500, {"1,1", "2,1", "1,2", "2,2"}},
        {-40000, 0, 40100, 1, {"0,0"}},
        {65536, 0, 10, 10, {}},  // far right: nothing wraps back onto the grid
    };
    for (const Case& c : cases) {
        // The rebuild leaves cells set, so each case needs an empty grid.
        clearCells();
        markCells(surface, c.x, c.y, c.w, c.h);
        EXPECT_EQ(setCells(), c.cells) << c.x << "," << c.y << " " << c.w << "x" << c.h;
    }
}

TEST_F(BuffersTest, SideBySideSpritesDoNotOverlapAndEqualPriorityIsNotFollowed) {
    makeScene();
    SpriteData* a = newSprite(0, 0, 10, 10, pictures::kRed);
    SpriteData* b = newSprite(10, 0, 10, 10, pictures::kGreen);  // touches a's right edge
    SpriteData* c = newSprite(5, 5, 10, 10, pictures::kBlue);    // overlaps both
    EXPECT_FALSE(rectsOverlap(a, b));
    EXPECT_TRUE(rectsOverlap(a, c));
    // The frame settles visibility and clears the marks the new sprites start with; otherwise the
    // zero expected for b could not be relied on.
    frame();
    // Priorities 0, 1, 2: marking a spreads to c (above, overlapping), not to b.
    markForDraw(surface, positionOf(a));
    EXPECT_EQ(a->DrawPending, 1);
    EXPECT_EQ(b->DrawPending, 0);
    EXPECT_EQ(c->DrawPending, 1);
    a->DrawPending = c->DrawPending = 0;
    // At a's priority c is not followed, whether it stands after a or before it.
    setPriority(c, 0);
    ASSERT_EQ(surface->Sprites[1], c);
    markForDraw(surface, positionOf(a));
    EXPECT_EQ(c->DrawPending, 0) << "c after a";
    a->DrawPending = 0;
    // Lowering c from 2 to 0 placed it after a. Going down to -1 and back up to 0 places it before
    // a, so both list orders of equal priorities are covered.
    setPriority(c, -1);
    setPriority(c, 0);
    ASSERT_EQ(surface->Sprites[0], c);
    // markForDraw takes a list position, not a sprite, and a has just moved from 0 to 1, so the
    // position is looked up again.
    markForDraw(surface, positionOf(a));
    EXPECT_EQ(c->DrawPending, 0) << "c before a";
    a->DrawPending = 0;
}

// The depth-first spreading as first laid out, for comparison.
void plainMarkForDraw(SurfaceData* surface, SpriteData* sprite) {
    sprite->DrawPending = 1;
    // No image test is needed here, as the sprites compared all have a picture.
    for (uint32_t i = 0; i < surface->Sprites.count; ++i) {
        auto* s = static_cast<SpriteData*>(surface->Sprites[i]);
        if (s->Visible && s->Priority > sprite->Priority && !s->DrawPending && rectsOverlap(sprite, s))
            plainMarkForDraw(surface, s);
    }
}

TEST_F(BuffersTest, MarkForDrawMarksWhatDepthFirstSpreadingMarks) {
    makeScene(400, 400);
    // The fixed seed lets a failing round be run again.
    std::mt19937 rng(1234);
    std::vector<SpriteData*> sprites;
    for (int k = 0; k < 60; ++k) {
        const int32_t size = 8 + static_cast<int32_t>(rng() % 40);
        sprites.push_back(newSprite(static_cast<int32_t>(rng() % 380) - 10, static_cast<int32_t>(rng() % 380) - 10,
                                    size, size, pictures::kRed));
        if (rng() % 4 == 0) setPriority(sprites.back(), sprites.back()->Priority - 1);  // some equal priorities
    }
    frame();
    for (int round = 0; round < 200; ++round) {
        std::vector<uint8_t> before;
        for (SpriteData* s : sprites) {
            s->DrawPending = rng() % 6 == 0;  // some already pending, as after a scroll
            s->Visible = rng() % 8 != 0;
            before.push_back(s->DrawPending);
        }
        // The start may itself be invisible or already pending; both versions must mark it and
        // spread from it all the same.
        SpriteData* start = sprites[rng() % sprites.size()];
        plainMarkForDraw(surface, start);
        std::vector<uint8_t> expected;
        for (SpriteData* s : sprites) expected.push_back(s->DrawPending);
        // Spreading stops at sprites already marked, so the second run must begin from the same
        // marks as the first.
        for (size_t k = 0; k < sprites.size(); ++k) sprites[k]->DrawPending = before[k];
        markForDraw(surface, positionOf(start));
        for (size_t k = 0; k < sprites.size(); ++k)
            ASSERT_EQ(sprites[k]->DrawPending, expected[k]) << "round " << round << ", sprite " << k;
    }
    for (SpriteData* s : sprites) s->DrawPending = 0;
}

TEST_F(BuffersTest, MarkForDrawSpreadsThroughThousandsOfStackedSprites) {
    makeScene();
    constexpr int kCount = 5000;
    std::vector<SpriteData*> sprites;
    standin::HostObject picture = makePicture(30, 30, pictures::kRed);
    // The sprites lie on one spot with rising priorities, so each one's mark leads to the next.
    // Depth-first recursion would go 5000 calls deep here. One shared picture serves them all.
    for (int k = 0; k < kCount; ++k) sprites.push_back(newSprite(50, 20, picture));
    frame();
    markForDraw(surface, positionOf(sprites.front()));
    for (int k = 0; k < kCount; ++k) ASSERT_EQ(sprites[k]->DrawPending, 1) << k;
    // Composing draws the marked sprites, which must use up every mark.
    composeFrame(surface);
    for (int k = 0; k < kCount; ++k) ASSERT_EQ(sprites[k]->DrawPending, 0) << k;
}

TEST_F(BuffersTest, DrawSpriteOnAnInvisibleSpriteRecordsItsRectangleOnly) {
    makeScene();
    SpriteData* s = newSprite(20, 30, 16, 8, pictures::kRed);
    frame();
    clearCells();
    // A known colour over the whole screen reveals any pixel drawSprite writes.
    poisonScreen();
    s->X = 40;
    // At X 40 the sprite would still be in view, so this flag alone must stop the drawing.
    s->Visible = 0;
    s->NeedsRedraw = 1;
    drawSprite(surface, s);
    EXPECT_EQ(s->DrawnX, 40);
    EXPECT_EQ(s->DrawnY, 30);
    EXPECT_EQ(s->DrawnWidth, 16);
    EXPECT_EQ(s->DrawnHeight, 8);
    EXPECT_EQ(s->NeedsRedraw, 0);
    EXPECT_TRUE(setCells().empty());
    EXPECT_TRUE(screenAll(0, 0, 200, 100, kPoison));
    s->Visible = 1;
}

TEST_F(BuffersTest, CheckSizeRebuildsOnlyWhenTheControlSizeChanged) {
    makeScene();
    logTiles();
    SpriteData* s = newSprite(20, 30, 16, 8, pictures::kRed);
    frame();
    // The same address with no tile events means nothing was rebuilt. After the resize the sizes
    // are compared instead, since a new buffer could land at the old address.
    const OffscreenImage* screen = surface->ScreenBuffer;
    tileEvents.clear();
    checkSize(surface);
    EXPECT_EQ(surface->ScreenBuffer, screen);
    EXPECT_TRUE(tileEvents.empty());
    EXPECT_EQ(s->NeedsRedraw, 0);

    host.setControlBounds(control, 0, 0, 150, 140);
    checkSize(surface);
    ASSERT_NE(surface->ScreenBuffer, nullptr);
    EXPECT_EQ(surface->ScreenBuffer->width, 150);
    EXPECT_EQ(surface->ScreenBuffer->height, 140);
    EXPECT_TRUE(screenAll(0, 0, 150, 140, kGround));  // background only
    // Both sides now exceed 128, so the grid has two columns and two rows, all set.
    EXPECT_EQ(setCells(), (std::vector<std::string>{"0,0", "1,0", "0,1", "1,1"}));
    // The new buffer holds just the background, so the sprite has to be drawn again.
    EXPECT_EQ(s->NeedsRedraw, 1);
    EXPECT_FALSE(tileEvents.empty());
}

}  // namespace
}  // namespace scene_test
