// The Collision event through the host: the group rule, the order of the pairs,
// transparent pixels of real pictures, and handlers that close sprites, change
// groups, attach sprites, run a frame of their own or close the surface. The
// fixture checks after every test that no reference is left behind.
#include <functional>
#include <utility>
#include <vector>

#include "plugin_test.h"

namespace {

using pictures::kRed;
using pictures::kWhite;
using standin::HostObject;
using Pairs = std::vector<std::pair<HostObject, HostObject>>;

class CollisionEventTest : public PluginTest {
protected:
    HostObject surface = nullptr;
    Pairs calls;
    std::function<void(HostObject s1, HostObject s2)> onCall;  // runs after the call is recorded

    void SetUp() override {
        PluginTest::SetUp();
        standin::Window* window = host.newWindow(200, 200);
        surface = host.newControl(window, "SpriteSurface", 0, 0, 200, 200);
        host.onCollision(surface, [this](HostObject control, HostObject s1, HostObject s2) {
            EXPECT_EQ(control, surface);
            calls.emplace_back(s1, s2);
            if (onCall) onCall(s1, s2);
        });
        host.openControl(surface);
    }
    void TearDown() override {
        onCall = nullptr;
        if (!host.controlClosed(surface)) host.closeControl(surface);
        PluginTest::TearDown();
    }
    // A sprite on the surface showing the picture, in a collision group.
    HostObject addSprite(HostObject picture, int32_t x, int32_t y, int32_t group) {
        HostObject sprite = own(host.call<HostObject>(surface, "NewSprite", picture, x, y));
        host.setInteger(sprite, "Group", group);
        return sprite;
    }
    HostObject addSolid(int32_t x, int32_t y, int32_t group) {
        return addSprite(makePicture(10, 10, kRed), x, y, group);
    }
    void frame() { host.call(surface, "Update"); }
};

struct GroupCase {
    const char* name;
    int32_t first, second;
    bool collide;
};

TEST_F(CollisionEventTest, EqualNonNegativeGroupsNeverCollide) {
    const GroupCase cases[] = {{"same team", 3, 3, false},
                               {"two teams", 3, 4, true},
                               {"both negative", -1, -1, true},
                               {"negative and team", -1, 3, true}};
    for (const GroupCase& c : cases) {
        HostObject a = addSolid(0, 0, c.first);
        HostObject b = addSolid(5, 5, c.second);
        calls.clear();
        frame();
        frame();
        EXPECT_EQ(calls.size(), c.collide ? 2u : 0u) << c.name;  // once per frame while they overlap
        host.call(a, "Close");
        host.call(b, "Close");
    }
}

TEST_F(CollisionEventTest, GroupZeroTakesNoPartUntilItChanges) {
    HostObject a = addSolid(0, 0, 1);
    HostObject b = addSolid(5, 5, 0);
    frame();
    EXPECT_TRUE(calls.empty());
    host.setInteger(b, "Group", 5);
    frame();
    EXPECT_EQ(calls, (Pairs{{b, a}}));
    const int held = host.refCount(b);
    host.setInteger(b, "Group", 0);
    EXPECT_EQ(host.refCount(b), held - 1);  // the tracker's reference is dropped
    calls.clear();
    frame();
    EXPECT_TRUE(calls.empty());
}

TEST_F(CollisionEventTest, PairsComeInNestedLoopOrderLaterMemberFirst) {
    HostObject p = addSolid(0, 0, 1);
    HostObject q = addSolid(3, 3, 2);
    HostObject r = addSolid(6, 6, 3);
    frame();
    EXPECT_EQ(calls, (Pairs{{r, q}, {r, p}, {q, p}}));
}

TEST_F(CollisionEventTest, WhitePixelsAreTransparentToCollisions) {
    // Two 10 x 10 pictures sharing one column: the left one opaque there in even
    // rows only, the right one in odd rows only, then in row 4 too.
    std::vector<pictures::Area> oddRows, evenRows;
    for (int32_t y = 0; y < 10; y += 2) oddRows.push_back({0, y, 1, 1});
    for (int32_t y = 1; y < 10; y += 2) evenRows.push_back({9, y, 1, 1});
    HostObject left = addSprite(own(pictures::withHoles(10, 10, kRed, evenRows)), 0, 0, 1);
    HostObject right = addSprite(own(pictures::withHoles(10, 10, kRed, oddRows)), 9, 0, 2);
    frame();
    EXPECT_TRUE(calls.empty());
    host.setInteger(right, "Y", 1);  // now odd meets even
    frame();
    EXPECT_EQ(calls, (Pairs{{right, left}}));
    calls.clear();
    host.setInteger(right, "X", 10);  // the boxes only touch
    frame();
    EXPECT_TRUE(calls.empty());
}

TEST_F(CollisionEventTest, FarApartSpritesNeverAliasIntoACollision) {
    HostObject a = addSolid(5, 0, 1);
    HostObject b = addSolid(5 + 65536, 0, 2);
    addSolid(40000, 70000, 3);  // the same place as the next one in 16-bit coordinates
    addSolid(40000 - 65536, 70000 - 65536, 4);
    frame();
    EXPECT_TRUE(calls.empty());
    host.setInteger(b, "X", 9);
    frame();
    EXPECT_EQ(calls, (Pairs{{b, a}}));
}

TEST_F(CollisionEventTest, ClosingS1EndsItsPairsAndTheCheckGoesOn) {
    HostObject p = addSolid(0, 0, 1);
    HostObject q = addSolid(3, 3, 2);
    HostObject r = addSolid(6, 6, 3);
    onCall = [&](HostObject s1, HostObject) {
        if (s1 == r) host.call(r, "Close");
    };
    frame();
    EXPECT_EQ(calls, (Pairs{{r, q}, {q, p}}));
    calls.clear();
    frame();
    EXPECT_EQ(calls, (Pairs{{q, p}}));
}

TEST_F(CollisionEventTest, AGroupSetToZeroInTheHandlerIsStillTestedByOthersThisFrame) {
    HostObject p = addSolid(0, 0, 1);
    HostObject q = addSolid(3, 3, 2);
    HostObject r = addSolid(6, 6, 3);
    onCall = [&](HostObject s1, HostObject) {
        if (s1 == r) host.setInteger(q, "Group", 0);
    };
    frame();
    EXPECT_EQ(calls, (Pairs{{r, q}, {r, p}}));
}

TEST_F(CollisionEventTest, SpritesMadeInTheHandlerAreTestedFromTheNextFrame) {
    HostObject p = addSolid(0, 0, 1);
    HostObject q = addSolid(3, 3, 2);
    HostObject late = nullptr;
    onCall = [&](HostObject, HostObject) {
        if (late == nullptr) late = addSolid(1, 1, 3);
    };
    frame();
    EXPECT_EQ(calls, (Pairs{{q, p}}));
    calls.clear();
    frame();
    EXPECT_EQ(calls, (Pairs{{late, q}, {late, p}, {q, p}}));
}

TEST_F(CollisionEventTest, AHandlerMovingSpritesIsSeenByTheRestOfTheCheck) {
    HostObject p = addSolid(100, 100, 1);
    HostObject q = addSolid(50, 50, 2);
    HostObject r = addSolid(0, 0, 3);
    HostObject s = addSolid(5, 5, 4);
    onCall = [&](HostObject s1, HostObject s2) {
        if (s1 != s || s2 != r) return;
        host.setInteger(q, "X", 6);
        host.setInteger(q, "Y", 6);
        host.setInteger(p, "X", 150);
    };
    frame();
    EXPECT_EQ(calls, (Pairs{{s, r}, {s, q}, {r, q}}));
}

TEST_F(CollisionEventTest, AnUpdateInsideTheHandlerRunsACheckOfItsOwn) {
    HostObject p = addSolid(0, 0, 1);
    HostObject q = addSolid(3, 3, 2);
    int depth = 0;
    onCall = [&](HostObject, HostObject) {
        if (depth > 0) return;
        ++depth;
        frame();
        --depth;
    };
    frame();
    EXPECT_EQ(calls, (Pairs{{q, p}, {q, p}}));
}

TEST_F(CollisionEventTest, ClosingTheSurfaceInTheHandlerEndsTheCheckAtOnce) {
    addSolid(0, 0, 1);
    addSolid(3, 3, 2);
    addSolid(6, 6, 3);
    onCall = [&](HostObject, HostObject) { host.closeControl(surface); };
    frame();
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_TRUE(host.controlClosed(surface));
}

// Closing the surface closes the handler's sprites, which only the check's
// references keep alive once the program has let them go. A picture given to
// one of them afterwards is the sprite's alone (a closed surface caches
// nothing) until the program closes it; then the check lets both sprites go
// with nothing of theirs left behind.
TEST_F(CollisionEventTest, APictureGivenAfterTheSurfaceClosedInTheHandlerIsHeldOnce) {
    HostObject solid = makePicture(10, 10, kRed);
    HostObject later = makePicture(10, 10, kRed);
    HostObject a = host.call<HostObject>(surface, "NewSprite", solid, 0, 0);
    HostObject b = host.call<HostObject>(surface, "NewSprite", solid, 3, 3);
    host.setInteger(a, "Group", 1);
    host.setInteger(b, "Group", 2);
    host.unlock(a);  // the program lets both go: the surface holds them
    host.unlock(b);
    onCall = [&](HostObject s1, HostObject s2) {
        host.closeControl(surface);
        ASSERT_TRUE(host.isAlive(s1) && host.isAlive(s2));
        EXPECT_EQ(host.getPicture(s1, "Image"), nullptr);
        host.setPicture(s1, "Image", later);
        EXPECT_EQ(host.refCount(later), 2);
        host.call(s1, "Close");
        EXPECT_EQ(host.refCount(later), 1);
    };
    frame();
    EXPECT_EQ(calls, (Pairs{{b, a}}));
    EXPECT_FALSE(host.isAlive(a));
    EXPECT_FALSE(host.isAlive(b));
    EXPECT_EQ(host.refCount(solid), 1);
}

TEST_F(CollisionEventTest, ASpriteWithoutPictureIsNeverTested) {
    addSolid(0, 0, 1);
    addSprite(nullptr, 0, 0, 2);
    frame();
    EXPECT_TRUE(calls.empty());
}

TEST_F(CollisionEventTest, WithoutAHandlerNothingIsCalledAndNoReferenceTaken) {
    HostObject p = addSolid(0, 0, 1);
    HostObject q = addSolid(3, 3, 2);
    host.onCollision(surface, nullptr);
    const int locksP = host.lockCount(p), locksQ = host.lockCount(q);
    frame();
    EXPECT_EQ(host.lockCount(p), locksP);
    EXPECT_EQ(host.lockCount(q), locksQ);
    EXPECT_TRUE(calls.empty());
}

}  // namespace
