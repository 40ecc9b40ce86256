// The constructor, open and close hooks on records held by the test, with a host
// that logs every lock and unlock: what each hook creates, in which order the
// close hook lets go of sprites, and that it leaves no reference behind.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/collision_tracker.h"
#include "engine/picture_cache.h"
#include "host/host_routines.h"
#include "host/records.h"
#include "raster/offscreen_image.h"
#include "sprite/sprite_class.h"
#include "surface/frame_loop.h"
#include "surface/keyboard.h"
#include "surface/surface_control.h"
#include "surface/surface_data.h"
#include "surface/surface_methods.h"

namespace {

struct FakeHost {
    bool runtime = true;
    bool collisionHandler = false;
    std::map<void*, int> refs;
    std::map<void*, std::string> names;
    std::vector<std::string> log;
};
FakeHost* gHost = nullptr;

std::string nameOf(void* object) {
    auto found = gHost->names.find(object);
    return found == gHost->names.end() ? "?" : found->second;
}
void lockObject(void* object) {
    gHost->log.push_back("lock " + nameOf(object));
    if (object != nullptr) ++gHost->refs[object];
}
void unlockObject(void* object) {
    gHost->log.push_back("unlock " + nameOf(object));
    if (object != nullptr) --gHost->refs[object];
}
int32_t inRuntime() {
    return gHost->runtime ? 1 : 0;
}
void collisionHandler(void*, void*, void*) {}
void* eventInstance(void*, uint32_t tag) {
    const bool collision = tag == gSurfaceEvents[static_cast<int>(SurfaceEvent::Collision)].eventTag;
    return collision && gHost->collisionHandler ? reinterpret_cast<void*>(&collisionHandler) : nullptr;
}
void* resolve(const char* name) {
    if (std::strcmp(name, "TARNLockObject") == 0) return reinterpret_cast<void*>(&lockObject);
    if (std::strcmp(name, "TARNUnlockObject") == 0) return reinterpret_cast<void*>(&unlockObject);
    if (std::strcmp(name, "TARNinRuntime") == 0) return reinterpret_cast<void*>(&inRuntime);
    if (std::strcmp(name, "GetEventInstance") == 0) return reinterpret_cast<void*>(&eventInstance);
    return nullptr;
}

constexpr uint32_t kOffset = 16;

// A host object with an instance record at kOffset.
template <typename Record>
struct Instance {
    alignas(16) unsigned char bytes[kOffset + sizeof(Record)] = {};
    void* object() { return bytes; }
    Record* record() { return reinterpret_cast<Record*>(bytes + kOffset); }
};

class SurfaceHooksTest : public ::testing::Test {
protected:
    FakeHost fake;
    Instance<SurfaceData> surface;
    Instance<SpriteData> sprites[3];
    int picture = 0;  // any address serves as a picture

    void SetUp() override {
        gHost = &fake;
        host::setResolver(&resolve);
        gSurfaceControl.dataOffset = kOffset;
        gSpriteClass.dataOffset = kOffset;
        gSurfaceEvents[static_cast<int>(SurfaceEvent::Collision)].eventTag = 7;
        fake.names[surface.object()] = "surface";
        fake.names[&picture] = "picture";
        for (int i = 0; i < 3; ++i) {
            fake.names[sprites[i].object()] = "s" + std::to_string(i + 1);
            spriteConstructor(sprites[i].object());
        }
        surfaceConstructorHook(surface.object());
    }
    void TearDown() override {
        host::setResolver(nullptr);
        gSurfaceControl.dataOffset = 0;
        gSpriteClass.dataOffset = 0;
        gSurfaceEvents[static_cast<int>(SurfaceEvent::Collision)].eventTag = 0;
        gHost = nullptr;
    }
    SurfaceData* data() { return surface.record(); }
};

TEST_F(SurfaceHooksTest, ConstructorSetsTheDefaultsAndLeavesTheRestZero) {
    SurfaceData expected{};
    expected.Sprites.step = 64;
    expected.Pictures.step = 16;
    expected.Depth = 8;
    expected.Control = surface.object();
    expected.TileOriginX = 64;
    expected.TileOriginY = 64;
    expected.ClickToStop = 1;
    EXPECT_EQ(std::memcmp(data(), &expected, sizeof(SurfaceData)), 0);
    EXPECT_TRUE(fake.log.empty());
}

TEST_F(SurfaceHooksTest, OpenHookCreatesOnlyWhatRunTimeAndTheCollisionHandlerCallFor) {
    struct Case {
        const char* name;
        bool runtime, handler, raster, tracker;
    } cases[] = {
        {"design environment", false, true, false, false},
        {"run time without a Collision handler", true, false, true, false},
        {"run time with a Collision handler", true, true, true, true},
    };
    for (const Case& c : cases) {
        surfaceConstructorHook(surface.object());
        fake.runtime = c.runtime;
        fake.collisionHandler = c.handler;
        surfaceOpenHook(surface.object());
        EXPECT_EQ(data()->Raster != nullptr, c.raster) << c.name;
        EXPECT_EQ(data()->Collisions != nullptr, c.tracker) << c.name;
        if (c.tracker) {
            EXPECT_EQ(data()->Collisions->owner, data()) << c.name;
        }
        // Opening again makes nothing twice.
        RasterServices* raster = data()->Raster;
        CollisionTracker* tracker = data()->Collisions;
        surfaceOpenHook(surface.object());
        EXPECT_EQ(data()->Raster, raster) << c.name;
        EXPECT_EQ(data()->Collisions, tracker) << c.name;
        surfaceCloseHook(surface.object());
    }
}

TEST_F(SurfaceHooksTest, ACollisionHandlerAddedAfterOpeningMakesNoTracker) {
    surfaceOpenHook(surface.object());
    fake.collisionHandler = true;
    sprites[0].record()->Group = 1;
    surfaceAttach(surface.object(), sprites[0].object());
    EXPECT_EQ(data()->Collisions, nullptr);
    surfaceCloseHook(surface.object());
}

TEST_F(SurfaceHooksTest, CloseHookClosesSpritesLastFirstAndDropsEveryReference) {
    fake.collisionHandler = true;
    surfaceOpenHook(surface.object());
    for (int i = 0; i < 3; ++i) {
        sprites[i].record()->Group = i + 1;
        surfaceAttach(surface.object(), sprites[i].object());
    }
    surfaceSetBackdrop(surface.object(), 0, &picture);
    // What a cache and rebuild may have left: an entry with its picture reference,
    // images and cells.
    auto* entry = static_cast<PictureCacheEntry*>(std::malloc(sizeof(PictureCacheEntry)));
    *entry = {&picture, new OffscreenImage(4, 4, 32), 1};
    host::TARNLockObject(&picture);
    ASSERT_TRUE(data()->Pictures.append(entry));
    data()->ScreenBuffer = new OffscreenImage(8, 8, 32);
    data()->BackdropImage = new OffscreenImage(8, 8, 32);
    data()->GridCells = static_cast<uint8_t*>(std::malloc(2));
    data()->GridRows = 1;
    data()->GridColumns = 2;
    data()->Running = 1;
    ASSERT_EQ(fake.refs[&picture], 2);

    fake.log.clear();
    surfaceCloseHook(surface.object());

    std::vector<std::string> firstSeen;
    for (const std::string& line : fake.log) {
        const std::string name = line.substr(line.find(' ') + 1);
        if (name[0] == 's' && name != "surface" && (firstSeen.empty() || firstSeen.back() != name))
            firstSeen.push_back(name);
    }
    EXPECT_EQ(firstSeen, (std::vector<std::string>{"s3", "s2", "s1"}));
    for (auto& [object, count] : fake.refs) EXPECT_EQ(count, 0) << nameOf(object);
    EXPECT_EQ(fake.log.back(), "unlock picture") << "the cache goes last";

    const SurfaceData& s = *data();
    EXPECT_EQ(s.Raster, nullptr);
    EXPECT_EQ(s.ScreenBuffer, nullptr);
    EXPECT_EQ(s.TileBuffer, nullptr);
    EXPECT_EQ(s.BackdropImage, nullptr);
    EXPECT_EQ(s.GridCells, nullptr);
    EXPECT_EQ(s.Collisions, nullptr);
    EXPECT_EQ(s.Backdrop, nullptr);
    for (const PointerArray* list : {&s.Sprites, &s.Pictures}) {
        EXPECT_EQ(list->items, nullptr);
        EXPECT_EQ(list->count, 0u);
        EXPECT_EQ(list->capacity, 0u);
    }
    EXPECT_EQ(s.Sprites.step, 64u);
    EXPECT_EQ(s.Pictures.step, 16u);
    EXPECT_EQ(s.Running, 1) << "the close hook leaves Running alone";
    EXPECT_EQ(s.GridRows, 1);
    EXPECT_EQ(s.GridColumns, 2);
    EXPECT_EQ(s.Closed, 1);
    for (auto& sprite : sprites) EXPECT_EQ(sprite.record()->Surface, nullptr);

    // Closing again finds nothing left to release.
    fake.log.clear();
    surfaceCloseHook(surface.object());
    EXPECT_TRUE(fake.log.empty());
}

TEST_F(SurfaceHooksTest, AClosedSurfaceTakesNoBackdropReferenceUntilOpenedAgain) {
    surfaceOpenHook(surface.object());
    surfaceCloseHook(surface.object());
    surfaceSetBackdrop(surface.object(), 0, &picture);
    EXPECT_EQ(data()->Backdrop, nullptr);
    EXPECT_EQ(fake.refs[&picture], 0);
    surfaceOpenHook(surface.object());
    EXPECT_EQ(data()->Closed, 0);
    surfaceSetBackdrop(surface.object(), 0, &picture);
    EXPECT_EQ(fake.refs[&picture], 1);
    surfaceCloseHook(surface.object());
    EXPECT_EQ(fake.refs[&picture], 0);
}

}  // namespace
