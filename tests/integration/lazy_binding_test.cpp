// The plug-in's lookups of host routines, seen from the host: a routine the host
// lacks is asked for again at the next call and its calls do nothing; a routine
// the host has is asked for once; registration goes on without the version call.
#include <string>
#include <vector>

#include "plugin_test.h"

namespace {

// Withholds host routines or leaves them in place, then compares how often the plug-in asked for
// each name with what its calls achieved. The counts are cleared after the objects are made, so
// that lookups during setup do not disturb them. The registration test instead resets the host and
// loads the plug-in again, because registration happens during the load.
class LazyBinding : public PluginTest {};

TEST_F(LazyBinding, MissingRoutineDoesNothingAndIsAskedForAgain) {
    standin::HostObject surface = makeSurface(200, 100, 10, 20);
    host.withhold("GetControlBounds");
    host.resetLookups();
    EXPECT_EQ(host.getInteger(surface, "SurfaceWidth"), 0);
    EXPECT_EQ(host.getInteger(surface, "SurfaceLeft"), 0);
    // One lookup for each of the two property reads: a failed lookup is not remembered.
    EXPECT_EQ(host.lookups("GetControlBounds"), 2);

    host.withhold("GetControlBounds", false);
    EXPECT_EQ(host.getInteger(surface, "SurfaceWidth"), 200);
    EXPECT_EQ(host.getInteger(surface, "SurfaceLeft"), 10);
    EXPECT_EQ(host.getInteger(surface, "SurfaceTop"), 20);
    // Of the three reads since the routine came back, only the first looks it up, taking the count
    // from 2 to 3.
    EXPECT_EQ(host.lookups("GetControlBounds"), 3) << "found once, then kept";
}

TEST_F(LazyBinding, PresentRoutineIsLookedUpOnce) {
    standin::HostObject sprite = makeSprite();
    std::vector<standin::HostObject> pictureList = {makePicture(8, 8), makePicture(8, 8), makePicture(8, 8)};
    host.resetLookups();
    // Each assignment takes a reference to the new picture, and the later ones also drop the
    // previous picture's, so both routines are used more than once on a single lookup.
    for (standin::HostObject picture : pictureList) host.setPicture(sprite, "Image", picture);
    EXPECT_EQ(host.lookups("TARNLockObject"), 1);
    EXPECT_EQ(host.lookups("TARNUnlockObject"), 1);
    EXPECT_EQ(host.lockCount(pictureList[2]), 1);
    EXPECT_EQ(host.refCount(pictureList[0]), 1) << "the sprite let the first picture go";
    // Closing the sprite drops the reference it still held on the last picture, leaving the count
    // at 1.
    host.call(sprite, "Close");
    EXPECT_EQ(host.refCount(pictureList[2]), 1);
}

TEST_F(LazyBinding, WithoutReferenceRoutinesNoReferenceIsTakenOrDropped) {
    host.withhold("TARNLockObject");
    host.withhold("TARNUnlockObject");
    standin::HostObject sprite = makeSprite();
    standin::HostObject picture = makePicture(8, 8);
    host.resetLookups();
    host.setPicture(sprite, "Image", picture);
    EXPECT_EQ(host.refCount(picture), 1);
    host.call(sprite, "Close");
    EXPECT_EQ(host.refCount(picture), 1);
    // The reference count alone could hide a matched lock and unlock, so the sum shows that
    // neither took place.
    EXPECT_EQ(host.lockCount(picture) + host.unlockCount(picture), 0);
    EXPECT_GE(host.lookups("TARNLockObject"), 2) << "asked for at each call";
}

TEST_F(LazyBinding, RegistrationGoesOnWithoutTheVersionRoutine) {
    host.reset();
    // The routine must be missing before loadPlugin, which is when it is asked for.
    host.withhold("RegisterPluginVersion");
    ASSERT_TRUE(host.loadPlugin());
    EXPECT_EQ(host.lookups("RegisterPluginVersion"), 1);
    // The host reports -1 when no version was registered.
    EXPECT_EQ(host.pluginVersion(), -1);
    EXPECT_EQ(host.registrationOrder(), (std::vector<std::string>{"class:Sprite", "control:SpriteSurface"}));
    EXPECT_NE(host.registeredControl("SpriteSurface"), nullptr);
}

}  // namespace
