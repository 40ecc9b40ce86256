// The sprite list and picture cache: priority order, NewSprite and Attach, the
// sharing and counting of cached images, and a list that cannot grow.
#include "engine/sprite_list.h"
#include "engine/picture_cache.h"
#include "scene_fixture.h"

namespace scene_test {
namespace {

class SpriteListTest : public SceneTest {
protected:
    // A sprite with this priority attached with Attach.
    SpriteData* attached(int32_t priority) {
        standin::HostObject object = makeSprite();
        host.setInteger(object, "Priority", priority);
        host.call(control, "Attach", object);
        return spriteData(object);
    }
    std::vector<SpriteData*> order() const {
        std::vector<SpriteData*> list;
        for (uint32_t i = 0; i < surface->Sprites.count; ++i)
            list.push_back(static_cast<SpriteData*>(surface->Sprites[i]));
        return list;
    }
};

TEST_F(SpriteListTest, PriorityChangesMoveOnlyPastStrictlyGreaterOrSmaller) {
    makeScene();
    SpriteData* one = attached(1);
    SpriteData* fiveA = attached(5);
    SpriteData* nine = attached(9);
    SpriteData* fiveB = attached(5);
    EXPECT_EQ(order(), (std::vector{one, fiveA, fiveB, nine}));
    SpriteData* fiveC = attached(5);  // after both 5s, before the 9
    EXPECT_EQ(order(), (std::vector{one, fiveA, fiveB, fiveC, nine}));
    setPriority(nine, 5);  // stays last
    EXPECT_EQ(order(), (std::vector{one, fiveA, fiveB, fiveC, nine}));
    setPriority(one, 5);  // stays first
    EXPECT_EQ(order(), (std::vector{one, fiveA, fiveB, fiveC, nine}));
    setPriority(one, 10);  // to the end
    EXPECT_EQ(order(), (std::vector{fiveA, fiveB, fiveC, nine, one}));
}

TEST_F(SpriteListTest, NewSpriteTakesThePriorityAfterTheLastAndWrapsToTheFront) {
    makeScene();
    SpriteData* first = newSprite(1, 2, 4, 4, pictures::kRed);
    EXPECT_EQ(first->Priority, 0);
    EXPECT_EQ(first->X, 1);
    EXPECT_EQ(first->Y, 2);
    EXPECT_EQ(first->Surface, surface);
    ASSERT_NE(first->CachedImage, nullptr);
    setPriority(first, 7);
    SpriteData* second = newSprite(0, 0, 4, 4, pictures::kRed);
    EXPECT_EQ(second->Priority, 8);
    EXPECT_EQ(order().back(), second);
    setPriority(second, 2147483647);
    SpriteData* third = newSprite(0, 0, 4, 4, pictures::kRed);
    EXPECT_EQ(third->Priority, -2147483647 - 1);
    EXPECT_EQ(order().front(), third);
}

TEST_F(SpriteListTest, NewSpriteGivesNilWhenTheHostCannotCreateOne) {
    makeScene();
    host.failNext("PluginNewInstance");
    EXPECT_EQ(host.call<standin::HostObject>(control, "NewSprite", makePicture(4, 4, pictures::kRed), 0, 0), nullptr);
    EXPECT_EQ(surface->Sprites.count, 0u);
    EXPECT_EQ(surface->Pictures.count, 0u);
}

TEST_F(SpriteListTest, AttachToTheSameSurfaceChangesNothingAndToAnotherMovesEverything) {
    makeScene();
    SpriteData* below = newSprite(0, 0, 30, 30, pictures::kGreen);
    SpriteData* s = newSprite(10, 10, 20, 20, pictures::kRed);
    host.setInteger(s->HostObject, "Group", 3);
    const int refs = host.refCount(s->HostObject);
    host.call(control, "Attach", s->HostObject);
    EXPECT_EQ(order(), (std::vector{below, s}));
    EXPECT_EQ(host.refCount(s->HostObject), refs);

    frame();
    SurfaceData* first = surface;
    makeScene(100, 60);  // a second surface, now the fixture's
    SpriteData* other = newSprite(0, 0, 8, 8, pictures::kBlue);
    frame();
    host.call(control, "Attach", s->HostObject);
    EXPECT_EQ(s->Surface, surface);
    EXPECT_EQ(order(), (std::vector{other, s}));  // priority 1 goes after 0
    EXPECT_EQ(first->Sprites.count, 1u);
    EXPECT_EQ(first->Pictures.count, 1u);  // only `below`'s picture is left there
    EXPECT_EQ(surface->Pictures.count, 2u);
    EXPECT_EQ(host.refCount(s->HostObject), refs);
    // The first surface erased it and will redraw what it covered.
    EXPECT_EQ(pixelOf(first->ScreenBuffer, 25, 25), kGround);
    EXPECT_EQ(below->NeedsRedraw, 1);
    // It shows on the second surface at the next frame, though it did not move.
    frame();
    EXPECT_EQ(screenPixel(15, 15), pictures::kRed);
}

// A host may hand over a sprite it holds no reference on (only its surface
// does): moving it keeps it alive, with the new surface's reference alone.
TEST_F(SpriteListTest, AttachMovesASpriteOnlyItsSurfaceHolds) {
    makeScene();
    standin::HostObject object =
        host.call<standin::HostObject>(control, "NewSprite", makePicture(8, 8, pictures::kRed), 4, 4);
    ASSERT_NE(object, nullptr);
    host.unlock(object);
    ASSERT_EQ(host.refCount(object), 1);
    SpriteData* s = spriteData(object);
    makeScene(100, 60);
    host.call(control, "Attach", object);
    EXPECT_EQ(host.refCount(object), 1);
    EXPECT_EQ(s->Surface, surface);
    EXPECT_EQ(order(), (std::vector{s}));
    frame();
    EXPECT_EQ(screenPixel(6, 6), pictures::kRed);
}

TEST_F(SpriteListTest, SpritesShowingOnePictureShareOneCountedImage) {
    makeScene();
    standin::HostObject picture = makePicture(8, 8, pictures::kRed);
    const int pictureRefs = host.refCount(picture);
    SpriteData* a = newSprite(0, 0, picture);
    SpriteData* b = newSprite(10, 0, picture);
    SpriteData* c = newSprite(20, 0, picture);
    ASSERT_EQ(surface->Pictures.count, 1u);
    auto* entry = static_cast<PictureCacheEntry*>(surface->Pictures[0]);
    EXPECT_EQ(entry->useCount, 3);
    EXPECT_EQ(a->CachedImage, entry->image);
    EXPECT_EQ(b->CachedImage, entry->image);
    EXPECT_EQ(c->CachedImage, entry->image);
    host.call(a->HostObject, "Close");
    host.call(b->HostObject, "Close");
    ASSERT_EQ(surface->Pictures.count, 1u);
    EXPECT_EQ(entry->useCount, 1);
    host.call(c->HostObject, "Close");
    EXPECT_EQ(surface->Pictures.count, 0u);
    EXPECT_EQ(host.refCount(picture), pictureRefs);

    // Equal content, two picture objects: two entries.
    SpriteData* d = newSprite(0, 0, 8, 8, pictures::kRed);
    SpriteData* e = newSprite(0, 0, 8, 8, pictures::kRed);
    EXPECT_EQ(surface->Pictures.count, 2u);
    EXPECT_NE(d->CachedImage, e->CachedImage);
}

TEST_F(SpriteListTest, WithoutRasterServicesASpriteGetsNoImageAndTheCacheKeepsNoEntry) {
    host.setRuntime(false);  // the design environment: the open hook makes no raster services
    makeScene();
    standin::HostObject picture = makePicture(8, 8, pictures::kRed);
    const int refs = host.refCount(picture);
    SpriteData* s = newSprite(0, 0, picture);
    EXPECT_EQ(s->Surface, surface);
    EXPECT_EQ(s->CachedImage, nullptr);
    EXPECT_EQ(surface->Pictures.count, 0u);
    EXPECT_EQ(host.refCount(picture), refs + 1);  // the sprite's own reference only
    host.call(s->HostObject, "Close");
    EXPECT_EQ(host.refCount(picture), refs);
}

TEST_F(SpriteListTest, CloseBeforeTheBuffersExistErasesNothing) {
    makeScene();
    SpriteData* s = newSprite(0, 0, 8, 8, pictures::kRed);
    host.call(s->HostObject, "Close");
    EXPECT_EQ(surface->ScreenBuffer, nullptr);
    EXPECT_EQ(surface->GridCells, nullptr);
    EXPECT_EQ(surface->Sprites.count, 0u);
    EXPECT_EQ(s->Surface, nullptr);
}

TEST_F(SpriteListTest, AListThatCannotGrowAttachesNothingAndLeavesNothingBehind) {
    makeScene();
    standin::HostObject picture = makePicture(8, 8, pictures::kRed);
    std::vector<SpriteData*> kept;
    while (kept.empty() || surface->Sprites.count < surface->Sprites.capacity) kept.push_back(newSprite(0, 0, picture));
    standin::HostObject loose = makeSprite();
    host.setPicture(loose, "Image", makePicture(8, 8, pictures::kBlue));
    const int refs = host.refCount(loose);
    // The block is full and its growth would overflow the capacity.
    const uint32_t step = surface->Sprites.step;
    surface->Sprites.step = UINT32_MAX;
    host.call(control, "Attach", loose);
    EXPECT_EQ(host.call<standin::HostObject>(control, "NewSprite", picture, 0, 0), nullptr);
    surface->Sprites.step = step;
    EXPECT_EQ(spriteData(loose)->Surface, nullptr);
    EXPECT_EQ(spriteData(loose)->CachedImage, nullptr);
    EXPECT_EQ(host.refCount(loose), refs);
    EXPECT_EQ(order(), kept);
    ASSERT_EQ(surface->Pictures.count, 1u);
    EXPECT_EQ(static_cast<PictureCacheEntry*>(surface->Pictures[0])->useCount, static_cast<int32_t>(kept.size()));
    host.call(loose, "Close");  // drops its picture
}

}  // namespace
}  // namespace scene_test
