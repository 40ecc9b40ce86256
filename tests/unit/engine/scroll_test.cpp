// Scrolling and tile repaints: the tile origin and the tiles painted, the strip
// refilled and the sprites redrawn, the cells a repaint marks, and PaintTile
// handlers that call back into the surface while tiles are being painted.
#include "scene_fixture.h"

namespace scene_test {
namespace {

constexpr uint32_t kA = 0x0000C0, kB = 0x00C000, kRed = 0x0000FF;

using ScrollTest = SceneTest;

// The events of one column (rows -1..3) or one row (seven columns) of the tiles
// of a 200 x 100 surface.
std::vector<TileEvent> column(int32_t xpos) {
    std::vector<TileEvent> events;
    for (int32_t ypos = -1; ypos <= 3; ++ypos) events.push_back({xpos, ypos});
    return events;
}
std::vector<TileEvent> row(int32_t ypos, int32_t firstXpos = -1) {
    std::vector<TileEvent> events;
    for (int32_t xpos = firstXpos; xpos <= firstXpos + 6; ++xpos) events.push_back({xpos, ypos});
    return events;
}
std::vector<TileEvent> join(std::initializer_list<std::vector<TileEvent>> parts) {
    std::vector<TileEvent> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

TEST_F(ScrollTest, TheTileOriginStaysWithinATileMarginAndPaintsWhatComesIn) {
    struct Step {
        int32_t dx, dy;
        int32_t originX, originY;
        std::vector<TileEvent> painted;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"to the edge of the margin, then one past", {{64, 0, 128, 64, {}}, {1, 0, 65, 64, column(5)}}},
        {"200 left: three shifts", {{-200, 0, 56, 64, join({column(-2), column(-3), column(-4)})}}},
        {"65 down: one row", {{0, 65, 64, 65, row(3)}}},
        {"inside the margin", {{-1, -1, 63, 63, {}}}},
        {"both ways at once", {{-65, -65, 63, 63, join({column(-2), row(-2, -2)})}}},
    };
    for (const Case& c : cases) {
        makeScene();
        logTiles();
        checkSize(surface);
        for (const Step& step : c.steps) {
            tileEvents.clear();
            host.call(control, "Scroll", step.dx, step.dy);
            EXPECT_EQ(surface->TileOriginX, step.originX) << c.name;
            EXPECT_EQ(surface->TileOriginY, step.originY) << c.name;
            EXPECT_EQ(tileEvents, step.painted) << c.name;
        }
        closeAll();
    }
}

TEST_F(ScrollTest, ScrollByNothingDoesNothing) {
    makeScene();
    newSprite(10, 10, 20, 20, kA);
    frame();
    poisonScreen();
    host.call(control, "Scroll", 0, 0);
    EXPECT_TRUE(screenAll(0, 0, 200, 100, kPoison));
    EXPECT_EQ(surface->ScrollX, 0);
}

TEST_F(ScrollTest, AScrollFarBeyondTheTileBufferPaintsItOnceAndKeepsTheBackground) {
    makeScene();
    logTiles();
    frame();
    tileEvents.clear();
    host.call(control, "Scroll", 100000, 0);
    EXPECT_EQ(surface->ScrollX, 100000);
    EXPECT_EQ(surface->TileOriginX, 96);  // where 64-pixel steps from 100064 stop
    EXPECT_EQ(tileEvents.size(), 35u);
    EXPECT_TRUE(screenAll(0, 0, 200, 100, kGround));
}

TEST_F(ScrollTest, ASpriteReachingPastTheEdgeThatComesIntoViewIsRedrawn) {
    makeScene();
    newSprite(185, 10, 20, 20, kA);  // 5 pixels past the right edge
    newSprite(50, 10, 20, 20, kB);   // wholly inside
    frame();
    poisonScreen();
    host.call(control, "Scroll", 10, 0);
    EXPECT_TRUE(screenAll(175, 10, 20, 20, kA));
    EXPECT_TRUE(screenAll(40, 10, 20, 20, kPoison));  // shifted, not redrawn
    EXPECT_TRUE(screenAll(195, 0, 5, 100, kGround));  // the strip that came in
}

TEST_F(ScrollTest, PaintTilePartlyOffTheTopLeftMarksTheCellsOfItsVisiblePart) {
    makeScene(300, 300);
    SpriteData* s = newSprite(40, 40, 20, 20, kA);  // over the tile at surface (0, 0)
    logTiles([this](standin::HostObject g, int32_t xpos, int32_t ypos) {
        if (xpos == 0 && ypos == 0 && surface->ScrollX == 32) host.graphicsFillRect(g, 0, 0, 64, 64, kRed);
    });
    frame();
    host.call(control, "Scroll", 32, 32);
    clearCells();
    tileEvents.clear();
    host.call(control, "PaintTile", 0, 0);
    EXPECT_EQ(tileEvents, (std::vector<TileEvent>{{0, 0}}));
    EXPECT_EQ(setCells(), (std::vector<std::string>{"0,0"}));
    EXPECT_EQ(s->DrawPending, 1);
    composeFrame(surface);
    EXPECT_EQ(screenPixel(0, 0), kRed);
    EXPECT_EQ(screenPixel(31, 31), kRed);
    EXPECT_EQ(screenPixel(32, 0), kGround);
    EXPECT_EQ(screenPixel(10, 10), kA);  // drawn again over the repainted tile
}

TEST_F(ScrollTest, PaintTileBuildsTheBuffersFirst) {
    makeScene();
    logTiles();
    host.call(control, "PaintTile", 1, 1);
    ASSERT_NE(surface->TileBuffer, nullptr);
    ASSERT_NE(surface->ScreenBuffer, nullptr);
    ASSERT_EQ(tileEvents.size(), 36u);
    EXPECT_EQ(tileEvents.back(), (TileEvent{1, 1}));
}

TEST_F(ScrollTest, AFarTileRepaintsNothingOnScreen) {
    makeScene();
    logTiles([this](standin::HostObject g, int32_t xpos, int32_t) {
        if (xpos == 1024) host.graphicsFillRect(g, 0, 0, 64, 64, kRed);
    });
    frame();
    clearCells();
    tileEvents.clear();
    host.call(control, "PaintTile", 1024, 0);  // surface x 65536: 0 in 16 bits
    EXPECT_EQ(tileEvents, (std::vector<TileEvent>{{1024, 0}}));
    EXPECT_TRUE(setCells().empty());
    for (int32_t y = 0; y < surface->TileBuffer->height; ++y)
        for (int32_t x = 0; x < surface->TileBuffer->width; ++x)
            ASSERT_EQ(pixelOf(surface->TileBuffer, x, y), kGround) << x << "," << y;
}

TEST_F(ScrollTest, HandlersCallingBackWhileTilesArePaintedAreRefusedOrDeferred) {
    makeScene();
    frame();
    standin::HostObject redBackdrop = makePicture(64, 64, kRed);
    int calls = 0;
    host.onPaintTile(control, [&](standin::HostObject, standin::HostObject, int32_t, int32_t) {
        if (calls++ != 0) return;
        host.call(control, "Scroll", 5, 0);
        host.call(control, "PaintTile", 0, 0);
        host.setInteger(control, "Depth", 16);
        host.setPicture(control, "Backdrop", redBackdrop);
        host.call(control, "Update");
    });
    host.setInteger(control, "Depth", 8);  // a rebuild, whose tiles call back
    EXPECT_EQ(surface->ScrollX, 0);
    EXPECT_EQ(surface->FillingTiles, 0);
    EXPECT_EQ(surface->RebuildDeferred, 0);
    ASSERT_NE(surface->ScreenBuffer, nullptr);
    EXPECT_EQ(surface->ScreenBuffer->depth, 16);  // the deferred rebuild ran
    ASSERT_NE(surface->BackdropImage, nullptr);

    calls = 0;
    host.call(control, "Scroll", 65, 0);  // the column that comes in calls back
    EXPECT_EQ(surface->ScrollX, 65);
    EXPECT_EQ(surface->ScreenBuffer->depth, 16);
    EXPECT_EQ(surface->FillingTiles, 0);
}

TEST_F(ScrollTest, AHandlerThatClosesTheSurfaceWhileTilesArePaintedEndsThePainting) {
    for (const char* during : {"first build", "scroll", "tile repaint"}) {
        const std::string what = during;
        makeScene();
        newSprite(10, 10, 20, 20, kA);
        if (what != "first build") host.call(control, "Update");
        int calls = 0;
        host.onPaintTile(control, [&](standin::HostObject, standin::HostObject, int32_t, int32_t) {
            if (++calls == 1) host.closeControl(control);
        });
        if (what == "first build") host.call(control, "Update");
        if (what == "scroll") host.call(control, "Scroll", 65, 65);
        if (what == "tile repaint") host.call(control, "PaintTile", 1, 1);
        EXPECT_EQ(calls, 1) << what;
        EXPECT_EQ(surface->TileBuffer, nullptr) << what;
        EXPECT_EQ(surface->ScreenBuffer, nullptr) << what;
        EXPECT_EQ(surface->FillingTiles, 0) << what;
        closeAll();
    }
}

}  // namespace
}  // namespace scene_test
