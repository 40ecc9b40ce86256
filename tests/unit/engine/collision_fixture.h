// A minimal host for collision unit tests: reference counts per object through
// the two lock routines, a Collision handler that records its calls and may run
// a test's action, and sprites built directly on the test's own images.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "engine/collision_tracker.h"
#include "host/host_routines.h"
#include "raster/offscreen_image.h"
#include "reference/plain_collision.h"

namespace collision_test {

struct Call {
    void* control;
    void* s1;
    void* s2;
};

struct HostState {
    std::map<void*, int> held;  // references taken minus references dropped
    int lockCalls = 0;
    int unlockCalls = 0;
    std::vector<Call> calls;
    std::function<void(const Call&)> action;  // run inside the handler
};
inline HostState* gState = nullptr;

inline void lockObject(void* object) {
    ++gState->lockCalls;
    ++gState->held[object];
}
inline void unlockObject(void* object) {
    ++gState->unlockCalls;
    --gState->held[object];
}
inline void* resolve(const char* name) {
    if (std::strcmp(name, "TARNLockObject") == 0) return reinterpret_cast<void*>(&lockObject);
    if (std::strcmp(name, "TARNUnlockObject") == 0) return reinterpret_cast<void*>(&unlockObject);
    return nullptr;
}
// The Collision handler as the host program's routine.
inline void onCollision(HostObject control, HostObject s1, HostObject s2) {
    gState->calls.push_back({control, s1, s2});
    if (gState->action) gState->action(gState->calls.back());
}
inline void* handler() {
    return reinterpret_cast<void*>(&onCollision);
}

class CollisionFixture : public ::testing::Test {
protected:
    void SetUp() override {
        gState = &state;
        host::setResolver(&resolve);
        surface.Control = &surface;
        tracker = CollisionTracker::create(&surface);
        ASSERT_NE(tracker, nullptr);
    }
    void TearDown() override {
        CollisionTracker::release(tracker);
        host::setResolver(nullptr);
        gState = nullptr;
    }

    // A sprite at (x, y) showing the image; its HostObject is its own record.
    SpriteData* sprite(int32_t x, int32_t y, int32_t group, OffscreenImage* image) {
        SpriteData& s = sprites.emplace_back();
        s.X = x;
        s.Y = y;
        s.Group = group;
        s.CachedImage = image;
        s.HostObject = &s;
        return &s;
    }
    // A fully opaque masked image kept for the test's life.
    OffscreenImage* solid(int32_t width, int32_t height) {
        return keep(reference::makeMaskedImage(width, height, [](int32_t, int32_t) { return true; }));
    }
    OffscreenImage* keep(std::unique_ptr<OffscreenImage> image) {
        images.push_back(std::move(image));
        return images.back().get();
    }
    int held(SpriteData* s) { return state.held[s->HostObject]; }
    // The recorded pairs as (s1, s2) records.
    std::vector<std::pair<SpriteData*, SpriteData*>> pairs() const {
        std::vector<std::pair<SpriteData*, SpriteData*>> out;
        for (const Call& c : state.calls)
            out.emplace_back(static_cast<SpriteData*>(c.s1), static_cast<SpriteData*>(c.s2));
        return out;
    }

    HostState state;
    SurfaceData surface{};
    CollisionTracker* tracker = nullptr;
    std::deque<SpriteData> sprites;  // records never move
    std::vector<std::unique_ptr<OffscreenImage>> images;
};

}  // namespace collision_test
