// The user guide's example program, made through the host as its Open event
// makes it: the stacking its comments promise, and why the event must come after
// the control's open hook; and the guide's rule for changing a sprite's look.
#include <vector>

#include "plugin_test.h"

namespace {

using standin::HostObject;

constexpr uint32_t kGrass = 0x339933, kHero = 0x00CCFF, kCoin = 0x0099CC, kRock = 0x666666;

class GuideExampleTest : public PluginTest {
protected:
    void SetUp() override {
        PluginTest::SetUp();
        grass = makePicture(64, 64, kGrass);
        hero = makePicture(32, 32, kHero);
        coin = makePicture(16, 16, kCoin);
        rock = makePicture(48, 48, kRock);
    }
    // The example's Open event: settings, then the player, five coins and the
    // rock; `prioritiesGiven` as the guide now writes it, else as it stood, with
    // only the player's Priority set.
    void openEvent(HostObject surface, bool prioritiesGiven) {
        host.setInteger(surface, "Depth", 32);
        host.setInteger(surface, "FrameSpeed", 2);
        host.setBoolean(surface, "ClickToStop", true);
        host.setPicture(surface, "Backdrop", grass);
        player = own(host.call<HostObject>(surface, "NewSprite", hero, 64, 64));
        host.setInteger(player, "Group", 1);
        host.setInteger(player, "Priority", 10);
        coins.clear();
        for (int i = 0; i <= 4; ++i) {
            coins.push_back(own(host.call<HostObject>(surface, "NewSprite", coin, 160 + 96 * i, 280)));
            host.setInteger(coins.back(), "Group", 2);
            if (prioritiesGiven) host.setInteger(coins.back(), "Priority", 1);
        }
        stone = own(host.call<HostObject>(surface, "NewSprite", rock, 320, 120));
        host.setInteger(stone, "Group", -1);
        if (prioritiesGiven) host.setInteger(stone, "Priority", 1);
    }
    uint32_t pixel(HostObject surface, int32_t x, int32_t y) const { return windowOf(surface)->pixel(x, y); }
    void closeSprites() {
        for (HostObject s : coins) host.call(s, "Close");
        host.call(player, "Close");
        host.call(stone, "Close");
    }

    HostObject grass = nullptr, hero = nullptr, coin = nullptr, rock = nullptr;
    HostObject player = nullptr, stone = nullptr;
    std::vector<HostObject> coins;
};

// NewSprite gives each new sprite the last one's Priority plus one: without
// priorities of their own, the coins and the rock end up over the player.
TEST_F(GuideExampleTest, ThePlayerIsDrawnOverTheCoinsAndTheRockOnlyWhenTheirPrioritiesAreGiven) {
    struct Case {
        const char* name;
        bool prioritiesGiven;
        int32_t coinPriority, rockPriority;
        uint32_t overRock, overCoin;
    };
    const Case cases[] = {
        {"as the guide writes it", true, 1, 1, kHero, kHero},
        {"with the player's Priority alone", false, 15, 16, kRock, kCoin},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HostObject surface = makeSurface(640, 480);
        openEvent(surface, c.prioritiesGiven);
        EXPECT_EQ(host.getInteger(player, "Priority"), 10);
        EXPECT_EQ(host.getInteger(coins.back(), "Priority"), c.coinPriority);
        EXPECT_EQ(host.getInteger(stone, "Priority"), c.rockPriority);
        host.setInteger(player, "X", 300);  // over the rock's top-left corner
        host.setInteger(player, "Y", 100);
        host.call(surface, "Update");
        EXPECT_EQ(pixel(surface, 325, 125), c.overRock);
        host.setInteger(player, "X", 150);  // over the first coin
        host.setInteger(player, "Y", 270);
        host.call(surface, "Update");
        EXPECT_EQ(pixel(surface, 165, 285), c.overCoin);
        EXPECT_EQ(pixel(surface, 10, 10), kGrass);
        closeSprites();
    }
}

// Before the open hook the surface has nothing to draw with: sprites made then
// have no image, and stay unshown after the hook; made after it (in the host's
// Open event), they show.
TEST_F(GuideExampleTest, SpritesMadeBeforeTheOpenHookNeverShowThoseMadeAfterItDo) {
    standin::Window* window = host.newWindow(640, 480);
    const HostObject surface = host.newControl(window, "SpriteSurface", 0, 0, 640, 480);
    ASSERT_NE(surface, nullptr);
    const uint32_t unpainted = window->pixel(100, 100);
    openEvent(surface, true);
    host.call(surface, "Update");
    EXPECT_EQ(window->pixel(100, 100), unpainted);  // nothing drawn before the hook
    host.openControl(surface);
    host.call(surface, "Update");
    EXPECT_EQ(window->pixel(10, 10), kGrass);  // the backdrop, once open
    EXPECT_EQ(window->pixel(70, 70), kGrass);  // but not the player made before
    const HostObject late = own(host.call<HostObject>(surface, "NewSprite", hero, 400, 400));
    host.call(surface, "Update");
    EXPECT_EQ(window->pixel(410, 410), kHero);
    host.call(late, "Close");
    closeSprites();
    host.closeControl(surface);
}

// A surface makes its image of a picture once: new pixels in a picture already
// shown change nothing; another picture assigned to Image does.
TEST_F(GuideExampleTest, ASpriteChangesItsLookOnlyThroughANewPicture) {
    const HostObject surface = makeSurface(200, 100);
    host.setInteger(surface, "Depth", 32);
    host.setPicture(surface, "Backdrop", grass);
    const HostObject look = makePicture(20, 20, kCoin);
    const HostObject s = own(host.call<HostObject>(surface, "NewSprite", look, 10, 10));
    host.call(surface, "Update");
    host.fillPicture(look, kRock);
    host.setInteger(s, "X", 50);  // drawn again, at its new place
    host.call(surface, "Update");
    EXPECT_EQ(pixel(surface, 60, 20), kCoin);
    host.setPicture(s, "Image", makePicture(20, 20, kRock));
    host.call(surface, "Update");
    EXPECT_EQ(pixel(surface, 60, 20), kRock);
    host.call(s, "Close");
}

}  // namespace
