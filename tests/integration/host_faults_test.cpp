// A host that lacks routines or whose routines fail: one program (a surface
// with handlers, a backdrop, sprites made both ways, properties, frames,
// scrolling, a repainted tile, a redraw) runs with each routine withheld, then
// again once the routine appears, and with failing results. It must not crash
// nor leave a reference behind, and a missing routine's calls do nothing and
// yield 0, nil or false: what the program then sees is checked per routine.
#include <string>
#include <vector>

#include "plugin_test.h"

namespace {

using pictures::kGreen;
using pictures::kRed;
using standin::HostObject;

// What the program saw.
struct Observed {
    bool registered = false;  // the control could be made
    bool newSprite = false;   // NewSprite gave a sprite
    bool hostSprite = false;  // the host could make a Sprite itself
    int nextFrames = 0;
    int collisions = 0;
    int paintTiles = 0;
    int paintTilesWithGraphics = 0;
    int32_t width = 0;         // SurfaceWidth after setting it to 150
    bool spriteShown = false;  // the sprite's red in the window
    bool tileShown = false;    // the painted tile's green in the window
    int32_t keyTest = -1;
};

constexpr int32_t kSpaceKeyCode = 49;  // the host's code of the space bar

class HostFaults : public PluginTest {
protected:
    // The program, on a control of its own; every reference it takes is the
    // fixture's, and the control is closed before it returns.
    Observed runProgram() {
        Observed seen;
        standin::Window* window = host.newWindow(200, 100);
        HostObject control = window != nullptr ? host.newControl(window, "SpriteSurface", 0, 0, 200, 100) : nullptr;
        if (control == nullptr) return seen;
        seen.registered = true;
        host.onNextFrame(control, [&seen](HostObject c) {
            if (++seen.nextFrames >= 2) standin::Host::instance().call(c, "Stop");
        });
        host.onCollision(control, [&seen](HostObject, HostObject, HostObject) { ++seen.collisions; });
        host.onPaintTile(control, [&seen](HostObject, HostObject g, int32_t, int32_t) {
            ++seen.paintTiles;
            if (g == nullptr) return;
            ++seen.paintTilesWithGraphics;
            standin::Host::instance().graphicsFillRect(g, 0, 0, 64, 64, kGreen);
        });
        host.openControl(control);

        host.setInteger(control, "SurfaceWidth", 150);
        seen.width = host.getInteger(control, "SurfaceWidth");
        host.setBoolean(control, "ClickToStop", false);
        host.setPicture(control, "Backdrop", makePicture(16, 16, 0x808080));
        HostObject red = makePicture(8, 8, kRed);
        HostObject made = own(host.call<HostObject>(control, "NewSprite", red, 100, 40));
        seen.newSprite = made != nullptr;
        HostObject loose = own(host.newInstance("Sprite"));
        seen.hostSprite = loose != nullptr;
        if (loose != nullptr) {
            host.setPicture(loose, "Image", red);
            host.setInteger(loose, "X", 104);
            host.setInteger(loose, "Y", 42);
            host.setInteger(loose, "Group", 1);
            host.call(control, "Attach", loose);
        }
        if (made != nullptr) host.setInteger(made, "Group", 2);
        host.call(control, "Update");
        host.call(control, "Scroll", 64, 0);
        host.call(control, "Scroll", -64, 0);
        host.call(control, "PaintTile", 0, 0);
        host.setKeyState(VK_SPACE, true);
        host.call(control, "Update");
        seen.keyTest = host.call<int32_t>(control, "KeyTest", kSpaceKeyCode);
        host.setKeyState(VK_SPACE, false);
        // Without NextFrame events only the message ends the loop.
        host.postCall([this, control] { host.call(control, "Stop"); });
        host.call(control, "Run");
        host.pumpMessages();
        host.redrawControl(control);
        seen.spriteShown = window->pixel(106, 45) == kRed;  // under both sprites
        seen.tileShown = window->pixel(5, 5) == kGreen;
        EXPECT_NE(window->pixel(170, 50), kRed) << "nothing of the surface beyond its 150 pixels";
        host.closeControl(control);
        return seen;
    }
};

// What withholding each routine from the start changes in what the program sees.
struct Withheld {
    const char* routine;
    bool registered = true, newSprite = true, hostSprite = true, frames = true, collisions = true;
    bool tiles = true, tileGraphics = true, width = true, spriteShown = true, tileShown = true, keyTest = true;
};

Withheld expectation(const std::string& routine) {
    Withheld w{nullptr};
    if (routine == "PluginRegisterClass") {
        w.newSprite = w.hostSprite = w.collisions = w.spriteShown = false;
    } else if (routine == "PluginRegisterControl") {
        w.registered = false;
    } else if (routine == "TARNinRuntime") {
        // The design environment: no raster services, no tracker, nothing drawn.
        w.collisions = w.tiles = w.tileGraphics = w.spriteShown = w.tileShown = false;
    } else if (routine == "GetEventInstance") {
        w.frames = w.collisions = w.tiles = w.tileGraphics = w.tileShown = false;
    } else if (routine == "GetControlBounds") {
        // A control of no size: tiles are painted and sprites collide, but
        // nothing is shown.
        w.width = w.spriteShown = w.tileShown = false;
    } else if (routine == "ctlPosSetter") {
        w.width = false;
    } else if (routine == "TARNGetControlGraphics" || routine == "TARNGraphicsDC") {
        w.spriteShown = w.tileShown = false;
    } else if (routine == "drawPicturePrimitive") {
        // Images keep their black stores: sprites are opaque black, tiles are
        // painted but never drawn back.
        w.spriteShown = w.tileShown = false;
    } else if (routine == "PluginNewInstance") {
        w.newSprite = w.collisions = false;
    } else if (routine == "newPicture" || routine == "pluginPictureGraphicsGetter") {
        w.tileGraphics = w.tileShown = false;
    } else if (routine == "lockPictureDescription") {
        // No sizes: pictures make no images, so sprites neither show nor collide.
        w.collisions = w.spriteShown = false;
    }
    return w;
}

void expectAsWithheld(const std::string& routine, const Observed& seen) {
    const Withheld w = expectation(routine);
    SCOPED_TRACE("withheld: " + routine);
    EXPECT_EQ(seen.registered, w.registered);
    if (!seen.registered) return;
    EXPECT_EQ(seen.newSprite, w.newSprite);
    EXPECT_EQ(seen.hostSprite, w.hostSprite);
    EXPECT_EQ(seen.nextFrames >= 2, w.frames) << seen.nextFrames;
    EXPECT_EQ(seen.collisions > 0, w.collisions) << seen.collisions;
    EXPECT_EQ(seen.paintTiles > 0, w.tiles) << seen.paintTiles;
    EXPECT_EQ(seen.paintTilesWithGraphics > 0, w.tileGraphics) << seen.paintTilesWithGraphics;
    EXPECT_EQ(seen.width == 150, w.width) << seen.width;
    EXPECT_EQ(seen.spriteShown, w.spriteShown);
    EXPECT_EQ(seen.tileShown, w.tileShown);
    EXPECT_EQ(seen.keyTest, w.keyTest ? 1 : 0);
}

// The reference routines cannot balance alone; they are covered below.
bool balancedAlone(const std::string& routine) {
    return routine != "TARNLockObject" && routine != "TARNUnlockObject";
}

TEST_F(HostFaults, TheProgramSeesEverythingWithTheFullHost) {
    expectAsWithheld("none", runProgram());
}

TEST_F(HostFaults, EachRoutineWithheldFromTheStartDoesNothing) {
    for (const std::string& routine : standin::Host::routineNames()) {
        if (!balancedAlone(routine)) continue;
        host.reset();
        host.withhold(routine);
        ASSERT_TRUE(host.loadPlugin());
        SCOPED_TRACE("withheld from the start: " + routine);
        expectAsWithheld(routine, runProgram());
        expectCleanLifetimes();
        EXPECT_GE(host.lookups(routine), 1);
    }
}

// A routine that appears later is found at its next call: a program started
// after it appeared sees everything (the registration routines are called only
// by the entry point, before any program).
TEST_F(HostFaults, EachRoutineThatAppearsLaterIsBoundThen) {
    for (const std::string& routine : standin::Host::routineNames()) {
        if (!balancedAlone(routine)) continue;
        if (routine == "PluginRegisterClass" || routine == "PluginRegisterControl" ||
            routine == "RegisterPluginVersion")
            continue;
        host.reset();
        host.withhold(routine);
        ASSERT_TRUE(host.loadPlugin());
        SCOPED_TRACE("appeared later: " + routine);
        runProgram();
        host.withhold(routine, false);
        expectAsWithheld("none", runProgram());
        expectCleanLifetimes();
    }
}

// The two reference routines missing together: the library takes and drops
// nothing, so only what the host handed over with a reference for the library
// to drop (each tile's Graphics) stays. Once they appear, the next program
// takes and drops its references as usual and leaves nothing more behind.
TEST_F(HostFaults, ReferenceRoutinesMissingTogetherThenAppearing) {
    host.reset();
    host.withhold("TARNLockObject");
    host.withhold("TARNUnlockObject");
    ASSERT_TRUE(host.loadPlugin());
    expectAsWithheld("none", runProgram());
    closeAll();
    const standin::LifetimeReport missing = host.lifetimeReport();
    EXPECT_TRUE(missing.problems.empty()) << missing.text();
    EXPECT_FALSE(missing.alive.empty());
    for (const std::string& line : missing.alive) EXPECT_EQ(line.rfind("graphics ", 0), 0u) << line;

    host.withhold("TARNLockObject", false);
    host.withhold("TARNUnlockObject", false);
    expectAsWithheld("none", runProgram());
    closeAll();
    const standin::LifetimeReport appeared = host.lifetimeReport();
    EXPECT_TRUE(appeared.problems.empty()) << appeared.text();
    EXPECT_EQ(appeared.alive, missing.alive);
    EXPECT_GT(host.lookups("TARNLockObject"), 1);
    host.reset();  // drops the Graphics the library could not
}

// Without TARNUnlockObject every reference taken stays, and none is dropped twice.
TEST_F(HostFaults, WithoutUnlockReferencesAreKeptButNeverDroppedTwice) {
    host.reset();
    host.withhold("TARNUnlockObject");
    ASSERT_TRUE(host.loadPlugin());
    Observed seen = runProgram();
    EXPECT_TRUE(seen.newSprite && seen.spriteShown && seen.collisions > 0);
    closeAll();
    standin::LifetimeReport report = host.lifetimeReport();
    EXPECT_TRUE(report.problems.empty()) << report.text();
    EXPECT_FALSE(report.alive.empty()) << "the library's references stay";
    host.reset();  // drops what the library could not
}

// Without TARNLockObject the library takes no reference; a program that keeps
// its own references until it has closed everything sees no object freed early.
TEST_F(HostFaults, WithoutLockNoReferenceIsTaken) {
    host.reset();
    host.withhold("TARNLockObject");
    ASSERT_TRUE(host.loadPlugin());
    HostObject picture = makePicture(8, 8, kRed);
    HostObject sprite = makeSprite();
    host.setPicture(sprite, "Image", picture);
    EXPECT_EQ(host.refCount(picture), 1);
    EXPECT_EQ(host.lockCount(picture), 0);
    EXPECT_EQ(host.lookups("TARNLockObject"), 1) << "asked for at its call";
}

// Results that fail: the program goes on and sees only what the failure explains.
class FailedResults : public PluginTest {
protected:
    // A surface at the window's origin with a PaintTile handler that records
    // whether it got a Graphics, and paints the tile green when it did.
    HostObject surfaceWithTiles(int w = 128, int h = 64) {
        standin::Window* window = host.newWindow(w, h);
        HostObject control = host.newControl(window, "SpriteSurface", 0, 0, w, h);
        host.onPaintTile(control, [this](HostObject, HostObject g, int32_t, int32_t) {
            graphicsGiven.push_back(g != nullptr);
            if (g != nullptr) host.graphicsFillRect(g, 0, 0, 64, 64, kGreen);
        });
        host.openControl(control);
        tracked.push_back(control);
        return control;
    }
    void TearDown() override {
        for (HostObject control : tracked)
            if (!host.controlClosed(control)) host.closeControl(control);
        PluginTest::TearDown();
    }
    int withoutGraphics() const {
        int n = 0;
        for (bool given : graphicsGiven) n += given ? 0 : 1;
        return n;
    }
    std::vector<bool> graphicsGiven;
    std::vector<HostObject> tracked;
};

TEST_F(FailedResults, NewSpriteWithoutAnInstanceAttachesNothing) {
    HostObject s = makeSurface(64, 64);
    HostObject red = makePicture(4, 4, kRed);
    HostObject first = own(host.call<HostObject>(s, "NewSprite", red, 0, 0));
    ASSERT_NE(first, nullptr);
    host.failNext("PluginNewInstance");
    EXPECT_EQ(host.call<HostObject>(s, "NewSprite", red, 10, 10), nullptr);
    EXPECT_EQ(host.refCount(red), 3) << "the program's, the first sprite's and the picture cache's";
    HostObject second = own(host.call<HostObject>(s, "NewSprite", red, 20, 20));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(host.getInteger(second, "Priority"), host.getInteger(first, "Priority") + 1);
    host.call(s, "Update");
    EXPECT_EQ(windowOf(s)->pixel(21, 21), kRed);
    EXPECT_NE(windowOf(s)->pixel(11, 11), kRed);
}

// Only the tile that found no tile picture goes without Graphics: the next
// tile asks the host again.
TEST_F(FailedResults, NoTilePictureMeansNoGraphicsForThatTile) {
    host.failNext("newPicture");
#ifndef _WIN32
    Win32SubClearDebugText();
#endif
    HostObject s = surfaceWithTiles();
    host.call(s, "Update");
    ASSERT_GT(graphicsGiven.size(), 1u);
    EXPECT_FALSE(graphicsGiven[0]);
    EXPECT_EQ(withoutGraphics(), 1);
    EXPECT_EQ(windowOf(s)->pixel(5, 5), kGreen);
    EXPECT_EQ(windowOf(s)->pixel(127, 63), kGreen);
#ifndef _WIN32
    EXPECT_STREQ(Win32SubDebugText(), "new sTilePic is nil\ng is nil\n");
#endif
}

TEST_F(FailedResults, NoGraphicsForOneTileLeavesTheOthersPainted) {
    HostObject s = surfaceWithTiles();
    host.call(s, "Update");
    graphicsGiven.clear();
    host.failNext("pluginPictureGraphicsGetter");
#ifndef _WIN32
    Win32SubClearDebugText();
#endif
    host.call(s, "PaintTile", 1, 1);
    host.call(s, "PaintTile", 2, 1);
    EXPECT_EQ(graphicsGiven, (std::vector<bool>{false, true}));
#ifndef _WIN32
    EXPECT_STREQ(Win32SubDebugText(), "g is nil\n");
#endif
}

// The copy to the window draws nothing without a device context; the next one does.
TEST_F(FailedResults, NoWindowContextSkipsOnePresentation) {
    HostObject s = makeSurface(64, 64);
    HostObject sprite = own(host.call<HostObject>(s, "NewSprite", makePicture(4, 4, kRed), 0, 0));
    host.call(s, "Update");
    ASSERT_EQ(windowOf(s)->pixel(1, 1), kRed);
    host.setInteger(sprite, "X", 30);
    host.failNext("TARNGraphicsDC");
    host.call(s, "Update");
    EXPECT_EQ(windowOf(s)->pixel(1, 1), kRed) << "the failed presentation drew nothing";
    EXPECT_NE(windowOf(s)->pixel(31, 1), kRed);
    host.redrawControl(s);
    EXPECT_NE(windowOf(s)->pixel(1, 1), kRed);
    EXPECT_EQ(windowOf(s)->pixel(31, 1), kRed);
}

// One-pixel pictures as sprites and backdrop: drawn, tiled and tested like any other.
TEST_F(FailedResults, OnePixelPicturesDrawTileAndCollide) {
    standin::Window* window = host.newWindow(40, 40);
    HostObject s = host.newControl(window, "SpriteSurface", 0, 0, 40, 40);
    tracked.push_back(s);
    int collisions = 0;
    host.onCollision(s, [&collisions](HostObject, HostObject, HostObject) { ++collisions; });
    host.openControl(s);
    host.setPicture(s, "Backdrop", makePicture(1, 1, kGreen));
    HostObject dot = makePicture(1, 1, kRed);
    HostObject line = makePicture(1, 9, kRed);
    HostObject a = own(host.call<HostObject>(s, "NewSprite", dot, 5, 5));
    HostObject b = own(host.call<HostObject>(s, "NewSprite", line, 5, 1));
    host.setInteger(a, "Group", 1);
    host.setInteger(b, "Group", 2);
    host.call(s, "Update");
    EXPECT_EQ(collisions, 1);
    EXPECT_EQ(window->pixel(5, 5), kRed);
    EXPECT_EQ(window->pixel(5, 9), kRed);
    EXPECT_EQ(window->pixel(6, 5), kGreen);
    EXPECT_EQ(window->pixel(39, 39), kGreen);
    host.setInteger(a, "X", 6);
    host.call(s, "Update");
    EXPECT_EQ(collisions, 1) << "side by side, no pixel shared";
}

#ifndef _WIN32
// A picture's memory context that cannot be made: one "destDC is nil", and the
// sprite's image is left as its store was made.
TEST_F(FailedResults, NoContextForAPictureWritesDestDC) {
    HostObject s = makeSurface(64, 64);
    HostObject sprite = own(host.call<HostObject>(s, "NewSprite", nullptr, 0, 0));
    host.call(s, "Update");
    Win32SubClearDebugText();
    Win32SubFailNextDCs(1);
    host.setPicture(sprite, "Image", makePicture(4, 4, kRed));
    host.call(s, "Update");
    EXPECT_STREQ(Win32SubDebugText(), "destDC is nil");
    EXPECT_NE(windowOf(s)->pixel(1, 1), kRed);
}

TEST_F(FailedResults, NoContextForTheWindowCopyWritesSrcDC) {
    HostObject s = makeSurface(64, 64);
    own(host.call<HostObject>(s, "NewSprite", makePicture(4, 4, kRed), 0, 0));
    Win32SubClearDebugText();
    Win32SubFailNextDCs(1);
    host.call(s, "Update");
    EXPECT_STREQ(Win32SubDebugText(), "srcDC is nil");
    EXPECT_NE(windowOf(s)->pixel(1, 1), kRed) << "nothing copied";
    host.redrawControl(s);
    EXPECT_EQ(windowOf(s)->pixel(1, 1), kRed);
}

// The host's Graphics for the tile picture takes the first context, the tile's
// own image the second.
TEST_F(FailedResults, NoContextForTheTileWritesSelfDC) {
    HostObject s = surfaceWithTiles();
    host.call(s, "Update");
    graphicsGiven.clear();
    Win32SubClearDebugText();
    Win32SubFailNextDCs(2);
    host.call(s, "PaintTile", 1, 1);
    EXPECT_EQ(graphicsGiven, (std::vector<bool>{false}));
    EXPECT_STREQ(Win32SubDebugText(), "g is nil\nselfDC is nil\n");
}

// Pixel stores that cannot be made: the images exist without them and draw
// nothing; the next rebuild makes them.
TEST_F(FailedResults, ImagesWithoutPixelStoresDrawNothing) {
    HostObject s = makeSurface(64, 64);
    HostObject sprite = own(host.call<HostObject>(s, "NewSprite", nullptr, 0, 0));
    HostObject red = makePicture(4, 4, kRed);
    Win32SubFailNextDIBs(1);
    host.setPicture(sprite, "Image", red);
    host.call(s, "Update");
    EXPECT_NE(windowOf(s)->pixel(1, 1), kRed);

    HostObject t = makeSurface(64, 64, 0, 0);
    HostObject other = own(host.call<HostObject>(t, "NewSprite", makePicture(4, 4, kRed), 0, 0));
    ASSERT_NE(other, nullptr);
    Win32SubFailNextDIBs(8);
    host.call(t, "Update");
    Win32SubFailNextDIBs(0);
    host.setInteger(t, "Depth", 16);
    host.call(t, "Update");
    EXPECT_EQ(windowOf(t)->pixel(1, 1), kRed);
}
#endif

}  // namespace
