// The SpriteSurface control's hooks and properties through the host: defaults,
// Depth, the ClickToStop byte, bounds, Backdrop references, the design
// environment against run time, and what closing the control lets go of.
#include <climits>
#include <functional>

#include "plugin_test.h"

namespace {

using pictures::kBlack;
using pictures::kGreen;
using pictures::kRed;
using standin::HostObject;

class SurfacePropertiesTest : public PluginTest {
protected:
    // Counts PaintTile events: each rebuild of the buffers raises them.
    int paintTiles = 0;
    // The handler adds to a member of the fixture, so tiles of every control passed here go into
    // one count.
    void countPaintTiles(HostObject control) {
        host.onPaintTile(control, [this](HostObject, HostObject, int32_t, int32_t) { ++paintTiles; });
    }
    // Takes window coordinates, so a point names the surface's own pixel only while the surface
    // sits at the window's top left corner.
    uint32_t pixel(HostObject control, int x, int y) { return windowOf(control)->pixel(x, y); }
};

TEST_F(SurfacePropertiesTest, ANewSurfaceHasItsDefaults) {
    HostObject s = makeSurface();
    EXPECT_EQ(host.getInteger(s, "Depth"), 8);
    EXPECT_TRUE(host.getBoolean(s, "ClickToStop"));
    EXPECT_TRUE(host.getBoolean(s, "ClickToClose"));
    EXPECT_EQ(host.getInteger(s, "FrameSpeed"), 0);
    EXPECT_EQ(host.getInteger(s, "ScrollX"), 0);
    EXPECT_EQ(host.getInteger(s, "ScrollY"), 0);
    EXPECT_EQ(host.getPicture(s, "Backdrop"), nullptr);
}

TEST_F(SurfacePropertiesTest, DepthReadsBackAsASupportedDepth) {
    HostObject s = makeSurface();
    // A positive value goes up to the nearest of 8, 16 and 32, so 9 reads back as 16 and 17 as 32;
    // anything above 32 gives 32, and zero or less gives 0. The rows run on one control, so the
    // result must not depend on the depth set before.
    const struct {
        int32_t set, read;
    } cases[] = {{24, 32}, {1, 8},   {-5, 0},  {0, 0},         {8, 8},         {9, 16},
                 {16, 16}, {17, 32}, {32, 32}, {INT32_MIN, 0}, {INT32_MAX, 32}};
    for (const auto& c : cases) {
        host.setInteger(s, "Depth", c.set);
        EXPECT_EQ(host.getInteger(s, "Depth"), c.read) << "Depth set to " << c.set;
    }
}

// A rebuild remakes the backdrop image from the picture, so recolouring the
// picture shows whether the buffers were rebuilt.
TEST_F(SurfacePropertiesTest, DepthRebuildsOnlyAtRunTimeOnceBuiltAndOnlyOnAChange) {
    HostObject backdrop = makePicture(16, 16, kRed);
    HostObject s = makeSurface(64, 64);
    host.setPicture(s, "Backdrop", backdrop);
    // Set before the first Update, while there are no buffers to rebuild.
    host.setInteger(s, "Depth", 16);
    host.call(s, "Update");
    EXPECT_EQ(pixel(s, 5, 5), kRed);
    // Recolours the same picture object. The Backdrop property is not touched, so only a rebuild
    // can bring the green into the buffers.
    host.fillPicture(backdrop, kGreen);
    host.setInteger(s, "Depth", 12);  // maps to the present 16
    // The redraw shows the buffers as they stand, without composing. A window still red here
    // therefore means that the buffers were kept.
    host.redrawControl(s);
    EXPECT_EQ(pixel(s, 5, 5), kRed) << "the same depth rebuilt the buffers";
    host.setInteger(s, "Depth", 32);
    host.redrawControl(s);
    EXPECT_EQ(pixel(s, 5, 5), kGreen) << "a new depth did not rebuild the buffers";
}

TEST_F(SurfacePropertiesTest, ClickToStopAndClickToCloseAreOneByte) {
    HostObject s = makeSurface();
    // All bits of -1 are set, so a false written over any byte of the speed would change the value
    // read at the end.
    host.setInteger(s, "FrameSpeed", -1);
    host.setBoolean(s, "ClickToClose", false);
    EXPECT_FALSE(host.getBoolean(s, "ClickToStop"));
    host.setBoolean(s, "ClickToStop", true);
    EXPECT_TRUE(host.getBoolean(s, "ClickToClose"));
    EXPECT_EQ(host.getInteger(s, "FrameSpeed"), -1);
}

TEST_F(SurfacePropertiesTest, BoundsFollowTheControlAndIgnoreSizesBelowOne) {
    // A 200 x 100 surface at 10,20 in a 400 x 300 window. Position and size all differ, so a
    // property that read the wrong one would show.
    HostObject s = makeSurface(200, 100, 10, 20, 400, 300);
    EXPECT_EQ(host.getInteger(s, "SurfaceLeft"), 10);
    EXPECT_EQ(host.getInteger(s, "SurfaceTop"), 20);
    EXPECT_EQ(host.getInteger(s, "SurfaceWidth"), 200);
    EXPECT_EQ(host.getInteger(s, "SurfaceHeight"), 100);
    // The rows build on one another: a refused size reads back as the one held before, so 0, -3
    // and INT_MIN expect 200 only because they come before the 150. Left and top have no such
    // limit and take negative values.
    const struct {
        const char* property;
        int32_t value, read;
    } cases[] = {
        {"SurfaceWidth", 0, 200},   {"SurfaceWidth", -3, 200}, {"SurfaceWidth", INT_MIN, 200},
        {"SurfaceWidth", 150, 150}, {"SurfaceWidth", 1, 1},    {"SurfaceHeight", 0, 100},
        {"SurfaceHeight", -1, 100}, {"SurfaceHeight", 70, 70}, {"SurfaceLeft", -20, -20},
        {"SurfaceLeft", 0, 0},      {"SurfaceTop", -5, -5},
    };
    for (const auto& c : cases) {
        host.setInteger(s, c.property, c.value);
        EXPECT_EQ(host.getInteger(s, c.property), c.read) << c.property << " set to " << c.value;
    }
}

TEST_F(SurfacePropertiesTest, BackdropHoldsOneReferenceAndRebuildsOnceBuilt) {
    HostObject red = makePicture(16, 16, kRed);
    HostObject green = makePicture(16, 16, kGreen);
    HostObject s = makeSurface(64, 32);
    host.setPicture(s, "Backdrop", red);
    EXPECT_EQ(host.getPicture(s, "Backdrop"), red);
    // One reference is the test's own, from makePicture, and the other is the surface's.
    EXPECT_EQ(host.refCount(red), 2);
    // The count must come out even here: a second reference without a release would give 3, a
    // release without a new reference 1.
    host.setPicture(s, "Backdrop", red);
    EXPECT_EQ(host.refCount(red), 2) << "setting the same picture again";

    // The first Update builds the buffers. From here on a change of Backdrop rebuilds them, which
    // the plain redraws below rely on, since no further Update follows.
    host.call(s, "Update");
    EXPECT_EQ(pixel(s, 5, 5), kRed);
    host.setPicture(s, "Backdrop", green);
    EXPECT_EQ(host.refCount(red), 1);
    host.redrawControl(s);
    EXPECT_EQ(pixel(s, 5, 5), kGreen) << "rebuilt at once with the new backdrop";
    host.setPicture(s, "Backdrop", nullptr);
    EXPECT_EQ(host.refCount(green), 1);
    host.redrawControl(s);
    EXPECT_EQ(pixel(s, 5, 5), kBlack) << "rebuilt without a backdrop";
}

TEST_F(SurfacePropertiesTest, TheDesignEnvironmentStoresButCreatesAndDrawsNothing) {
    // Comes before makeSurface, which also opens the control, so the whole life of the surface is
    // spent in the design environment.
    host.setRuntime(false);
    HostObject red = makePicture(16, 16, kRed);
    HostObject s = makeSurface(64, 32);
    countPaintTiles(s);
    host.setPicture(s, "Backdrop", red);
    host.setInteger(s, "Depth", 16);
    EXPECT_EQ(host.refCount(red), 2);
    EXPECT_EQ(host.getInteger(s, "Depth"), 16);
    // Taken before the redraw, to show that the redraw left the window alone. The last check rules
    // out that the pixel was red already, which would make the comparison empty.
    const uint32_t before = pixel(s, 5, 5);
    host.redrawControl(s);
    EXPECT_EQ(pixel(s, 5, 5), before);
    EXPECT_EQ(paintTiles, 0);
    EXPECT_NE(before, kRed);
}

TEST_F(SurfacePropertiesTest, TheRedrawHookAtRunTimeShowsTheBuffersWithoutComposing) {
    HostObject red = makePicture(16, 16, kRed);
    HostObject s = makeSurface(64, 32);
    host.setPicture(s, "Backdrop", red);
    HostObject sprite = makeSprite();
    host.setPicture(sprite, "Image", makePicture(8, 8, kGreen));
    host.call(s, "Attach", sprite);
    // No Update has run, so this redraw has to build the buffers itself. The point 63,31 is the
    // last of the 64 x 32 surface, so red there shows that the 16 x 16 backdrop was tiled to the
    // far corner.
    host.redrawControl(s);
    EXPECT_EQ(pixel(s, 2, 2), kRed) << "the backdrop, and no sprite: nothing was composed";
    EXPECT_EQ(pixel(s, 63, 31), kRed);
}

TEST_F(SurfacePropertiesTest, OnlyAHandlerPresentAtOpenGivesCollisionEvents) {
    HostObject picture = makePicture(10, 10, kRed);
    for (bool handlerAtOpen : {true, false}) {
        // Built by hand because makeSurface opens the control before it returns, and the handler
        // has to be set between creation and opening in one of the two rounds.
        standin::Window* window = host.newWindow(100, 100);
        HostObject s = host.newControl(window, "SpriteSurface", 0, 0, 100, 100);
        int collisions = 0;
        auto count = [&collisions](HostObject, HostObject, HostObject) { ++collisions; };
        if (handlerAtOpen) host.onCollision(s, count);
        host.openControl(s);
        if (!handlerAtOpen) host.onCollision(s, count);
        // The 10 x 10 sprites stand at 3,3 and 6,6 and so share the pixels 6 to 12 on both axes.
        // They are one pair in different groups, which gives one event for the single Update.
        for (int group : {1, 2}) {
            HostObject sprite = host.call<HostObject>(s, "NewSprite", picture, group * 3, group * 3);
            host.setInteger(sprite, "Group", group);
            // Gives back the reference that NewSprite returned; the sprite must then live on
            // through the surface's own.
            host.unlock(sprite);
        }
        host.call(s, "Update");
        EXPECT_EQ(collisions, handlerAtOpen ? 1 : 0) << (handlerAtOpen ? "handler at open" : "handler later");
        // The fixture's list does not hold this control, so closeAll would not close it.
        host.closeControl(s);
    }
}

TEST_F(SurfacePropertiesTest, ClosingTheControlLetsGoOfSpritesPicturesAndBackdrop) {
    HostObject backdrop = makePicture(16, 16, kRed);
    HostObject picture = makePicture(8, 8, kGreen);
    HostObject s = makeSurface(64, 64);
    host.setPicture(s, "Backdrop", backdrop);
    HostObject sprites[3];
    for (HostObject& sprite : sprites) {
        sprite = makeSprite();
        host.setPicture(sprite, "Image", picture);
        host.call(s, "Attach", sprite);
    }
    host.call(s, "Update");
    host.closeControl(s);
    for (HostObject sprite : sprites) {
        EXPECT_EQ(host.refCount(sprite), 1) << "only the test's own reference";
        // The test still holds the sprite, so its Image is empty because the close cleared it, not
        // because the sprite died.
        EXPECT_EQ(host.getPicture(sprite, "Image"), nullptr);
    }
    // All three sprites held this picture; a count of 1 means that each of them let go.
    EXPECT_EQ(host.refCount(picture), 1);
    EXPECT_EQ(host.refCount(backdrop), 1);
    // A closed surface takes no new backdrop reference.
    host.setPicture(s, "Backdrop", backdrop);
    EXPECT_EQ(host.refCount(backdrop), 1);
}

// A PaintTile handler that closes the surface returns into the tile fill that
// raised it; the surface's buffers must outlive that fill and go afterwards.
TEST_F(SurfacePropertiesTest, ClosingFromPaintTileDuringARebuildIsSafe) {
    HostObject red = makePicture(16, 16, kRed);
    const struct {
        const char* name;
        // Depth and Backdrop rebuild only a surface that has buffers, so those rows need an Update
        // first. The other three build the buffers themselves.
        bool builtFirst;
        std::function<void(HostObject)> rebuild;
    } cases[] = {
        {"Update", false, [&](HostObject s) { host.call(s, "Update"); }},
        {"Run", false, [&](HostObject s) { host.call(s, "Run"); }},
        {"redraw", false, [&](HostObject s) { host.redrawControl(s); }},
        {"Depth", true, [&](HostObject s) { host.setInteger(s, "Depth", 32); }},
        {"Backdrop", true, [&](HostObject s) { host.setPicture(s, "Backdrop", red); }},
    };
    for (const auto& c : cases) {
        HostObject s = makeSurface(100, 100);
        HostObject sprite = makeSprite();
        host.setPicture(sprite, "Image", makePicture(8, 8, kGreen));
        host.call(s, "Attach", sprite);
        // Runs before the handlers are set, so that the first build neither closes the surface nor
        // adds to the counts.
        if (c.builtFirst) host.call(s, "Update");
        int frames = 0;
        int tiles = 0;
        host.onNextFrame(s, [&](HostObject) { ++frames; });
        host.onPaintTile(s, [&](HostObject control, HostObject, int32_t, int32_t) {
            // Closes on the first tile only. If the fill goes on and raises more events, they are
            // just counted.
            if (++tiles == 1) host.closeControl(control);
        });
        c.rebuild(s);
        EXPECT_TRUE(host.controlClosed(s)) << c.name;
        // With no tile raised the handler would never have run, and the case would test nothing.
        EXPECT_GT(tiles, 0) << c.name;
        EXPECT_EQ(frames, 0) << c.name << ": no frame on the closed surface";
        EXPECT_EQ(host.refCount(sprite), 1) << c.name;
    }
}

}  // namespace
