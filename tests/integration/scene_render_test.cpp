// Incremental composition against a fresh full render: two surfaces show the
// same scene; one is composed frame by frame as the scene changes (moves on and
// off the screen, picture changes, scrolls), the other has its buffers rebuilt
// before every frame, so that it draws everything anew. Their windows must agree
// pixel for pixel after every frame.
#include <random>
#include <string>
#include <vector>

#include "plugin_test.h"

namespace {

using standin::HostObject;

class SceneRenderTest : public PluginTest {
protected:
    struct Scene {
        HostObject control = nullptr;
        std::vector<HostObject> sprites;
    };

    Scene makeScene(HostObject backdrop) {
        Scene scene;
        scene.control = makeSurface(230, 150);
        host.setInteger(scene.control, "Depth", 32);
        host.setPicture(scene.control, "Backdrop", backdrop);
        return scene;
    }
    void addSprite(Scene& scene, HostObject picture, int32_t x, int32_t y) {
        scene.sprites.push_back(own(host.call<HostObject>(scene.control, "NewSprite", picture, x, y)));
    }
    // The first pixel where the two controls' windows differ, or "" when none does.
    std::string firstDifference(const Scene& a, const Scene& b) const {
        const standin::Window* wa = windowOf(a.control);
        const standin::Window* wb = windowOf(b.control);
        for (int32_t y = 0; y < 150; ++y)
            for (int32_t x = 0; x < 230; ++x)
                if (wa->pixel(x, y) != wb->pixel(x, y))
                    return std::to_string(x) + "," + std::to_string(y) + ": incremental " +
                           std::to_string(wa->pixel(x, y)) + ", full " + std::to_string(wb->pixel(x, y));
        return "";
    }
};

TEST_F(SceneRenderTest, IncrementalFramesEqualAFullRenderOfTheSameScene) {
    using pictures::Area;
    std::vector<HostObject> pictureSet = {
        own(pictures::solid(24, 18, pictures::kRed)),
        own(pictures::withHoles(30, 30, pictures::kBlue, {Area{5, 5, 10, 20}, Area{20, 0, 10, 4}})),
        own(pictures::frame(40, 26, 3, pictures::kGreen)),
        own(pictures::checker(17, 33, 4, 0x404040, pictures::kWhite)),
        own(pictures::solid(9, 70, 0x00C0C0)),
    };
    HostObject backdrop = own(pictures::checker(48, 40, 8, 0x806040, 0x204080));
    Scene incremental = makeScene(backdrop);
    Scene full = makeScene(backdrop);

    std::mt19937 rng(20261222);
    auto pick = [&](int32_t n) { return static_cast<int32_t>(rng() % static_cast<uint32_t>(n)); };
    for (int k = 0; k < 14; ++k) {
        HostObject picture = pictureSet[pick(static_cast<int32_t>(pictureSet.size()))];
        const int32_t x = pick(300) - 40;
        const int32_t y = pick(220) - 40;
        addSprite(incremental, picture, x, y);
        addSprite(full, picture, x, y);
    }

    for (int frame = 0; frame < 120; ++frame) {
        // The same changes to both scenes.
        std::vector<int32_t> scroll = {0, 0};
        if (pick(6) == 0) scroll = {pick(161) - 80, pick(101) - 50};
        struct Change {
            size_t sprite;
            int kind;
            int32_t a, b;
            HostObject picture;
        };
        std::vector<Change> changes;
        for (size_t s = 0; s < incremental.sprites.size(); ++s) {
            const int roll = pick(10);
            if (roll < 4)
                changes.push_back({s, 0, pick(9) - 4, pick(9) - 4, nullptr});  // a small move
            else if (roll == 4)
                changes.push_back({s, 1, pick(400) - 100, pick(300) - 80, nullptr});  // a jump
            else if (roll == 5 && pick(4) == 0)
                changes.push_back({s, 2, 0, 0, pick(3) == 0 ? nullptr : pictureSet[pick(5)]});  // a picture change
        }
        for (Scene* scene : {&incremental, &full}) {
            if (scroll[0] != 0 || scroll[1] != 0) host.call(scene->control, "Scroll", scroll[0], scroll[1]);
            for (const Change& c : changes) changeSprite(scene->sprites[c.sprite], c.kind, c.a, c.b, c.picture);
        }
        host.call(incremental.control, "Update");
        host.setInteger(full.control, "Depth", 16);  // two rebuilds: everything is drawn anew
        host.setInteger(full.control, "Depth", 32);
        host.call(full.control, "Update");
        const std::string difference = firstDifference(incremental, full);
        ASSERT_EQ(difference, "") << "frame " << frame;
    }
    for (Scene* scene : {&incremental, &full})
        for (HostObject sprite : scene->sprites) host.call(sprite, "Close");
}

}  // namespace
