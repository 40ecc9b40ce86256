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

// The PaintTile events of a sequence of scrolls as the plain steps raise them:
// the tile origin kept within 0 to 128 one tile at a time, each step painting
// the tiles that its strip's rectangle touches, row by row, left to right. A
// model apart from the library, for a TileBuffer of tilesWide x tilesHigh tiles
// whose grid lines up with it.
std::vector<TileEvent> plainScrollEvents(int32_t tilesWide, int32_t tilesHigh,
                                         const std::vector<std::pair<int32_t, int32_t>>& scrolls) {
    const int64_t width = int64_t{tilesWide} * 64, height = int64_t{tilesHigh} * 64;
    int64_t scrollX = 0, scrollY = 0, originX = 64, originY = 64;
    std::vector<TileEvent> events;
    const auto index = [](int64_t v) { return v > 0 ? v / 64 : (v + 1) / 64 - 1; };
    const auto fill = [&](int64_t x, int64_t y, int64_t w, int64_t h) {
        const int64_t sx = x + scrollX - originX, sy = y + scrollY - originY;
        for (int64_t row = index(sy); row <= index(sy + h); ++row)
            for (int64_t column = index(sx); column <= index(sx + w); ++column)
                events.push_back({static_cast<int32_t>(column), static_cast<int32_t>(row)});
    };
    for (const auto& [dx, dy] : scrolls) {
        scrollX += dx;
        originX += dx;
        while (originX < 0) {
            originX += 64;
            fill(0, 0, 1, height);
        }
        while (originX > 128) {
            originX -= 64;
            fill(width - 63, 0, 0, height);
        }
        scrollY += dy;
        originY += dy;
        while (originY < 0) {
            originY += 64;
            fill(0, 0, width, 1);
        }
        while (originY > 128) {
            originY -= 64;
            fill(0, height - 63, width, 0);
        }
    }
    return events;
}

// On a 200 x 100 surface (a TileBuffer of 6 x 4 tiles): after the first scrolls,
// the events of the last one, as the plain steps raise them. Long scrolls step
// a tile at a time too, and a strip whose edge lies on surface 0 takes only its
// own tiles.
TEST_F(ScrollTest, EveryScrollRaisesTheEventsOfTheStepsOneTileAtATime) {
    struct Case {
        const char* name;
        std::vector<std::pair<int32_t, int32_t>> before;
        std::pair<int32_t, int32_t> last;
        size_t events;
        TileEvent first, final;
    } cases[] = {
        {"row 0 comes in at the bottom", {{0, -193}}, {0, 66}, 7, {-1, 0}, {5, 0}},
        {"column 0 comes in at the right", {{-321, 0}}, {66, 0}, 5, {0, -1}, {0, 3}},
        {"far, then 1000 right", {{6400, 6400}}, {1000, 0}, 80, {104, 98}, {119, 102}},
        {"far, then 449 right", {{6400, 6400}}, {449, 0}, 40, {104, 98}, {111, 102}},
        {"far, then 700 up", {{6400, 6400}}, {0, -700}, 63, {98, 97}, {104, 89}},
    };
    for (const Case& c : cases) {
        makeScene();
        logTiles();
        checkSize(surface);
        for (const auto& [dx, dy] : c.before) host.call(control, "Scroll", dx, dy);
        tileEvents.clear();
        host.call(control, "Scroll", c.last.first, c.last.second);
        std::vector<std::pair<int32_t, int32_t>> all = c.before;
        all.push_back(c.last);
        const std::vector<TileEvent> before = plainScrollEvents(6, 4, c.before);
        std::vector<TileEvent> expected = plainScrollEvents(6, 4, all);
        expected.erase(expected.begin(), expected.begin() + static_cast<std::ptrdiff_t>(before.size()));
        EXPECT_EQ(tileEvents, expected) << c.name;
        ASSERT_EQ(tileEvents.size(), c.events) << c.name;
        EXPECT_EQ(tileEvents.front(), c.first) << c.name;
        EXPECT_EQ(tileEvents.back(), c.final) << c.name;
        closeAll();
    }
}

// Without a PaintTile handler nothing sees the steps of a long scroll: the
// TileBuffer gets at once the pixels the steps leave, on the grid and off it,
// with a backdrop (laid anew) and without one (the tiles a handler painted
// before, shifted and never painted again).
TEST_F(ScrollTest, ALongScrollWithoutHandlerLaysTheTileBufferOnceWithThePixelsOfTheSteps) {
    struct Case {
        const char* name;
        int32_t writtenX;  // a scroll position written directly first (off the grid)
        int32_t dx, dy;
        bool backdrop;
    } cases[] = {
        {"far right", 0, 100000, 0, true},
        {"far up and left", 0, -7000, -3000, true},
        {"off the grid", 37, 1000, 0, true},
        {"far right without a backdrop", 0, 100000, 0, false},
        {"far down and left without a backdrop", 0, -1000, 7000, false},
        {"off the grid without a backdrop", 37, -1000, 0, false},
    };
    for (const Case& c : cases) {
        standin::HostObject backdrop = own(pictures::checker(48, 40, 8, 0x806040, 0x204080));
        SurfaceData* sides[2];
        for (int k = 0; k < 2; ++k) {
            makeScene();
            host.setPicture(control, "Backdrop", c.backdrop ? backdrop : nullptr);
            // Every tile a colour of its own, painted before the handler goes.
            host.onPaintTile(control, [this](standin::HostObject, standin::HostObject g, int32_t xpos, int32_t ypos) {
                host.graphicsFillRect(g, 0, 0, 64, 64, 0x101010 * static_cast<uint32_t>((xpos * 3 + ypos) & 7));
            });
            setPlainPaths(surface, k == 0 ? kPlainStrip : 0);
            frame();
            host.onPaintTile(control, nullptr);
            host.setInteger(control, "ScrollX", c.writtenX);
            host.call(control, "Scroll", c.dx, c.dy);
            sides[k] = surface;
        }
        ASSERT_EQ(sides[0]->TileOriginX, sides[1]->TileOriginX) << c.name;
        ASSERT_EQ(sides[0]->TileOriginY, sides[1]->TileOriginY) << c.name;
        const OffscreenImage* tiles[2] = {sides[0]->TileBuffer, sides[1]->TileBuffer};
        for (int32_t y = 0; y < tiles[0]->height; ++y)
            for (int32_t x = 0; x < tiles[0]->width; ++x)
                ASSERT_EQ(pixelOf(tiles[1], x, y), pixelOf(tiles[0], x, y)) << c.name << " at " << x << "," << y;
        closeAll();
    }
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
