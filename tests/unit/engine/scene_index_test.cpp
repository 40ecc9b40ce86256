// The scene index and the change marking that goes through it, against plain
// walks over the whole list on seeded random scenes: equal and unsorted
// priorities, empty and huge rectangles, sprites far from the screen and across
// 16-bit boundaries, sprites without images, sprites already pending. Every flag
// of every sprite must agree; a mismatch prints the case and the sprite. Then
// whole compositions, the fast way against the plain walks and one erase per
// sprite: the same pixels in the ScreenBuffer and in the window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/buffers.h"
#include "engine/change_marking.h"
#include "engine/compose_frame.h"
#include "engine/geometry.h"
#include "engine/scene_index.h"
#include "engine/scene_state.h"
#include "raster/offscreen_image.h"
#include "reference/plain_marking.h"
#include "scene_fixture.h"

namespace {

// An image that only lends its size: a 1 x 1 store with the width and height set.
std::unique_ptr<OffscreenImage> sizedImage(int32_t width, int32_t height) {
    auto image = std::make_unique<OffscreenImage>(int16_t{1}, int16_t{1}, int16_t{8});
    image->width = width;
    image->height = height;
    return image;
}

// One random scene in two identical copies, each with its surface and list.
class TwinScene {
public:
    TwinScene(uint32_t seed, uint32_t count) : random_(seed) {
        screen_ = sizedImage(pick(100, 400), pick(80, 300));
        const bool farView = pick(0, 5) == 0;
        const int32_t scrollX = farView ? INT32_MAX - 300 - pick(0, 200) : pick(-100, 100);
        const int32_t scrollY = farView ? INT32_MIN + pick(0, 200) : pick(-100, 100);
        const int32_t maxPriority = pick(0, 3) == 0 ? 1000 : pick(0, 4);
        for (SurfaceData* s : {&plain_, &indexed_}) {
            *s = SurfaceData{};
            s->ScreenBuffer = screen_.get();
            s->ScrollX = scrollX;
            s->ScrollY = scrollY;
            s->Sprites = PointerArray{64, nullptr, 0, 0};
        }
        sprites_[0].resize(count);
        for (SpriteData& s : sprites_[0]) s = randomSprite(scrollX, scrollY, maxPriority);
        if (pick(0, 4) != 0)
            std::stable_sort(sprites_[0].begin(), sprites_[0].end(),
                             [](const SpriteData& a, const SpriteData& b) { return a.Priority < b.Priority; });
        sprites_[1] = sprites_[0];
        for (size_t k = 0; k < count; ++k) {
            plain_.Sprites.append(&sprites_[0][k]);
            indexed_.Sprites.append(&sprites_[1][k]);
        }
    }
    ~TwinScene() {
        plain_.Sprites.release();
        indexed_.Sprites.release();
        releaseSceneState(&indexed_);
    }

    SurfaceData* plain() { return &plain_; }
    SurfaceData* indexed() { return &indexed_; }
    SpriteData* plainSprite(size_t k) { return &sprites_[0][k]; }
    SpriteData* indexedSprite(size_t k) { return &sprites_[1][k]; }
    size_t size() const { return sprites_[0].size(); }

    // The first sprite whose flags differ between the copies, described; "" when none does.
    std::string firstDifference() const {
        for (size_t k = 0; k < size(); ++k) {
            const SpriteData& a = sprites_[0][k];
            const SpriteData& b = sprites_[1][k];
            if (flags(a) == flags(b)) continue;
            std::ostringstream out;
            out << "sprite " << k << " at " << a.X << "," << a.Y << " size " << spriteWidth(&a) << "x"
                << spriteHeight(&a) << " drawn " << a.DrawnX << "," << a.DrawnY << " " << a.DrawnWidth << "x"
                << a.DrawnHeight << " priority " << a.Priority << ": plain " << flags(a) << ", indexed " << flags(b)
                << " (NeedsRedraw WasVisible Visible ErasePending DrawPending)";
            return out.str();
        }
        return "";
    }

    int32_t pick(int32_t low, int32_t high) {
        return low + static_cast<int32_t>(random_() % static_cast<uint32_t>(high - low + 1));
    }

private:
    static std::string flags(const SpriteData& s) {
        return std::to_string(s.NeedsRedraw) + std::to_string(s.WasVisible) + std::to_string(s.Visible) +
               std::to_string(s.ErasePending) + std::to_string(s.DrawPending);
    }

    // An image from the scene's pool: mostly small, some empty on one side, some huge.
    OffscreenImage* randomImage() {
        const int32_t kind = pick(0, 19);
        int32_t w = pick(1, 48), h = pick(1, 48);
        if (kind == 0) w = 0;
        if (kind == 1) h = 0;
        if (kind == 2) w = pick(300, 3000);
        if (kind == 3) w = h = pick(500, 70000);
        images_.push_back(sizedImage(w, h));
        return images_.back().get();
    }

    // A position along one axis: near the screen mostly, else far, across a 16-bit
    // boundary from a place on screen, or at the end of the 32-bit range.
    int32_t randomPosition(int32_t scroll, int32_t extent) {
        const int64_t nearby = int64_t{scroll} + pick(-60, extent + 60);
        const int32_t kind = pick(0, 19);
        int64_t v = nearby;
        if (kind == 0) v = nearby + 65536 * (pick(0, 1) ? 1 : -1);
        if (kind == 1) v = pick(0, 1) ? INT32_MAX - pick(0, 40) : INT32_MIN + pick(0, 40);
        if (kind == 2) v = nearby + pick(-100000, 100000);
        return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
    }

    SpriteData randomSprite(int32_t scrollX, int32_t scrollY, int32_t maxPriority) {
        SpriteData s{};
        s.CachedImage = pick(0, 9) == 0 ? nullptr : randomImage();
        s.X = randomPosition(scrollX, screen_->width);
        s.Y = randomPosition(scrollY, screen_->height);
        s.Priority = pick(0, maxPriority);
        // Where it was drawn: mostly where it is, else a little or far away, or at another size.
        s.DrawnX = s.X;
        s.DrawnY = s.Y;
        s.DrawnWidth = spriteWidth(&s);
        s.DrawnHeight = spriteHeight(&s);
        const int32_t drawn = pick(0, 9);
        if (drawn == 0 || drawn == 1) {
            s.DrawnX = static_cast<int32_t>(std::clamp<int64_t>(int64_t{s.X} + pick(-3, 3), INT32_MIN, INT32_MAX));
            s.DrawnY = static_cast<int32_t>(std::clamp<int64_t>(int64_t{s.Y} + pick(-3, 3), INT32_MIN, INT32_MAX));
        } else if (drawn == 2) {
            s.DrawnX = randomPosition(scrollX, screen_->width);
            s.DrawnY = randomPosition(scrollY, screen_->height);
        } else if (drawn == 3) {
            s.DrawnWidth = pick(0, 60);
            s.DrawnHeight = pick(0, 60);
        }
        s.Visible = pick(0, 3) != 0;
        s.NeedsRedraw = pick(0, 9) == 0;
        s.DrawPending = pick(0, 19) == 0;
        return s;
    }

    std::mt19937 random_;
    std::unique_ptr<OffscreenImage> screen_;
    std::vector<std::unique_ptr<OffscreenImage>> images_;
    std::vector<SpriteData> sprites_[2];
    SurfaceData plain_{}, indexed_{};
};

constexpr uint32_t kCounts[] = {0, 1, 2, 5, 17, 60, 150, 400};

TEST(SceneIndexTest, EveryOverlappingItemIsVisited) {
    std::mt19937 random(11);
    const auto pick = [&](int32_t low, int32_t high) {
        return low + static_cast<int32_t>(random() % static_cast<uint32_t>(high - low + 1));
    };
    // Rectangles near a 300 x 200 view and far from it, small, empty, negative and huge.
    const auto rect = [&](int64_t out[4]) {
        const int32_t kind = pick(0, 9);
        out[0] = kind == 0 ? pick(-1, 1) * int64_t{INT32_MAX} + pick(-50, 50) : pick(-400, 700);
        out[1] = kind == 1 ? int64_t{65536} + pick(0, 200) : pick(-300, 500);
        out[2] = kind == 2 ? pick(-2, 0) : kind == 3 ? pick(500, 100000) : pick(1, 60);
        out[3] = kind == 4 ? pick(-2, 0) : kind == 5 ? pick(500, 100000) : pick(1, 60);
    };
    std::vector<SpriteData> sprites(300);
    SceneIndex index;
    for (int scene = 0; scene < 40; ++scene) {
        const size_t n = static_cast<size_t>(pick(0, 300));
        std::vector<std::vector<int64_t>> rects(n, std::vector<int64_t>(4));
        ASSERT_TRUE(index.begin(static_cast<uint32_t>(n)));
        for (size_t k = 0; k < n; ++k) {
            rect(rects[k].data());
            for (int64_t& v : rects[k]) v = std::clamp<int64_t>(v, INT32_MIN, INT32_MAX);
            index.add(&sprites[k], static_cast<int32_t>(rects[k][0]), static_cast<int32_t>(rects[k][1]),
                      static_cast<int32_t>(rects[k][2]), static_cast<int32_t>(rects[k][3]));
        }
        ASSERT_TRUE(index.finish(0, 0, 300, 200));
        for (int query = 0; query < 200; ++query) {
            int64_t q[4];
            rect(q);
            std::vector<bool> seen(n, false);
            index.forEachNear(q[0], q[1], q[2], q[3], [&](const IndexedSprite& item) {
                seen[static_cast<size_t>(item.sprite - sprites.data())] = true;
            });
            for (size_t k = 0; k < n; ++k) {
                const bool overlaps = spansOverlap(rects[k][0], rects[k][2], q[0], q[2]) &&
                                      spansOverlap(rects[k][1], rects[k][3], q[1], q[3]);
                ASSERT_TRUE(seen[k] || !overlaps)
                    << "scene " << scene << " query " << query << " (" << q[0] << "," << q[1] << " " << q[2] << "x"
                    << q[3] << ") missed item " << k << " (" << rects[k][0] << "," << rects[k][1] << " " << rects[k][2]
                    << "x" << rects[k][3] << ")";
            }
        }
    }
}

// An index kept through many updates (moves small and far, items dying and
// coming back, sizes that change, Priorities that change) answers every query
// and every neighbour list as one built afresh would: the overlapping live
// items, each once. Crowds past the neighbour lists' room are among the scenes.
TEST(SceneIndexTest, AKeptIndexAnswersAsTheItemsStandAfterEveryUpdate) {
    std::mt19937 random(23);
    const auto pick = [&](int32_t low, int32_t high) {
        return low + static_cast<int32_t>(random() % static_cast<uint32_t>(high - low + 1));
    };
    const auto overlaps = [](const SpriteData& a, const SpriteData& b) {
        return spansOverlap(a.DrawnX, a.DrawnWidth, b.DrawnX, b.DrawnWidth) &&
               spansOverlap(a.DrawnY, a.DrawnHeight, b.DrawnY, b.DrawnHeight);
    };
    for (int scene = 0; scene < 12; ++scene) {
        const auto n = static_cast<uint32_t>(pick(1, 200));
        const int32_t spread = scene % 3 == 0 ? 60 : 400;  // crowded or sparse
        std::vector<SpriteData> sprites(n);
        std::vector<bool> live(n);
        const auto reshape = [&](uint32_t k) {
            SpriteData& s = sprites[k];
            const int32_t kind = pick(0, 19);
            s.DrawnX = kind == 0 ? pick(-100000, 100000) : pick(-50, spread);
            s.DrawnY = kind == 1 ? pick(-100000, 100000) : pick(-50, spread);
            s.DrawnWidth = kind == 2 ? 0 : kind == 3 ? pick(300, 2000) : pick(1, 64);
            s.DrawnHeight = kind == 4 ? 0 : pick(1, 64);
            s.Priority = pick(0, 3);
            live[k] = pick(0, 5) != 0;
        };
        SceneIndex index;
        ASSERT_TRUE(index.begin(n));
        for (uint32_t k = 0; k < n; ++k) {
            reshape(k);
            index.add(&sprites[k], sprites[k].DrawnX, sprites[k].DrawnY, sprites[k].DrawnWidth, sprites[k].DrawnHeight,
                      live[k]);
        }
        ASSERT_TRUE(index.finish(0, 0, 320, 240));
        for (int round = 0; round < 30; ++round) {
            for (int change = pick(1, 20); change > 0; --change) {
                const auto k = static_cast<uint32_t>(pick(0, static_cast<int32_t>(n) - 1));
                if (pick(0, 1) == 0) {
                    sprites[k].DrawnX += pick(-3, 3);
                    sprites[k].DrawnY += pick(-3, 3);
                } else {
                    reshape(k);
                }
                ASSERT_TRUE(index.update(k, &sprites[k], live[k]));
            }
            for (uint32_t k = 0; k < n; ++k) {
                std::vector<int> seen(n, 0);
                index.forEachNear(sprites[k].DrawnX, sprites[k].DrawnY, sprites[k].DrawnWidth, sprites[k].DrawnHeight,
                                  [&](const IndexedSprite& item) {
                                      ASSERT_TRUE(live[item.order]) << "a dead item was visited";
                                      EXPECT_EQ(item.priority, sprites[item.order].Priority);
                                      ++seen[item.order];
                                  });
                std::vector<int> neighbours(n, 0);
                if (live[k]) index.forEachNeighbour(k, [&](const IndexedSprite& item) { ++neighbours[item.order]; });
                for (uint32_t j = 0; j < n; ++j) {
                    const bool overlapping = live[j] && overlaps(sprites[k], sprites[j]);
                    ASSERT_LE(seen[j], 1) << "scene " << scene << " round " << round << ": item " << j << " twice";
                    ASSERT_TRUE(seen[j] == 1 || !overlapping)
                        << "scene " << scene << " round " << round << ": query of " << k << " missed " << j;
                    if (live[k]) {
                        ASSERT_EQ(neighbours[j], overlapping && j != k ? 1 : 0)
                            << "scene " << scene << " round " << round << ": neighbours of " << k << ", item " << j;
                    }
                }
            }
        }
    }
}

TEST(SceneIndexTest, CompositionMarkingEqualsThePlainWalks) {
    for (const bool plainWalks : {false, true}) {
        for (uint32_t seed = 1; seed <= 300; ++seed) {
            TwinScene scene(seed, kCounts[seed % std::size(kCounts)]);
            setPlainPaths(scene.indexed(), plainWalks ? kPlainWalks : 0);
            reference::plainMarkChanges(scene.plain());
            markChanges(scene.indexed());
            const std::string difference = scene.firstDifference();
            ASSERT_EQ(difference, "") << (plainWalks ? "plain walks, " : "indexed, ") << "seed " << seed;
        }
    }
}

TEST(SceneIndexTest, MarkForDrawEqualsThePlainRecursion) {
    for (const bool plainWalks : {false, true}) {
        for (uint32_t seed = 1; seed <= 300; ++seed) {
            TwinScene scene(seed, kCounts[seed % std::size(kCounts)]);
            setPlainPaths(scene.indexed(), plainWalks ? kPlainWalks : 0);
            // Several calls in a row, as scrolling and tile repaints make them.
            const int calls = scene.size() == 0 ? 0 : scene.pick(1, 6);
            for (int call = 0; call < calls; ++call) {
                const size_t k = static_cast<size_t>(scene.pick(0, static_cast<int32_t>(scene.size()) - 1));
                if (!scene.plainSprite(k)->Visible || scene.plainSprite(k)->DrawPending) continue;
                reference::plainMarkForDraw(scene.plain()->Sprites, scene.plainSprite(k));
                markForDraw(scene.indexed(), static_cast<uint32_t>(k));
            }
            const std::string difference = scene.firstDifference();
            ASSERT_EQ(difference, "") << (plainWalks ? "plain walks, " : "indexed, ") << "seed " << seed;
        }
    }
}

// A chain where each sprite overlaps the next and ranks above it, so that marking
// its first reaches far beyond the walks markForDraw starts with; it stops at a
// sprite of equal priority and at one that only shares an edge.
TEST(SceneIndexTest, AChainIsFollowedToItsEndAndStopsAtEqualPriorities) {
    std::vector<SpriteData> sprites(40);
    const std::unique_ptr<OffscreenImage> image = sizedImage(20, 20);
    const std::unique_ptr<OffscreenImage> screen = sizedImage(320, 200);
    SurfaceData surface{};
    surface.ScreenBuffer = screen.get();
    surface.Sprites = PointerArray{64, nullptr, 0, 0};
    for (size_t k = 0; k < sprites.size(); ++k) {
        SpriteData& s = sprites[k];
        s.X = static_cast<int32_t>(k) * 10;  // overlaps the next one; the one after only touches it
        s.Y = 5;
        s.Priority = static_cast<int32_t>(std::min<size_t>(k, 29));  // 29 onwards share a priority
        s.Visible = 1;
        s.CachedImage = image.get();
        surface.Sprites.append(&s);
    }
    markForDraw(&surface, 0);
    for (size_t k = 0; k < sprites.size(); ++k) EXPECT_EQ(sprites[k].DrawPending, k < 30 ? 1 : 0) << "sprite " << k;
    surface.Sprites.release();
}

// Two surfaces with the same dense scene of masked pictures, changed alike frame
// by frame (small moves, jumps on and off the screen, many sprites leaving at
// once, picture changes, scrolls);
// one composes with the plain walks and erases sprite by sprite. Before every
// frame both ScreenBuffers are poisoned, so that every pixel a frame leaves alone
// shows; buffers and windows must agree pixel for pixel.
class FastCompositionTest : public scene_test::SceneTest {};

TEST_F(FastCompositionTest, ComposesThePixelsOfThePlainWalksAndErases) {
    constexpr int32_t kWidth = 520, kHeight = 300;
    runTwins({kWidth, kHeight, kPlainWalks, 20261222, 120, 40, 6, true}, [&](int frame, const Pick& pick) {
        TwinFrame step;
        const int moving = frame % 5 == 4 ? 3 : 120;  // some frames with few erases
        const bool exodus = frame % 7 == 6;           // and some where sprites only leave
        if (!exodus && pick(8) == 0) {
            step.scrollX = pick(41) - 20;
            step.scrollY = pick(31) - 15;
        }
        for (int c = 0; c < moving; ++c) {
            const int roll = pick(20);
            const auto sprite = static_cast<size_t>(pick(120));
            if (exodus) {
                if (c < 30) step.changes.push_back({sprite, 1, 5000, pick(kHeight)});
            } else if (roll < 14)
                step.changes.push_back({sprite, 0, pick(7) - 3, pick(7) - 3});
            else if (roll < 16)
                step.changes.push_back({sprite, 1, pick(kWidth + 200) - 100, pick(kHeight + 160) - 80});
            else if (roll == 16)
                step.changes.push_back({sprite, 2, pick(5), 0});
        }
        return step;
    });
}

// A pile of sprites whose erases add up to several screens, all moving every
// frame: the erases go through their union, and must give the pixels of one
// erase each.
TEST_F(FastCompositionTest, APileOfErasesOverSeveralScreensComposesThePixelsOfOneEraseEach) {
    using standin::HostObject;
    constexpr int32_t kWidth = 150, kHeight = 110;
    const HostObject backdrop = own(pictures::checker(48, 40, 8, 0x806040, 0x204080));
    const std::vector<HostObject> pictureSet = {
        own(pictures::withHoles(32, 32, 0x0000C0, {pictures::Area{5, 5, 10, 20}, pictures::Area{20, 0, 10, 4}})),
        own(pictures::frame(40, 26, 3, 0x00C000)),
        own(pictures::checker(17, 33, 4, 0x404040, pictures::kWhite)),
    };
    std::vector<HostObject> sprites[2];
    HostObject controls[2];
    std::mt19937 random(7);
    const auto pick = [&](int32_t n) { return static_cast<int32_t>(random() % static_cast<uint32_t>(n)); };
    for (int s = 0; s < 2; ++s) {
        controls[s] = makeSurface(kWidth, kHeight);
        host.setInteger(controls[s], "Depth", 32);
        host.setPicture(controls[s], "Backdrop", backdrop);
    }
    for (int k = 0; k < 80; ++k) {
        const HostObject picture = pictureSet[static_cast<size_t>(pick(3))];
        const int32_t x = pick(kWidth + 40) - 30, y = pick(kHeight + 40) - 30, priority = pick(4);
        for (int s = 0; s < 2; ++s) {
            sprites[s].push_back(own(host.call<HostObject>(controls[s], "NewSprite", picture, x, y)));
            host.setInteger(sprites[s].back(), "Priority", priority);
        }
    }
    for (int frame = 0; frame < 12; ++frame) {
        std::vector<int32_t> steps;
        for (size_t k = 0; k < 2 * sprites[0].size(); ++k) steps.push_back(pick(9) - 4);
        for (int s = 0; s < 2; ++s) {
            for (size_t k = 0; k < sprites[s].size(); ++k) {
                host.setInteger(sprites[s][k], "X", host.getInteger(sprites[s][k], "X") + steps[2 * k]);
                host.setInteger(sprites[s][k], "Y", host.getInteger(sprites[s][k], "Y") + steps[2 * k + 1]);
            }
            SurfaceData* surface = surfaceData(controls[s]);
            checkSize(surface);
            scene_test::fillImage(surface->ScreenBuffer, 0, 0, kWidth, kHeight, scene_test::kPoison);
            composeFrame(surface);
        }
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x)
                ASSERT_EQ(scene_test::pixelOf(surfaceData(controls[1])->ScreenBuffer, x, y),
                          scene_test::pixelOf(surfaceData(controls[0])->ScreenBuffer, x, y))
                    << "frame " << frame << " at " << x << "," << y;
    }
    for (int s = 0; s < 2; ++s)
        for (HostObject sprite : sprites[s]) host.call(sprite, "Close");
}

// A sprite that a tile repaint marked and the program then moved under a sprite
// of higher priority is drawn under it, not over it.
TEST_F(FastCompositionTest, ASpriteMarkedBeforeTheFrameThatMovesUnderAHigherOneStaysUnderIt) {
    for (const bool plainWalks : {false, true}) {
        makeScene();
        setPlainPaths(surface, plainWalks ? kPlainWalks : 0);
        SpriteData* low = newSprite(10, 10, 20, 20, 0x0000C0);
        SpriteData* high = newSprite(70, 10, 20, 20, 0x00C000);  // outside tile (0, 0)
        frame();
        host.call(control, "PaintTile", 0, 0);
        ASSERT_EQ(low->DrawPending, 1);
        ASSERT_EQ(high->DrawPending, 0);
        low->X = 65;
        composeFrame(surface);
        EXPECT_TRUE(screenAll(70, 10, 20, 20, 0x00C000)) << (plainWalks ? "plain walks" : "indexed");
        EXPECT_TRUE(screenAll(65, 10, 5, 20, 0x0000C0)) << (plainWalks ? "plain walks" : "indexed");
        host.call(low->HostObject, "Close");
        host.call(high->HostObject, "Close");
    }
}

}  // namespace
