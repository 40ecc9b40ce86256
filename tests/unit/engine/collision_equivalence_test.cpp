// The tracker's check against the plain nested loops on many seeded scenes, with
// handlers that move, close, re-group and add sprites, change images, replace a
// picture by another at the same address and run checks of their own: the two
// must raise exactly the same calls in the same order and leave the same members
// and references. The scenes run several checks, some with handlers that do
// nothing and with nothing or little moving between them, so that the broad
// phase keeps its lists and remembers pixel tests from check to check; the
// tracker runs once with its fast paths and once with plain checks forced.
#include <deque>
#include <new>
#include <random>
#include <sstream>
#include <tuple>

#include "collision_fixture.h"
#include "engine/picture_cache.h"

namespace collision_test {
namespace {

// An image that can be destroyed and made anew at the same address.
struct ImageSlot {
    alignas(OffscreenImage) unsigned char bytes[sizeof(OffscreenImage)];
    OffscreenImage* image() { return std::launder(reinterpret_cast<OffscreenImage*>(bytes)); }
};

// Makes slot's image anew from a seed: size and pixels, or only the pixels.
void remakeSlot(ImageSlot& slot, uint32_t seed, bool sameSize) {
    std::mt19937 r(seed);
    const int32_t width = sameSize ? slot.image()->width : 4 + static_cast<int32_t>(r() % 60);
    const int32_t height = sameSize ? slot.image()->height : 4 + static_cast<int32_t>(r() % 40);
    const uint32_t density = r() % 101;
    reference::remakeMaskedImage(slot.image(), width, height, [&](int32_t, int32_t) { return r() % 100 < density; });
    noteImageHandOver();
}

// One copy of a scene with either tracker behind the same four operations.
struct World {
    std::deque<SpriteData> sprites;
    uint32_t active = 0;  // sprites[active..] are spares that handlers attach
    std::function<void(SpriteData*)> add, remove, groupChanged;
    std::function<void()> check;
    std::vector<std::tuple<int, int, int>> log;  // (depth, s1, s2) by sprite index
    int depth = 0;
    uint32_t seed = 0;
    bool quiet = false;           // handlers do nothing this check
    std::deque<ImageSlot> slots;  // images of this copy alone, made anew in place
    ~World() {
        for (ImageSlot& slot : slots) slot.image()->~OffscreenImage();
    }
};
World* gWorld = nullptr;

int indexOf(void* object) {
    return static_cast<SpriteData*>(object)->DrawnX;  // the test keeps the index there
}

SpriteData& pick(World& w, std::mt19937& r) {
    return w.sprites[r() % w.active];
}

// One of the shared images or of the copy's own, or none.
OffscreenImage* anyImage(World& w, std::mt19937& r, const std::vector<OffscreenImage*>& pool) {
    const uint32_t k = r() % (pool.size() + w.slots.size() + 1);
    if (k < pool.size()) return pool[k];
    if (k < pool.size() + w.slots.size()) return w.slots[k - pool.size()].image();
    return nullptr;
}

// What a handler does at one call, the same in both worlds for the same call number.
void act(World& w, const Call& call, const std::vector<OffscreenImage*>& pool) {
    if (w.quiet) return;
    std::mt19937 r(w.seed * 7919u + static_cast<uint32_t>(w.log.size()));
    SpriteData& s1 = *static_cast<SpriteData*>(call.s1);
    SpriteData& s2 = *static_cast<SpriteData*>(call.s2);
    const auto close = [&w](SpriteData& s) {
        s.CachedImage = nullptr;
        noteImageHandOver();
        w.remove(&s);
    };
    const int choice = static_cast<int>(r() % 100);
    if (choice < 40) return;
    if (choice < 52) {
        s1.X += static_cast<int32_t>(r() % 81) - 40;
        s1.Y += static_cast<int32_t>(r() % 81) - 40;
    } else if (choice < 64) {
        SpriteData& s = r() % 2 ? s2 : pick(w, r);
        s.X += static_cast<int32_t>(r() % 81) - 40;
        s.Y += static_cast<int32_t>(r() % 81) - 40;
    } else if (choice < 72) {
        close(s1);
    } else if (choice < 78) {
        close(r() % 2 ? s2 : pick(w, r));
    } else if (choice < 86) {
        SpriteData& s = pick(w, r);
        s.Group = static_cast<int32_t>(r() % 5) - 1;
        w.groupChanged(&s);
    } else if (choice < 91) {
        if (w.active < w.sprites.size()) {
            SpriteData& s = w.sprites[w.active++];
            s.CachedImage = pool[r() % pool.size()];
            noteImageHandOver();
            w.add(&s);
        }
    } else if (choice < 94) {
        pick(w, r).CachedImage = anyImage(w, r, pool);
        noteImageHandOver();
    } else if (choice < 97) {
        const uint32_t k = r() % w.slots.size();
        remakeSlot(w.slots[k], r(), r() % 2 == 0);
    } else if (w.depth == 0) {
        ++w.depth;
        w.check();
        --w.depth;
    }
}

std::vector<OffscreenImage*>* gPool = nullptr;

void recordAndAct(HostObject control, HostObject s1, HostObject s2) {
    World& w = *gWorld;
    Call call{control, s1, s2};
    w.log.emplace_back(w.depth, indexOf(s1), indexOf(s2));
    act(w, call, *gPool);
}

class CollisionEquivalenceTest : public CollisionFixture, public ::testing::WithParamInterface<bool> {
protected:
    // A pool of images around word boundaries, of every density, one without mask, one large.
    void makePool(std::mt19937& r) {
        const int32_t widths[] = {1, 7, 8, 9, 31, 32, 33, 63, 64, 65, 100, 130};
        const int densities[] = {0, 3, 30, 90, 100};
        for (int k = 0; k < 14; ++k) {
            const int32_t w = widths[r() % std::size(widths)];
            const int32_t h = 1 + static_cast<int32_t>(r() % 48);
            const int density = densities[r() % std::size(densities)];
            std::vector<uint8_t> bits(static_cast<size_t>(w * h));
            for (auto& b : bits) b = static_cast<int>(r() % 100) < density;
            pool.push_back(
                keep(reference::makeMaskedImage(w, h, [&](int32_t x, int32_t y) { return bits[y * w + x] != 0; })));
        }
        pool.push_back(keep(reference::makeUnmaskedImage(20, 12)));
        // Large enough to stay out of the grid and to query by scanning every entry.
        pool.push_back(
            keep(reference::makeMaskedImage(2600, 6, [](int32_t x, int32_t y) { return (x * 7 + y * 3) % 10 < 3; })));
    }

    // The same scene into both worlds: sprites, spares, members in a random order;
    // some sprites show images of their world's own, made alike in both.
    void buildScene(uint32_t seed, World& fast, World& plain) {
        std::mt19937 r(seed);
        const bool crowd = r() % 10 == 0;
        const uint32_t n = crowd ? 150 + r() % 150 : 2 + r() % 70;
        const int32_t fields[] = {64, 200, 1000, 70000};
        const int32_t field = fields[r() % std::size(fields)];
        std::vector<SpriteData> scene(n + 8);
        std::vector<int> slotOf(scene.size(), -1);
        for (uint32_t k = 0; k < scene.size(); ++k) {
            SpriteData& s = scene[k];
            s.X = static_cast<int32_t>(r() % static_cast<uint32_t>(field)) - field / 4;
            s.Y = static_cast<int32_t>(r() % static_cast<uint32_t>(field)) - field / 4;
            if (r() % 20 == 0) s.X += r() % 2 ? 65536 : -40000;  // far away, aliasing in 16 bits
            const int32_t groups[] = {-2, -1, 0, 1, 1, 2, 2, 3, 3, 3};
            s.Group = k < n ? groups[r() % std::size(groups)] : 1 + static_cast<int32_t>(r() % 3);
            s.CachedImage = r() % 10 == 0 ? nullptr : pool[r() % pool.size()];
            if (r() % 6 == 0) slotOf[k] = static_cast<int>(r() % 3);
            s.DrawnX = static_cast<int32_t>(k);
        }
        std::vector<uint32_t> order(n);
        for (uint32_t k = 0; k < n; ++k) order[k] = k;
        std::shuffle(order.begin(), order.end(), r);
        const uint32_t slotSeed = r();
        for (World* w : {&fast, &plain}) {
            w->seed = seed;
            w->active = n;
            for (uint32_t k = 0; k < 3; ++k) {
                ImageSlot& slot = w->slots.emplace_back();
                new (slot.bytes) OffscreenImage(int16_t{1}, int16_t{1}, int16_t{8});
                remakeSlot(slot, slotSeed + k, false);
            }
            for (uint32_t k = 0; k < scene.size(); ++k) {
                w->sprites.push_back(scene[k]);
                SpriteData& s = w->sprites.back();
                s.HostObject = &s;
                if (slotOf[k] >= 0) s.CachedImage = w->slots[slotOf[k]].image();
            }
            for (uint32_t k : order) w->add(&w->sprites[k]);
            if (r() % 3 == 0) w->add(&w->sprites[order[0]]);  // a repeated add changes nothing
        }
    }

    // Between checks, the same in both worlds: nothing, a few or a third of the
    // sprites move, or a picture of their own is made anew at its address.
    static void changeBetween(World& fast, World& plain, uint32_t seed) {
        std::mt19937 pickMode(seed);
        const uint32_t mode = pickMode() % 5;
        const uint32_t slot = pickMode() % 3, slotSeed = pickMode();
        for (World* w : {&fast, &plain}) {
            std::mt19937 r(seed);
            if (mode == 3) remakeSlot(w->slots[slot], slotSeed, slotSeed % 2 == 0);
            if (mode == 0 || mode == 3) continue;
            const uint32_t one = mode == 1 ? 40 : 3;
            for (uint32_t k = 0; k < w->active; ++k) {
                if (r() % one != 0) continue;
                w->sprites[k].X += static_cast<int32_t>(r() % 61) - 30;
                w->sprites[k].Y += static_cast<int32_t>(r() % 61) - 30;
            }
        }
    }

    static std::vector<int> memberIndices(const std::vector<SpriteData*>& list) {
        std::vector<int> out;
        for (SpriteData* s : list) out.push_back(s->DrawnX);
        return out;
    }

    std::vector<OffscreenImage*> pool;
};

std::string describe(const std::vector<std::tuple<int, int, int>>& log, size_t from) {
    std::ostringstream out;
    for (size_t k = from > 3 ? from - 3 : 0; k < log.size() && k < from + 6; ++k)
        out << " (" << std::get<1>(log[k]) << "," << std::get<2>(log[k]) << " depth " << std::get<0>(log[k]) << ")";
    return out.str();
}

TEST_P(CollisionEquivalenceTest, FastCheckRaisesExactlyThePlainLoopsCalls) {
    tracker->forcePlainChecks(GetParam());
    std::mt19937 poolRandom(2024);
    makePool(poolRandom);
    gPool = &pool;
    size_t totalCalls = 0;
    const uint32_t kScenes = 400;
    for (uint32_t seed = 1; seed <= kScenes; ++seed) {
        reference::PlainCollisionTracker plainTracker;
        World fast, plain;
        fast.add = [this](SpriteData* s) { tracker->addSprite(s); };
        fast.remove = [this](SpriteData* s) { tracker->removeSprite(s); };
        fast.groupChanged = [this](SpriteData* s) { tracker->groupChanged(s); };
        fast.check = [this] { tracker->checkCollisions(reinterpret_cast<void*>(&recordAndAct)); };
        plain.add = [&](SpriteData* s) { plainTracker.addSprite(s); };
        plain.remove = [&](SpriteData* s) { plainTracker.removeSprite(s); };
        plain.groupChanged = [&](SpriteData* s) { plainTracker.groupChanged(s); };
        plain.check = [&] { plainTracker.checkCollisions(reinterpret_cast<void*>(&recordAndAct), surface.Control); };
        buildScene(seed, fast, plain);

        for (int frame = 0; frame < 6; ++frame) {
            const bool quiet = (seed + static_cast<uint32_t>(frame)) % 3 != 0;
            for (World* w : {&fast, &plain}) {
                gWorld = w;
                w->log.clear();
                w->quiet = quiet;
                w->check();
            }
            gWorld = nullptr;
            size_t first = 0;
            while (first < fast.log.size() && first < plain.log.size() && fast.log[first] == plain.log[first]) ++first;
            ASSERT_TRUE(first == fast.log.size() && first == plain.log.size())
                << "seed " << seed << " frame " << frame << ": calls differ from call " << first
                << "\n  fast:" << describe(fast.log, first) << "\n  plain:" << describe(plain.log, first);
            std::vector<SpriteData*> fastMembers;
            for (uint32_t k = 0; k < tracker->members.count; ++k)
                fastMembers.push_back(static_cast<SpriteData*>(tracker->members[k]));
            ASSERT_EQ(memberIndices(fastMembers), memberIndices(plainTracker.members)) << "seed " << seed;
            for (size_t k = 0; k < fast.sprites.size(); ++k) {
                const int expected = std::count(fastMembers.begin(), fastMembers.end(), &fast.sprites[k]);
                ASSERT_EQ(held(&fast.sprites[k]), expected) << "seed " << seed << " sprite " << k;
                ASSERT_EQ(held(&plain.sprites[k]), held(&fast.sprites[k])) << "seed " << seed << " sprite " << k;
            }
            totalCalls += fast.log.size();
            changeBetween(fast, plain, seed * 31u + static_cast<uint32_t>(frame));
        }
        for (SpriteData& s : fast.sprites) tracker->removeSprite(&s);
        for (SpriteData& s : plain.sprites) plainTracker.removeSprite(&s);
    }
    gPool = nullptr;
    EXPECT_GT(totalCalls, kScenes * 6);  // the scenes do collide, often
}

INSTANTIATE_TEST_SUITE_P(Paths, CollisionEquivalenceTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("PlainForced") : std::string("Fast");
                         });

}  // namespace
}  // namespace collision_test
