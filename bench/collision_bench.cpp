// CollisionTracker::checkCollisions over every member, discs of 32 (or 128)
// pixels, against the plain nested loops with a per-pixel mask read and against
// the word-parallel pair test over every pair without a broad phase. The handler
// does nothing. Also the bare re-reads that any exact check of a static scene
// must make after its handler calls, against the same plain loops.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench_common.h"
#include "engine/collision_tracker.h"
#include "engine/sprites_collide.h"
#include "host/host_routines.h"
#include "raster/offscreen_image.h"
#include "ratio_table.h"
#include "reference/plain_collision.h"

namespace bench {
namespace {

// A host of references only, which costs the check nothing.
void lockObject(HostObject) {}
void unlockObject(HostObject) {}
void* resolveLocks(const char* name) {
    if (std::string(name) == "TARNLockObject") return reinterpret_cast<void*>(&lockObject);
    if (std::string(name) == "TARNUnlockObject") return reinterpret_cast<void*>(&unlockObject);
    return nullptr;
}

// The Collision handler: counts its calls, nothing more.
long gCalls = 0;
void onCollision(HostObject, HostObject, HostObject) {
    ++gCalls;
}
// The handler as the host's GetEventInstance gives it.
void* handler() {
    return reinterpret_cast<void*>(&onCollision);
}

// A handler call of the plain loops, by entries: A's and B's.
struct Call {
    uint32_t a;
    uint32_t b;
};

// The handler of a recording run: notes each call's pair; each disc's HostObject
// is its own record.
std::vector<Call>* gCallLog = nullptr;
const SpriteData* gFirstDisc = nullptr;
void onCollisionLogged(HostObject, HostObject a, HostObject b) {
    gCallLog->push_back({static_cast<uint32_t>(static_cast<const SpriteData*>(a) - gFirstDisc),
                         static_cast<uint32_t>(static_cast<const SpriteData*>(b) - gFirstDisc)});
}

// Entries [low, high) of the snapshot.
struct Stretch {
    uint32_t low;
    uint32_t high;
};

// The entries the nested loops visit from each handler call to the next (or to
// the check's end), when every member takes part: a check that is told nothing
// of a handler's writes must read each of their positions again. The next call
// in the same turn: down to its B; in the next turn, above this call's B: the
// rest of this turn and the next one down to its B; otherwise every entry below A.
std::vector<Stretch> reReadStretches(const std::vector<Call>& calls) {
    std::vector<Stretch> stretches;
    for (size_t c = 0; c < calls.size(); ++c) {
        const Call call = calls[c];
        const Call next = c + 1 < calls.size() ? calls[c + 1] : Call{UINT32_MAX, 0};
        if (next.a == call.a) {
            stretches.push_back({next.b, call.b});
        } else if (next.a + 1 == call.a && next.b > call.b) {
            stretches.push_back({0, call.b});
            stretches.push_back({next.b, call.a});
        } else {
            stretches.push_back({0, call.a});
        }
    }
    return stretches;
}

// The entries of the stretches.
size_t reReadCount(const std::vector<Stretch>& stretches) {
    size_t count = 0;
    for (const Stretch& r : stretches) count += r.high - r.low;
    return count;
}

// X and Y of a sprite as one value.
uint64_t positionOf(const SpriteData* sprite) {
    uint64_t position;
    std::memcpy(&position, &sprite->X, sizeof position);
    return position;
}

struct CollisionCase {
    const char* name;
    uint32_t count;
    int32_t field;
    bool apart;              // re-placed until no two boxes overlap: the check raises nothing
    uint32_t movingOne = 0;  // one disc in this many steps one pixel back or forth before each check
    bool column = false;     // squeezed into a column 64 wide: the left edges sort poorly
    int32_t diameter = 32;
    bool oneGroup = false;  // every disc in group -1, which collides with itself
};

const CollisionCase kCases[] = {
    {"sparse/100", 100, 2000, false},
    {"sparse/1000", 1000, 2000, false},
    {"dense/100", 100, 256, false},
    {"dense/1000", 1000, 256, false},
    {"sparse_apart/1000", 1000, 2000, true},
    {"sparse_moving/1000", 1000, 2000, false, 1},
    {"dense_moving/1000", 1000, 256, false, 1},
    {"column_moving/1000", 1000, 2000, false, 1, true},
    {"sparse_10_moving/1000", 1000, 2000, false, 100},
    {"dense_10_moving/1000", 1000, 256, false, 100},
    {"large_one_group/89", 89, 640, false, 0, false, 128, true},
};

// Steps the moving discs diagonally by one pixel, odd and even ones in turn
// opposite ways, so that every check sees each of their boxes changed.
void stepDiscs(std::vector<SpriteData>& sprites, uint32_t frame, uint32_t movingOne) {
    for (size_t k = 0; k < sprites.size(); k += movingOne) {
        const int32_t d = ((k / movingOne + frame) & 1) != 0 ? 1 : -1;
        sprites[k].X += d;
        sprites[k].Y += d;
    }
}

// True when the boxes of two discs of this diameter overlap.
bool boxesOverlap(const SpriteData& a, const SpriteData& b, int32_t diameter) {
    return std::abs(a.X - b.X) < diameter && std::abs(a.Y - b.Y) < diameter;
}

// Moves every disc that overlaps an earlier one to a free place of the field.
void placeApart(std::vector<SpriteData>& sprites, int32_t field) {
    uint32_t seed = 99;
    for (size_t i = 0; i < sprites.size(); ++i) {
        for (bool clash = true; clash;) {
            clash = false;
            for (size_t j = 0; j < i && !clash; ++j) clash = boxesOverlap(sprites[i], sprites[j], 32);
            if (!clash) break;
            seed = seed * 1103515245u + 12345u;
            sprites[i].X = static_cast<int32_t>((seed >> 8) % static_cast<uint32_t>(field - 32));
            seed = seed * 1103515245u + 12345u;
            sprites[i].Y = static_cast<int32_t>((seed >> 8) % static_cast<uint32_t>(field - 32));
        }
    }
}

struct CollisionScene {
    reference::DiscScene discs;
    SurfaceData surface{};
    CollisionTracker* tracker = nullptr;
    reference::PlainCollisionTracker plain;
    uint32_t frame = 0;            // of the moving scenes, kept across runs so that the discs only oscillate
    std::vector<Stretch> reReads;  // of one check of the static scenes
};

// The benchmark name of one variant of a case.
std::string caseName(const CollisionCase& c, const char* variant) {
    return std::string("collision/") + c.name + "/" + variant;
}

// The case's scene, made on first use, with both trackers holding every disc.
CollisionScene& sceneFor(const CollisionCase& c) {
    static std::vector<std::unique_ptr<CollisionScene>> scenes(std::size(kCases));
    const size_t index = static_cast<size_t>(&c - kCases);
    if (scenes[index]) return *scenes[index];
    auto scene = std::make_unique<CollisionScene>();
    reference::buildDiscScene(scene->discs, c.count, c.field, c.diameter, 1234);
    if (c.apart) placeApart(scene->discs.sprites, c.field);
    if (c.oneGroup)
        for (SpriteData& s : scene->discs.sprites) s.Group = -1;
    if (c.column)
        for (SpriteData& s : scene->discs.sprites) s.X = s.X * 64 / c.field;
    scene->surface.Control = &scene->surface;
    scene->tracker = CollisionTracker::create(&scene->surface);
    for (SpriteData& s : scene->discs.sprites) {
        scene->tracker->addSprite(&s);
        scene->plain.addSprite(&s);
    }
    // What the scene is: how many pairs' boxes overlap, how many collide.
    const std::vector<SpriteData>& all = scene->discs.sprites;
    long boxes = 0, pairs = 0;
    for (size_t i = 0; i < all.size(); ++i)
        for (size_t j = 0; j < i; ++j) {
            ++pairs;
            if (boxesOverlap(all[i], all[j], c.diameter)) ++boxes;
        }
    gCalls = 0;
    scene->tracker->checkCollisions(handler());
    std::vector<Call> calls;
    gCallLog = &calls;
    gFirstDisc = all.data();
    scene->plain.checkCollisions(reinterpret_cast<void*>(&onCollisionLogged), &scene->surface);
    gCallLog = nullptr;
    scene->reReads = reReadStretches(calls);
    char note[256];
    std::snprintf(note, sizeof note,
                  "collision %s: %u discs of %d on %d x %d, %.2f %% of pairs' boxes overlap, %ld collisions raised, "
                  "%zu positions to read again after them",
                  c.name, c.count, c.diameter, c.field, c.field, 100.0 * boxes / pairs, gCalls,
                  reReadCount(scene->reReads));
    addNote(note);
    scenes[index] = std::move(scene);
    return *scenes[index];
}

// The library's check and its two references on one scene.
void registerCase(const CollisionCase& c) {
    add(caseName(c, "library"), [&c](benchmark::State& state) {
        host::setResolver(&resolveLocks);
        CollisionScene& s = sceneFor(c);
        for (auto _ : state) {
            if (c.movingOne != 0) stepDiscs(s.discs.sprites, s.frame++, c.movingOne);
            s.tracker->checkCollisions(handler());
        }
    });
    add(caseName(c, "plain"), [&c](benchmark::State& state) {
        host::setResolver(&resolveLocks);
        CollisionScene& s = sceneFor(c);
        for (auto _ : state) {
            if (c.movingOne != 0) stepDiscs(s.discs.sprites, s.frame++, c.movingOne);
            s.plain.checkCollisions(handler(), &s.surface);
        }
    });
    add(caseName(c, "words_every_pair"), [&c](benchmark::State& state) {
        host::setResolver(&resolveLocks);
        CollisionScene& s = sceneFor(c);
        for (auto _ : state) {
            if (c.movingOne != 0) stepDiscs(s.discs.sprites, s.frame++, c.movingOne);
            s.plain.checkCollisions(handler(), &s.surface, spritesCollide);
        }
    });
    if (c.movingOne != 0 || c.apart) return;
    // The positions of each stretch compared with a kept copy, their differences
    // OR-ed together without a branch: what re-reading alone costs, whatever else
    // a check does.
    add(caseName(c, "re_reads_alone"), [&c](benchmark::State& state) {
        host::setResolver(&resolveLocks);
        CollisionScene& s = sceneFor(c);
        const std::vector<SpriteData*>& entries = s.plain.members;
        std::vector<uint64_t> kept(entries.size());
        for (size_t k = 0; k < entries.size(); ++k) kept[k] = positionOf(entries[k]);
        for (auto _ : state) {
            uint64_t differ = 0;
            for (const Stretch& r : s.reReads)
                for (uint32_t k = r.high; k-- > r.low;) differ |= positionOf(entries[k]) ^ kept[k];
            benchmark::DoNotOptimize(differ);
        }
    });
}

}  // namespace

void registerCollisionBenchmarks() {
    addSection("collision check over every member, discs, handler does nothing");
    for (const CollisionCase& c : kCases) {
        registerCase(c);
        const bool large = c.count == 1000;
        const bool sparse = c.field == 2000;
        const std::string what = std::string("checkCollisions ") + c.name;
        std::optional<double> limit = large ? (sparse ? 1.0 / 25 : 1.0 / 5) : 1.0;
        if (c.apart || c.movingOne != 0) limit.reset();  // for information: no handler runs, or boxes move
        addRatio(what + " / plain loops", caseName(c, "library"), caseName(c, "plain"), limit);
        addRatio(what + " / word test, every pair", caseName(c, "library"), caseName(c, "words_every_pair"),
                 large ? std::nullopt : std::optional<double>(1.0));
        if (c.movingOne == 0 && !c.apart)
            addRatio(what + ", re-reads alone / plain loops", caseName(c, "re_reads_alone"), caseName(c, "plain"),
                     std::nullopt);
    }
}

}  // namespace bench
