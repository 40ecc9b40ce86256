// The Sprite object on its own (not attached): constructor defaults, screen
// position, the order of references in setImage, and Close.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "host/host_routines.h"
#include "host/records.h"
#include "sprite/sprite_class.h"
#include "surface/surface_data.h"

namespace {

// A minimal host: reference counts and a log of lock and unlock calls.
struct FakeHost {
    // An object with no entry starts at 0, so the sprite itself goes 0, 1, 0 during a Close, while
    // the pictures start at 1 from SetUp.
    std::map<void*, int> refs;
    std::vector<std::string> log;
    // Set when a count lands on exactly 0 and not cleared again within a test, so one check covers
    // everything since SetUp.
    bool wentToZero = false;
};
// The routines are plain functions with no context argument, so they reach the running test's host
// through this pointer. It is valid only from SetUp to TearDown.
FakeHost* gHost = nullptr;

// Pictures are named by their low digit (1, 2); any other object is "self".
std::string nameOf(void* object) {
    if (object == nullptr) return "nil";
    uintptr_t n = reinterpret_cast<uintptr_t>(object);
    // 0x10001 shifted right by 16 is 1 and its low digit is 1, so picA is logged as "1" and picB
    // as "2".
    return (n >> 16) == 1 ? std::to_string(n & 0xF) : "self";
}
void lockObject(void* object) {
    // Logged before the null check, so a lock of nil would show up as "lock nil" in the exact log
    // comparisons even though it counts nothing.
    gHost->log.push_back("lock " + nameOf(object));
    if (object != nullptr) ++gHost->refs[object];
}
void unlockObject(void* object) {
    gHost->log.push_back("unlock " + nameOf(object));
    if (--gHost->refs[object] == 0) gHost->wentToZero = true;
}
void* resolve(const char* name) {
    if (std::strcmp(name, "TARNLockObject") == 0) return reinterpret_cast<void*>(&lockObject);
    if (std::strcmp(name, "TARNUnlockObject") == 0) return reinterpret_cast<void*>(&unlockObject);
    return nullptr;
}

class SpriteTest : public ::testing::Test {
protected:
    // The data starts 24 bytes into the instance rather than at 0, so code that took the instance
    // pointer for the data pointer would fail these tests.
    static constexpr uint32_t kOffset = 24;
    alignas(16) unsigned char object[kOffset + sizeof(SpriteData)] = {};
    FakeHost fakeHost;
    // Made-up addresses: the fake host uses them only as map keys and for their names, and does
    // not read through them.
    void* picA = reinterpret_cast<void*>(uintptr_t{0x10001});
    void* picB = reinterpret_cast<void*>(uintptr_t{0x10002});

    void SetUp() override {
        // The resolver and the data offset are globals that must be in place before the
        // constructor runs; TearDown puts them back so that nothing points into a finished
        // fixture.
        gHost = &fakeHost;
        host::setResolver(&resolve);
        gSpriteClass.dataOffset = kOffset;
        fakeHost.refs[picA] = 1;  // the program's own references
        fakeHost.refs[picB] = 1;
        spriteConstructor(self());
    }
    void TearDown() override {
        host::setResolver(nullptr);
        gSpriteClass.dataOffset = 0;
        gHost = nullptr;
    }
    void* self() { return object; }
    SpriteData* sprite() { return spriteData(self()); }
};

TEST_F(SpriteTest, ConstructorSetsDefaultsAndLeavesTheRestZero) {
    // The whole structure is compared as bytes, so a new default set by the constructor has to be
    // added to this expected value too.
    SpriteData expected{};
    expected.HostObject = self();
    expected.NeedsRedraw = 1;
    expected.Visible = 1;
    EXPECT_EQ(std::memcmp(sprite(), &expected, sizeof(SpriteData)), 0);
    EXPECT_EQ(reinterpret_cast<unsigned char*>(sprite()) - object, static_cast<long>(kOffset));
}

TEST_F(SpriteTest, ScreenPositionFollowsTheSurfaceScroll) {
    sprite()->X = 300;
    sprite()->Y = 50;
    EXPECT_EQ(spriteGetScreenX(self(), 0), 300);
    EXPECT_EQ(spriteGetScreenY(self(), 0), 50);
    spriteSetScreenX(self(), 0, 7);
    EXPECT_EQ(sprite()->X, 7);

    SurfaceData surface{};
    surface.ScrollX = 100;
    surface.ScrollY = 40;
    sprite()->Surface = &surface;
    sprite()->X = 300;
    // On a surface the screen position is X - ScrollX: 300 - 100 = 200, and 50 - 40 = 10 for Y.
    // The setters go the other way, so screen 0 stores 100 and 40.
    EXPECT_EQ(spriteGetScreenX(self(), 0), 200);
    EXPECT_EQ(spriteGetScreenY(self(), 0), 10);
    spriteSetScreenX(self(), 0, 0);
    spriteSetScreenY(self(), 0, 0);
    EXPECT_EQ(sprite()->X, 100);
    EXPECT_EQ(sprite()->Y, 40);
    surface.ScrollX = 150;  // scrolling changes the screen position, not X
    EXPECT_EQ(spriteGetScreenX(self(), 0), -50);
    EXPECT_EQ(sprite()->X, 100);
    // The surface is a local of this test, so the sprite lets go of it before it goes out of
    // scope.
    sprite()->Surface = nullptr;
}

TEST_F(SpriteTest, ScreenPositionWrapsLikeHostIntegers) {
    SurfaceData surface{};
    surface.ScrollX = INT32_MIN;
    sprite()->Surface = &surface;
    sprite()->X = 1;
    // 1 - INT32_MIN is 2^31 + 1, which wraps to INT32_MIN + 1. Below, -1 + INT32_MIN wraps round
    // to INT32_MAX.
    EXPECT_EQ(spriteGetScreenX(self(), 0), INT32_MIN + 1);
    spriteSetScreenX(self(), 0, -1);
    EXPECT_EQ(sprite()->X, INT32_MAX);
    sprite()->Surface = nullptr;
}

TEST_F(SpriteTest, SetImageTakesTheNewReferenceBeforeDroppingTheOld) {
    spriteSetImage(self(), 16, picA);
    EXPECT_EQ(sprite()->Image, picA);
    // Cleared here so that the check below proves the setter raises it even when the picture stays
    // the same.
    sprite()->NeedsRedraw = 0;
    fakeHost.log.clear();
    spriteSetImage(self(), 16, picA);  // the same picture again
    // The log proves the order, not the count: the program's own reference keeps picA above 0
    // either way. If the sprite were the only holder, unlocking first would free the picture it is
    // about to keep.
    EXPECT_EQ(fakeHost.log, (std::vector<std::string>{"lock 1", "unlock 1"}));
    EXPECT_FALSE(fakeHost.wentToZero);
    EXPECT_EQ(sprite()->NeedsRedraw, 1);

    fakeHost.log.clear();
    spriteSetImage(self(), 16, picB);
    EXPECT_EQ(fakeHost.log, (std::vector<std::string>{"lock 2", "unlock 1"}));
    // picA is back to the program's reference alone; picB has the program's and the sprite's.
    EXPECT_EQ(fakeHost.refs[picA], 1);
    EXPECT_EQ(fakeHost.refs[picB], 2);

    spriteSetImage(self(), 16, nullptr);
    EXPECT_EQ(sprite()->Image, nullptr);
    EXPECT_EQ(sprite()->CachedImage, nullptr);
    EXPECT_EQ(fakeHost.refs[picB], 1);
}

TEST_F(SpriteTest, SettersOfADetachedSpriteOnlyStore) {
    spriteSetPriority(self(), 8, 42);
    spriteSetGroup(self(), 12, -3);
    EXPECT_EQ(sprite()->Priority, 42);
    EXPECT_EQ(sprite()->Group, -3);
    EXPECT_TRUE(fakeHost.log.empty());
}

TEST_F(SpriteTest, CloseDropsThePictureOnceAndKeepsThePosition) {
    spriteSetImage(self(), 16, picA);
    sprite()->X = 5;
    sprite()->Y = 6;
    sprite()->Priority = 7;
    sprite()->Group = 8;
    fakeHost.log.clear();
    spriteClose(self());
    // The sprite holds a reference to itself around the work, so it cannot be freed while its
    // picture is being dropped; that reference goes last.
    EXPECT_EQ(fakeHost.log, (std::vector<std::string>{"lock self", "unlock 1", "unlock self"}));
    EXPECT_EQ(sprite()->Image, nullptr);
    EXPECT_EQ(fakeHost.refs[picA], 1);
    EXPECT_EQ(sprite()->X, 5);
    EXPECT_EQ(sprite()->Y, 6);
    EXPECT_EQ(sprite()->Priority, 7);
    EXPECT_EQ(sprite()->Group, 8);

    fakeHost.log.clear();
    spriteClose(self());  // a second Close drops nothing more
    EXPECT_EQ(fakeHost.log, (std::vector<std::string>{"lock self", "unlock self"}));
    EXPECT_EQ(fakeHost.refs[picA], 1);
}

TEST_F(SpriteTest, RoutinesIgnoreANilInstance) {
    spriteConstructor(nullptr);
    spriteSetImage(nullptr, 16, picA);
    spriteClose(nullptr);
    EXPECT_EQ(spriteGetScreenX(nullptr, 0), 0);
    // An empty log shows that picA was not locked for a sprite that does not exist, and that Close
    // stopped before its own lock.
    EXPECT_TRUE(fakeHost.log.empty());
}

}  // namespace
