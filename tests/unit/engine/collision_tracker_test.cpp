// CollisionTracker: membership and references, the group rule, the order of the
// pairs, and what a handler may do during a check.
#include "collision_fixture.h"
#include "engine/picture_cache.h"

namespace collision_test {
namespace {

using Pairs = std::vector<std::pair<SpriteData*, SpriteData*>>;

// Drives a CollisionTracker through joins, group changes, removals and checks. A check works on a
// snapshot of the member list taken at its start, which holds references of its own, while images
// and positions are read anew as the pairs are tested. Several tests use the handler's action to
// change the scene in the middle of a check, then compare the recorded pairs and the reference
// counts.
class CollisionTrackerTest : public CollisionFixture {};

TEST_F(CollisionTrackerTest, MembershipFollowsGroupWithOneReferenceEach) {
    OffscreenImage* image = solid(4, 4);
    SpriteData* zero = sprite(0, 0, 0, image);
    tracker->addSprite(zero);
    EXPECT_EQ(tracker->members.count, 0u);

    zero->Group = 5;
    tracker->groupChanged(zero);
    ASSERT_EQ(tracker->members.count, 1u);
    EXPECT_EQ(held(zero), 1);

    tracker->addSprite(zero);  // a second add changes nothing
    EXPECT_EQ(tracker->members.count, 1u);
    EXPECT_EQ(held(zero), 1);

    zero->Group = 0;
    tracker->groupChanged(zero);
    EXPECT_EQ(tracker->members.count, 0u);
    EXPECT_EQ(held(zero), 0);

    tracker->removeSprite(zero);  // not a member: nothing happens
    EXPECT_EQ(state.unlockCalls, 1);
}

TEST_F(CollisionTrackerTest, AMemberChangingBetweenNonzeroGroupsKeepsItsPlace) {
    OffscreenImage* image = solid(4, 4);
    SpriteData* p = sprite(0, 0, 1, image);
    SpriteData* q = sprite(0, 0, 2, image);
    tracker->addSprite(p);
    tracker->addSprite(q);
    // Removing and re-adding p would put it behind q and so change the order in which pairs are
    // reported. A negative group counts as membership like a positive one.
    p->Group = -7;
    tracker->groupChanged(p);
    ASSERT_EQ(tracker->members.count, 2u);
    EXPECT_EQ(tracker->members[0], p);
    EXPECT_EQ(tracker->members[1], q);
    EXPECT_EQ(held(p), 1);
}

TEST_F(CollisionTrackerTest, RemovalShrinksTheListByItsStepRule) {
    OffscreenImage* image = solid(1, 1);
    std::vector<SpriteData*> all;
    for (int k = 0; k < 48; ++k) {
        all.push_back(sprite(0, 0, 1, image));
        tracker->addSprite(all.back());
    }
    EXPECT_EQ(tracker->members.capacity, 48u);
    // 16 members remain in 48 slots, so exactly two steps of 16 stand empty and the block stays.
    // The next removal makes it 33 empty slots, and the capacity drops to 16.
    for (int k = 0; k < 32; ++k) tracker->removeSprite(all[k]);
    EXPECT_EQ(tracker->members.capacity, 48u);
    tracker->removeSprite(all[32]);  // 15 left: more than two steps stand empty
    EXPECT_EQ(tracker->members.capacity, 16u);
    EXPECT_EQ(tracker->members[0], all[33]);
}

struct GroupCase {
    int32_t first, second;
    bool collide;
};

TEST_F(CollisionTrackerTest, GroupRule) {
    // Equal groups do not collide, except for -1, whose members also hit each other.
    const GroupCase cases[] = {{3, 3, false}, {3, 4, true}, {-1, -1, true}, {-1, 3, true}, {3, -1, true}};
    OffscreenImage* image = solid(10, 10);
    for (const GroupCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "groups " << c.first << " and " << c.second);
        SpriteData* a = sprite(0, 0, c.first, image);
        SpriteData* b = sprite(5, 5, c.second, image);
        tracker->addSprite(a);
        tracker->addSprite(b);
        // Calls from the case before are dropped, and both sprites leave the tracker at the end,
        // so each case sees just its own pair.
        state.calls.clear();
        tracker->checkCollisions(handler());
        tracker->checkCollisions(handler());  // once per check while they overlap
        EXPECT_EQ(state.calls.size(), c.collide ? 2u : 0u);
        tracker->removeSprite(a);
        tracker->removeSprite(b);
    }
}

TEST_F(CollisionTrackerTest, PairsComeLaterMemberFirstInNestedLoopOrder) {
    OffscreenImage* image = solid(10, 10);
    SpriteData* p = sprite(0, 0, 1, image);
    SpriteData* q = sprite(2, 2, 2, image);
    SpriteData* r = sprite(4, 4, 3, image);
    for (SpriteData* s : {p, q, r}) tracker->addSprite(s);
    tracker->checkCollisions(handler());
    // The walk starts at the last member: r against q and p, then q against p. s1 is the sprite
    // that was added later.
    EXPECT_EQ(pairs(), (Pairs{{r, q}, {r, p}, {q, p}}));
    for (const Call& c : state.calls) EXPECT_EQ(c.control, surface.Control);
}

TEST_F(CollisionTrackerTest, EveryCheckDropsEverySnapshotReference) {
    OffscreenImage* image = solid(10, 10);
    SpriteData* p = sprite(0, 0, 1, image);
    SpriteData* q = sprite(3, 0, 2, image);
    tracker->addSprite(p);
    tracker->addSprite(q);
    int heldDuringCall = 0;
    state.action = [&](const Call&) { heldDuringCall = held(p); };
    tracker->checkCollisions(handler());
    EXPECT_EQ(heldDuringCall, 2);  // the member's reference and the snapshot's
    EXPECT_EQ(held(p), 1);
    EXPECT_EQ(held(q), 1);
    EXPECT_EQ(tracker->scratch.count, 0u);
}

TEST_F(CollisionTrackerTest, NothingHappensWithOneMemberOrNoHandler) {
    OffscreenImage* image = solid(10, 10);
    SpriteData* p = sprite(0, 0, 1, image);
    SpriteData* q = sprite(0, 0, 2, image);
    tracker->addSprite(p);
    tracker->checkCollisions(handler());
    tracker->addSprite(q);
    tracker->checkCollisions(nullptr);
    EXPECT_TRUE(state.calls.empty());
    EXPECT_EQ(state.lockCalls, 2);  // the two memberships only
    // A third lock would mean that a snapshot was taken; the capacity of 0 shows that no room was
    // even allocated for one.
    EXPECT_EQ(tracker->scratch.capacity, 0u);
}

TEST_F(CollisionTrackerTest, SpritesWithoutImageAreNeverTested) {
    OffscreenImage* image = solid(10, 10);
    SpriteData* p = sprite(0, 0, 1, image);
    SpriteData* q = sprite(0, 0, 2, nullptr);
    SpriteData* r = sprite(0, 0, 3, nullptr);
    for (SpriteData* s : {p, q, r}) tracker->addSprite(s);
    tracker->checkCollisions(handler());
    EXPECT_TRUE(state.calls.empty());
}

TEST_F(CollisionTrackerTest, ClosingS1EndsItsPairsButNotTheCheck) {
    OffscreenImage* image = solid(10, 10);
    SpriteData* p = sprite(0, 0, 1, image);
    SpriteData* q = sprite(2, 2, 2, image);
    SpriteData* r = sprite(4, 4, 3, image);
    for (SpriteData* s : {p, q, r}) tracker->addSprite(s);
    state.action = [&](const Call& c) {
        auto* s1 = static_cast<SpriteData*>(c.s1);
        if (s1 != r) return;
        s1->CachedImage = nullptr;  // as Close does: no image, out of the tracker
        tracker->removeSprite(s1);
    };
    tracker->checkCollisions(handler());
    // r loses its image during the first call, so (r, p) is skipped, while the check goes on to
    // q's turn. r ends at 0 because removeSprite drops the member's reference and the check drops
    // the snapshot's.
    EXPECT_EQ(pairs(), (Pairs{{r, q}, {q, p}}));
    EXPECT_EQ(held(r), 0);
    EXPECT_EQ(held(p), 1);
    EXPECT_EQ(held(q), 1);
}

TEST_F(CollisionTrackerTest, GroupSetToZeroDuringACheckStillTestsItAsTheInnerSprite) {
    OffscreenImage* image = solid(10, 10);
    SpriteData* p = sprite(0, 0, 1, image);
    SpriteData* q = sprite(2, 2, 2, image);
    SpriteData* r = sprite(4, 4, 3, image);
    SpriteData* s = sprite(6, 6, 4, image);
    for (SpriteData* m : {p, q, r, s}) tracker->addSprite(m);
    state.action = [&](const Call& c) {
        if (c.s1 == s && c.s2 == r) {
            q->Group = 0;
            tracker->groupChanged(q);
            s->Group = 1;  // A's group as read at the start of its turn still holds: p is hit
            tracker->groupChanged(s);
        }
    };
    tracker->checkCollisions(handler());
    // s keeps the group 4 it had when its turn began, so (s, p) is reported although s and p are
    // both in group 1 by then. q is still in the snapshot and serves as inner sprite for s and r,
    // but its own turn is skipped with group 0, which leaves out (q, p).
    EXPECT_EQ(pairs(), (Pairs{{s, r}, {s, q}, {s, p}, {r, q}, {r, p}}));
    EXPECT_EQ(held(q), 0);
    EXPECT_EQ(tracker->members.count, 3u);
}

TEST_F(CollisionTrackerTest, SpritesAddedDuringACheckAreTestedFromTheNextOne) {
    OffscreenImage* image = solid(10, 10);
    SpriteData* p = sprite(0, 0, 1, image);
    SpriteData* q = sprite(2, 2, 2, image);
    SpriteData* late = sprite(1, 1, 3, image);
    tracker->addSprite(p);
    tracker->addSprite(q);
    state.action = [&](const Call&) { tracker->addSprite(late); };
    tracker->checkCollisions(handler());
    // late overlaps both others, yet it joined after the snapshot. In the next check it is the
    // last member, so its pairs come first.
    EXPECT_EQ(pairs(), (Pairs{{q, p}}));
    state.calls.clear();
    state.action = nullptr;
    tracker->checkCollisions(handler());
    EXPECT_EQ(pairs(), (Pairs{{late, q}, {late, p}, {q, p}}));
}

TEST_F(CollisionTrackerTest, MovesDuringACheckAreSeenByTheRestOfIt) {
    OffscreenImage* image = solid(10, 10);
    SpriteData* p = sprite(200, 200, 1, image);
    SpriteData* q = sprite(100, 100, 2, image);
    SpriteData* r = sprite(0, 0, 3, image);
    SpriteData* s = sprite(5, 5, 4, image);
    for (SpriteData* m : {p, q, r, s}) tracker->addSprite(m);
    state.action = [&](const Call& c) {
        if (c.s1 != s || c.s2 != r) return;
        q->X = 6;  // q moves under s and r, p moves away from everything
        q->Y = 6;
        p->X = 5000;
    };
    tracker->checkCollisions(handler());
    // q moves from (100, 100) onto s and r, so (s, q) and (r, q) appear; boxes taken at the start
    // of the check would have given (s, r) alone.
    EXPECT_EQ(pairs(), (Pairs{{s, r}, {s, q}, {r, q}}));
}

TEST_F(CollisionTrackerTest, ClosingTheSurfaceInTheHandlerEndsTheCheckAndDropsEveryReference) {
    OffscreenImage* image = solid(10, 10);
    std::vector<SpriteData*> all;
    for (int k = 0; k < 5; ++k) {
        all.push_back(sprite(k, k, k + 1, image));
        tracker->addSprite(all.back());
    }
    state.action = [&](const Call&) {
        // As the close hook does: every sprite closed, last first, then the tracker goes.
        for (auto it = all.rbegin(); it != all.rend(); ++it) {
            (*it)->CachedImage = nullptr;
            noteImageHandOver();
            tracker->removeSprite(*it);
        }
        CollisionTracker::release(tracker);
        // TearDown would otherwise release the same tracker a second time.
        tracker = nullptr;
    };
    CollisionTracker* running = tracker;
    running->checkCollisions(handler());  // must not touch the released tracker afterwards
    EXPECT_EQ(state.calls.size(), 1u);
    // The snapshot held references too, so the check has to drop those even though the tracker is
    // gone.
    for (SpriteData* s : all) EXPECT_EQ(held(s), 0);
}

TEST_F(CollisionTrackerTest, AHandlerMayRunACheckOfItsOwn) {
    OffscreenImage* image = solid(10, 10);
    SpriteData* p = sprite(0, 0, 1, image);
    SpriteData* q = sprite(2, 2, 2, image);
    SpriteData* r = sprite(4, 4, 3, image);
    for (SpriteData* s : {p, q, r}) tracker->addSprite(s);
    int depth = 0;
    state.action = [&](const Call& c) {
        // The inner check calls this action too, so it acts once, on the outer check's first pair.
        if (depth > 0 || c.s1 != r || c.s2 != q) return;
        ++depth;
        r->CachedImage = nullptr;  // the inner check no longer sees r
        tracker->checkCollisions(handler());
        --depth;
    };
    tracker->checkCollisions(handler());
    // The outer check reports (r, q); inside that call the inner check finds (q, p), since r has
    // no image. Back in the outer one, (r, p) is skipped and (q, p) comes again, which requires
    // that the inner check left the outer snapshot intact.
    EXPECT_EQ(pairs(), (Pairs{{r, q}, {q, p}, {q, p}}));
    for (SpriteData* s : {p, q, r}) EXPECT_EQ(held(s), 1);
}

TEST_F(CollisionTrackerTest, TheScratchBlockIsKeptBetweenChecks) {
    OffscreenImage* image = solid(10, 10);
    std::vector<SpriteData*> all;
    for (int k = 0; k < 20; ++k) {
        // Sprites 10 wide at a spacing of 20 do not overlap, so the handler is not called and the
        // test sees only the block's reuse.
        all.push_back(sprite(k * 20, 0, 1 + k % 2, image));
        tracker->addSprite(all.back());
    }
    tracker->checkCollisions(handler());
    void** block = tracker->scratch.items;
    EXPECT_EQ(tracker->scratch.capacity, 36u);
    tracker->removeSprite(all[0]);
    tracker->checkCollisions(handler());
    EXPECT_EQ(tracker->scratch.items, block);
}

TEST_F(CollisionTrackerTest, ManyMembersBeyondSixteenBitCountersAreAllTested) {
    OffscreenImage* image = solid(1, 1);
    const int kCount = 33000;
    // 33000 exceeds 32767, the largest signed 16-bit count. These members do not overlap and share
    // a group, so they report nothing among themselves. Index 32768 lies at x 65536, which cut to
    // 16 bits would be 0 and give last a second hit.
    for (int k = 0; k < kCount; ++k) tracker->addSprite(sprite(k * 2, 0, 1, image));
    SpriteData* first = &sprites.front();
    SpriteData* last = sprite(0, 0, 2, image);  // on top of the first member only
    tracker->addSprite(last);
    tracker->checkCollisions(handler());
    // last has the first turn and first is the end of its inner walk, so this hit needs the walk
    // to cross the whole list.
    EXPECT_EQ(pairs(), (Pairs{{last, first}}));
    EXPECT_EQ(held(first), 1);
}

}  // namespace
}  // namespace collision_test
