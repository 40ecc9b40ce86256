// Lazy binding of host routines: cached when found, asked again while missing,
// and quiet (0, nil, false) while missing.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "host/host_routines.h"

namespace {

// These tests install a fake resolver through host::setResolver, call the host wrappers and
// compare what comes back with three shared globals. The resolver counts each name it is asked
// for, answers only while gOffer is true, and hands out fakes for two routines. The fixture resets
// the globals before each test and removes the resolver afterwards.
std::map<std::string, int> gLookups;
bool gOffer = false;
int gLocks = 0;

void countingLock(void*) {
    ++gLocks;
}
int32_t inRuntime() {
    return 1;
}

void* resolver(const char* name) {
    // Counted before the gOffer test, so a refused lookup shows up as well.
    ++gLookups[name];
    if (!gOffer) return nullptr;
    if (std::strcmp(name, "TARNLockObject") == 0) return reinterpret_cast<void*>(&countingLock);
    if (std::strcmp(name, "TARNinRuntime") == 0) return reinterpret_cast<void*>(&inRuntime);
    return nullptr;
}

class LazyBinding : public ::testing::Test {
protected:
    void SetUp() override {
        gLookups.clear();
        gOffer = false;
        gLocks = 0;
        // Installing a resolver has to drop addresses bound earlier: one test leaves
        // TARNLockObject cached, and others still expect it to be missing.
        host::setResolver(&resolver);
    }
    void TearDown() override { host::setResolver(nullptr); }
};

TEST_F(LazyBinding, MissingRoutineIsAskedForAgainAtEveryCall) {
    host::TARNLockObject(reinterpret_cast<void*>(1));
    host::TARNLockObject(reinterpret_cast<void*>(1));
    EXPECT_EQ(gLookups["TARNLockObject"], 2);
    EXPECT_EQ(gLocks, 0);
}

TEST_F(LazyBinding, FoundRoutineIsCachedAfterItAppears) {
    host::TARNLockObject(reinterpret_cast<void*>(1));
    gOffer = true;
    host::TARNLockObject(reinterpret_cast<void*>(1));
    host::TARNLockObject(reinterpret_cast<void*>(1));
    // The first call misses and the second finds the routine, which makes two lookups; the third
    // uses the cached address. The lock ran in the last two calls.
    EXPECT_EQ(gLookups["TARNLockObject"], 2);
    EXPECT_EQ(gLocks, 2);
}

TEST_F(LazyBinding, MissingRoutinesYieldZeroNilOrFalse) {
    EXPECT_FALSE(host::TARNinRuntime());
    EXPECT_EQ(host::GetEventInstance(nullptr, 7), nullptr);
    EXPECT_EQ(host::TARNGetControlGraphics(nullptr), nullptr);
    EXPECT_EQ(host::TARNGraphicsDC(nullptr), nullptr);
    EXPECT_EQ(host::PluginNewInstance("Sprite"), nullptr);
    EXPECT_EQ(host::newPicture(64, 64, 8), nullptr);
    EXPECT_EQ(host::pluginPictureGraphicsGetter(nullptr), nullptr);
    HostRect rect{1, 2, 3, 4};
    // With no routine to fill it, the caller's rectangle must keep its values.
    host::GetControlBounds(nullptr, &rect);
    EXPECT_EQ(rect.top, 1);
    EXPECT_EQ(rect.right, 4);
    gOffer = true;
    // The same wrapper missed above, so this fails if a miss is remembered.
    EXPECT_TRUE(host::TARNinRuntime());
}

TEST_F(LazyBinding, NoResolverMeansEveryRoutineIsMissing) {
    host::setResolver(nullptr);
    EXPECT_FALSE(host::TARNinRuntime());
    EXPECT_EQ(host::routineAddress(host::Routine::TARNLockObject), nullptr);
}

TEST_F(LazyBinding, RoutineNamesAreTheHostsOwn) {
    EXPECT_STREQ(host::routineName(host::Routine::pluginPictureGraphicsGetter), "pluginPictureGraphicsGetter");
    EXPECT_STREQ(host::routineName(host::Routine::drawPicturePrimitive), "drawPicturePrimitive");
    EXPECT_STREQ(host::routineName(host::Routine::RegisterPluginVersion), "RegisterPluginVersion");
}

}  // namespace
