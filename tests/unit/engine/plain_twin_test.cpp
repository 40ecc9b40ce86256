// Every fast path of composition and scrolling against the plain paths, after
// any history: two surfaces fed the same calls, one with every plain path
// forced (whole draws, walks through the whole list, a long scroll a tile at a
// time), must show the same ScreenBuffer, the same window and the same
// PaintTile events. The scenes include what a fresh render cannot judge: equal
// priorities, Priority changes, direct writes of the scroll position.
#include <random>

#include "pictures.h"
#include "scene_fixture.h"

namespace scene_test {
namespace {

constexpr uint32_t kE = 0xC0C000, kS = 0x00C000, kU = 0x0000C0, kC = 0xC000C0;

class PlainTwinTest : public SceneTest {
protected:
    // Both twins log their PaintTile events and paint each tile a colour of its
    // own, so that a tile painted again or missed shows.
    void logTwinTiles(const Twin (&twins)[2], std::vector<TileEvent> (&events)[2]) {
        for (int k = 0; k < 2; ++k)
            host.onPaintTile(twins[k].control, [this, &events, k](standin::HostObject, standin::HostObject g,
                                                                  int32_t xpos, int32_t ypos) {
                events[k].push_back({xpos, ypos});
                const auto shade = static_cast<uint32_t>((xpos * 37 + ypos * 11) & 0x3F);
                host.graphicsFillRect(g, 8, 8, 48, 48, 0x404040 + shade * 0x010203);
            });
    }
};

// The rules' own results in scenes where a fresh render differs: each case
// builds a scene, composes, changes it, composes again and probes pixels; the
// twin with every plain path forced must agree everywhere.
TEST_F(PlainTwinTest, RedrawsKeepTheStackingTheRulesLeaveOnScreen) {
    struct Sprites {
        SpriteData* e;
        SpriteData* s;
        SpriteData* u;
    };
    struct Case {
        const char* name;
        std::function<Sprites()> build;
        std::function<void(Sprites&)> change;
        int32_t x, y;
        uint32_t colour;
    } cases[] = {
        {"an erase uncovers s, drawn whole over u of its own priority",
         [this] {
             Sprites p{newSprite(10, 10, 20, 20, kE), newSprite(20, 10, 40, 40, kS), newSprite(50, 10, 30, 30, kU)};
             setPriority(p.u, 1);
             return p;
         },
         [](Sprites& p) { p.e->X = 11; }, 55, 20, kS},
        {"u moved onto s of its own priority covers it; c leaving s redraws s whole on top",
         [this] {
             Sprites p{newSprite(40, 40, 8, 8, kC), newSprite(20, 10, 40, 40, kS), newSprite(120, 10, 30, 30, kU)};
             setPriority(p.s, 0);
             setPriority(p.u, 0);
             setPriority(p.e, 9);
             return p;
         },
         [this](Sprites& p) {
             p.u->X = 50;
             frame();
             p.e->X = 150;
         },
         55, 20, kS},
        {"u's Priority lowered under s without a redraw; c leaving s redraws s on top",
         [this] {
             Sprites p{newSprite(40, 40, 8, 8, kC), newSprite(20, 10, 40, 40, kS), newSprite(50, 10, 30, 30, kU)};
             setPriority(p.s, 1);
             setPriority(p.u, 2);
             setPriority(p.e, 9);
             return p;
         },
         [this](Sprites& p) {
             setPriority(p.u, 0);
             p.e->X = 150;
         },
         55, 20, kS},
        {"the scroll position written directly, then an erase uncovers s at its new screen place",
         [this] {
             Sprites p{newSprite(40, 40, 20, 20, kE), newSprite(50, 30, 40, 40, kS), nullptr};
             setPriority(p.s, 1);
             return p;
         },
         [this](Sprites& p) {
             host.setInteger(control, "ScrollX", 20);
             p.e->X = 41;
         },
         32, 32, kS},
    };
    for (const Case& c : cases) {
        Twin twins[2];
        makeTwins(twins, 200, 100, kPlainAll);
        Sprites sprites[2];
        for (int k = 0; k < 2; ++k) {
            control = twins[k].control;
            surface = twins[k].surface;
            sprites[k] = c.build();
            frame();
        }
        for (int k = 0; k < 2; ++k) {
            control = twins[k].control;
            surface = twins[k].surface;
            c.change(sprites[k]);
            frame();
            EXPECT_EQ(pixelOf(surface->ScreenBuffer, c.x, c.y), c.colour) << c.name << (k == 0 ? " (plain)" : "");
        }
        EXPECT_EQ(firstTwinDifference(twins, 200, 100), "") << c.name;
        closeAll();
    }
}

// Seeded scenes of few priorities, so that equal priorities overlap, changed
// frame by frame with moves, jumps, picture changes, Priority changes, sprites
// closed and made, scrolls of every size, tile repaints and direct writes of
// the scroll position; compared after every frame.
TEST_F(PlainTwinTest, EveryHistoryComposesThePixelsAndEventsOfThePlainPaths) {
    using standin::HostObject;
    constexpr int32_t kWidth = 300, kHeight = 200;
    for (uint32_t seed = 1; seed <= 24; ++seed) {
        const std::vector<HostObject> pictureSet = twinPictures();
        Twin twins[2];
        makeTwins(twins, kWidth, kHeight, kPlainAll);
        std::vector<TileEvent> events[2];
        logTwinTiles(twins, events);
        std::mt19937 random(seed);
        const auto pick = [&](int32_t n) { return static_cast<int32_t>(random() % static_cast<uint32_t>(n)); };
        const int32_t priorities = 1 + pick(3);
        const auto makeSprite = [&](Twin(&sides)[2]) {
            const HostObject picture = pictureSet[static_cast<size_t>(pick(4))];
            const int32_t x = pick(kWidth + 80) - 40, y = pick(kHeight + 80) - 40, priority = pick(priorities);
            for (Twin& side : sides) {
                side.sprites.push_back(own(host.call<HostObject>(side.control, "NewSprite", picture, x, y)));
                host.setInteger(side.sprites.back(), "Priority", priority);
            }
        };
        for (int k = 0; k < 40; ++k) makeSprite(twins);
        for (int frameNumber = 0; frameNumber < 50; ++frameNumber) {
            const int32_t roll = pick(24);
            std::vector<int32_t> scroll = {0, 0};
            if (roll < 3) scroll = {pick(41) - 20, pick(31) - 15};
            if (roll == 3) scroll = {pick(2) == 0 ? pick(2000) - 1000 : 0, pick(2) == 0 ? pick(1400) - 700 : 0};
            const bool writeView = roll == 4;
            const int32_t viewX = pick(200) - 100, viewY = pick(120) - 60;
            const int32_t repaintColumn = roll == 5 ? pick(8) - 1 : INT32_MIN, repaintRow = pick(6) - 1;
            const int moves = 1 + pick(8);
            std::vector<SpriteChange> changes;
            std::vector<std::pair<size_t, int32_t>> priorityChanges;
            for (int c = 0; c < moves; ++c) {
                const auto sprite = static_cast<size_t>(pick(static_cast<int32_t>(twins[0].sprites.size())));
                const int kind = pick(20);
                if (kind < 14)
                    changes.push_back({sprite, 0, pick(9) - 4, pick(9) - 4});
                else if (kind < 16)
                    changes.push_back({sprite, 1, pick(kWidth + 100) - 50, pick(kHeight + 100) - 50});
                else if (kind < 17)
                    changes.push_back({sprite, 2, pick(5), 0});
                else
                    priorityChanges.push_back({sprite, pick(priorities)});
            }
            const bool closeOne = pick(10) == 0, makeOne = pick(10) == 0;
            const auto closing = static_cast<size_t>(pick(static_cast<int32_t>(twins[0].sprites.size())));
            for (Twin& side : twins) {
                if (scroll[0] != 0 || scroll[1] != 0) host.call(side.control, "Scroll", scroll[0], scroll[1]);
                if (writeView) {
                    host.setInteger(side.control, "ScrollX", viewX);
                    host.setInteger(side.control, "ScrollY", viewY);
                }
                if (repaintColumn != INT32_MIN) host.call(side.control, "PaintTile", repaintColumn, repaintRow);
                for (const SpriteChange& c : changes) applyChange(side, c, pictureSet);
                for (const auto& [sprite, priority] : priorityChanges)
                    host.setInteger(side.sprites[sprite], "Priority", priority);
                if (closeOne) host.call(side.sprites[closing], "Close");
            }
            if (makeOne) makeSprite(twins);
            for (Twin& side : twins) host.call(side.control, "Update");
            ASSERT_EQ(firstTwinDifference(twins, kWidth, kHeight), "") << "seed " << seed << " frame " << frameNumber;
            ASSERT_EQ(events[1], events[0]) << "seed " << seed << " frame " << frameNumber;
        }
        closeTwinSprites(twins);  // a sprite closed earlier may have been given a picture since
        closeAll();
    }
}

}  // namespace
}  // namespace scene_test
