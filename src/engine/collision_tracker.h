// CollisionTracker: a surface's sprites with a nonzero Group, tested pair by pair
// once per frame; the Collision handler is raised for each pair whose pictures
// share an opaque pixel. Each member holds one host reference taken by the tracker.
#pragma once

#include "engine/collision_broad_phase.h"
#include "engine/pointer_array.h"
#include "sprite/sprite_data.h"
#include "surface/surface_data.h"

class CollisionTracker {
public:
    // A tracker in its initial state, or null when it cannot be allocated.
    static CollisionTracker* create(SurfaceData* owner);
    // Destroys the tracker; when called from inside its own check (a handler that
    // closes the surface), the check ends at once, drops its snapshot references
    // and deletes the tracker as it unwinds.
    static void release(CollisionTracker* tracker);

    virtual ~CollisionTracker();
    virtual void addSprite(SpriteData* sprite);
    virtual void removeSprite(SpriteData* sprite);
    virtual void groupChanged(SpriteData* sprite);
    virtual void checkCollisions(void* handler);

    // Checks test every pair the plain way: no broad phase, nothing remembered
    // (the fast paths' twin, for tests and self-checks).
    void forcePlainChecks(bool plain) { plain_ = plain; }

    SurfaceData* owner;
    PointerArray members;  // in the order added; step 16
    PointerArray scratch;  // the snapshot of each check; step 16; kept between checks

protected:
    explicit CollisionTracker(SurfaceData* owner);

private:
    using Handler = void (*)(HostObject control, HostObject s1, HostObject s2);
    // The nested loops over a locked snapshot, through the broad phase or, when it
    // has no storage or plain checks are forced, over every pair; returns at once
    // when a handler released the tracker.
    void testPairs(void* const* entries, uint32_t n, CollisionBroadPhase& broad, Handler handler);
    // The nested loops with the inner sprites of each turn given by `candidates`
    // (startTurn, next, knownToCollide, remember and handlerCalled as the broad phase
    // has them).
    template <class Candidates>
    void testTurns(void* const* entries, uint32_t n, Candidates& candidates, Handler handler);
    // Copies the members into the list, taking one reference on each; false when
    // the list cannot hold them (nothing is then locked).
    bool takeSnapshot(PointerArray& list);

    // Pairs considered, pairs whose masks were compared and events raised, for the
    // statistics; handed on and cleared when the outermost check ends.
    struct PairCounts {
        uint64_t considered = 0, compared = 0, raised = 0;
    };
    PairCounts counts_;
    CollisionBroadPhase broad_;  // the outermost check's, kept between checks
    uint32_t depth_ = 0;         // checks running (a handler may run another one)
    bool released_ = false;      // release() came during a check; deleted when it unwinds
    bool plain_ = false;         // forcePlainChecks
};
