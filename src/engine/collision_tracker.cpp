// CollisionTracker: membership by Group, and the per-frame check of every pair the
// group rule allows, in the order of the nested loops over the member list (outer
// from the last member down, inner from the one before it down). The broad phase
// only leaves out pairs whose boxes do not overlap, which cannot collide, and
// reads again every box a handler may have moved, so the handler sees exactly the
// pairs and order of testing every pair.
#include "engine/collision_tracker.h"

#include <cstring>
#include <new>

#include "engine/diagnostics.h"
#include "engine/sprites_collide.h"
#include "host/host_routines.h"

namespace {

// Two groups that may collide: unequal, or either one negative.
inline bool groupsMayCollide(int32_t a, int32_t b) {
    return !(a >= 0 && b >= 0 && a == b);
}

// Every entry below the turn's, highest first: the inner loop testing every pair.
struct EveryLowerEntry {
    uint32_t below = 0;
    void startTurn(uint32_t i) { below = i; }
    bool next(uint32_t* j) {
        if (below == 0) return false;
        *j = --below;
        return true;
    }
    bool knownToCollide() const { return false; }
    void remember(bool) {}
    void handlerCalled() {}
};

}  // namespace

CollisionTracker* CollisionTracker::create(SurfaceData* owner) {
    return new (std::nothrow) CollisionTracker(owner);
}

void CollisionTracker::release(CollisionTracker* tracker) {
    if (tracker == nullptr) return;
    if (tracker->depth_ > 0) {
        tracker->released_ = true;  // the running check ends and deletes it
        return;
    }
    delete tracker;
}

CollisionTracker::CollisionTracker(SurfaceData* owner)
    : owner(owner), members{16, nullptr, 0, 0}, scratch{16, nullptr, 0, 0} {}

// Frees both lists' blocks; members still listed keep their references.
CollisionTracker::~CollisionTracker() {
    members.release();
    scratch.release();
}

// Appends a sprite with a nonzero Group that is not yet a member, and locks it.
void CollisionTracker::addSprite(SpriteData* sprite) {
    if (sprite == nullptr || sprite->Group == 0 || released_) return;
    for (uint32_t k = 0; k < members.count; ++k)
        if (members.items[k] == sprite) return;
    if (!members.append(sprite)) return;  // no room: not a member, no reference
    host::TARNLockObject(sprite->HostObject);
}

// Takes the last entry of the sprite out of the list and drops its reference.
void CollisionTracker::removeSprite(SpriteData* sprite) {
    for (uint32_t k = members.count; k-- > 0;) {
        if (members.items[k] != sprite) continue;
        members.removeAt(k);
        host::TARNUnlockObject(sprite->HostObject);
        return;
    }
}

// Joins or leaves by the new Group; a member changing between nonzero groups stays put.
void CollisionTracker::groupChanged(SpriteData* sprite) {
    if (sprite == nullptr) return;
    if (sprite->Group != 0)
        addSprite(sprite);
    else
        removeSprite(sprite);
}

bool CollisionTracker::takeSnapshot(PointerArray& list) {
    const uint32_t n = members.count;
    if (list.capacity < n) {
        list.release();
        if (n > UINT32_MAX - 16 || !list.resize(n + 16)) return false;
    }
    std::memcpy(list.items, members.items, n * sizeof(void*));
    list.count = n;
    for (uint32_t k = 0; k < n; ++k) host::TARNLockObject(snapshotSprite(list.items, k)->HostObject);
    return true;
}

// Raises the handler for every colliding pair; the snapshot's references keep its
// sprites alive whatever the handler does. A handler may run a check of its own:
// that one works on a snapshot and broad phase of its own.
void CollisionTracker::checkCollisions(void* handler) {
    if (handler == nullptr || released_ || members.count < 2) return;
    PointerArray nestedList{16, nullptr, 0, 0};
    CollisionBroadPhase nestedBroad;
    PointerArray& list = depth_ == 0 ? scratch : nestedList;
    CollisionBroadPhase& broad = depth_ == 0 ? broad_ : nestedBroad;
    if (!takeSnapshot(list)) return;
    ++depth_;
    const uint32_t n = list.count;
    testPairs(list.items, n, broad, reinterpret_cast<Handler>(handler));
    for (uint32_t k = 0; k < n; ++k) host::TARNUnlockObject(snapshotSprite(list.items, k)->HostObject);
    list.count = 0;  // the list holds no reference any more
    nestedList.release();
    if (--depth_ > 0) return;
    if (diagnostics::active()) [[unlikely]]
        diagnostics::noteCollisions(owner, counts_.considered, counts_.compared, counts_.raised);
    counts_ = PairCounts{};
    if (released_) delete this;
}

void CollisionTracker::testPairs(void* const* entries, uint32_t n, CollisionBroadPhase& broad, Handler handler) {
    if (!plain_ && broad.begin(entries, n)) {
        testTurns(entries, n, broad, handler);
    } else {
        EveryLowerEntry every;
        testTurns(entries, n, every, handler);
    }
}

template <class Candidates>
void CollisionTracker::testTurns(void* const* entries, uint32_t n, Candidates& candidates, Handler handler) {
    for (uint32_t i = n; i-- > 0;) {
        SpriteData* a = snapshotSprite(entries, i);
        const int32_t groupA = a->Group;  // read once: used for all of A's pairs
        if (groupA == 0 || a->CachedImage == nullptr) continue;
        counts_.considered += i;
        candidates.startTurn(i);
        uint32_t j;
        while (candidates.next(&j)) {
            SpriteData* b = snapshotSprite(entries, j);
            if (b->CachedImage == nullptr || !groupsMayCollide(groupA, b->Group)) continue;
            if (!candidates.knownToCollide()) {
                ++counts_.compared;
                const bool collide = spritesCollide(a, b);
                candidates.remember(collide);
                if (!collide) continue;
            }
            ++counts_.raised;
            handler(owner->Control, a->HostObject, b->HostObject);
            if (released_) return;  // the surface closed: touch nothing more
            candidates.handlerCalled();
            if (a->CachedImage == nullptr) break;  // A was closed: its turn ends
        }
    }
}
