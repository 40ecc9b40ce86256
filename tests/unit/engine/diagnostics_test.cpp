// Diagnostics through the library's code: the switches read from an environment
// block, the statistics line, the overlay in the window only, and the self-check
// over a seeded scene and a planted fault. Lines are taken from the test sink, so
// every case runs natively and under Wine alike.
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "engine/diagnostics.h"
#include "scene_fixture.h"

namespace {

using standin::HostObject;

// A planted fault: the next diagnosed composition leaves its first marked
// visible sprite undrawn, as a faulty marking would.
void skipOneDraw(SurfaceData* surface) {
    const PointerArray& list = surface->Sprites;
    for (uint32_t i = 0; i < list.count; ++i) {
        SpriteData* s = spriteAt(list, i);
        if (!s->DrawPending || !s->Visible || s->CachedImage == nullptr) continue;
        s->DrawPending = 0;
        diagnostics::setPlannedHook(nullptr);
        return;
    }
}
void plantSkippedDraw() {
    diagnostics::setPlannedHook(&skipOneDraw);
}

// The lines the diagnostics wrote during a test.
void collect(const char* line, void* context) {
    static_cast<std::vector<std::string>*>(context)->push_back(line);
}

class DiagnosticsTest : public scene_test::SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        diagnostics::setSink(&collect, &lines);
    }
    void TearDown() override {
        closeAll();
        diagnostics::setSwitches({});
        diagnostics::setSink(nullptr, nullptr);
        diagnostics::setPlannedHook(nullptr);
        SceneTest::TearDown();
    }
    // The lines starting with the prefix.
    std::vector<std::string> linesStarting(const std::string& prefix) const {
        std::vector<std::string> found;
        for (const std::string& line : lines)
            if (line.rfind(prefix, 0) == 0) found.push_back(line);
        return found;
    }
    std::vector<std::string> lines;
};

TEST_F(DiagnosticsTest, SwitchesComeFromTheEnvironmentAndTheRestIsNamedInOneLine) {
    struct Case {
        const char* name;
        std::string block;  // NAME=value strings, each ending in NUL
        bool stats, overlay, check, idle, latchKeys;
        const char* notUnderstood;  // in the one line, or null for no line
    };
    using namespace std::string_literals;
    const Case cases[] = {
        {"none", "PATH=/bin\0"s, false, false, false, false, false, nullptr},
        {"stats", "SPRITESURFACE_STATS=1\0"s, true, false, false, false, false, nullptr},
        {"all diagnostics", "SPRITESURFACE_CHECK=1\0SPRITESURFACE_OVERLAY=1\0SPRITESURFACE_STATS=1\0"s, true, true,
         true, false, false, nullptr},
        {"idle and latch", "SPRITESURFACE_IDLE=1\0SPRITESURFACE_LATCH_KEYS=1\0"s, false, false, false, true, true,
         nullptr},
        {"latch alone", "SPRITESURFACE_LATCH_KEYS=1\0SPRITESURFACE_IDLE=0\0"s, false, false, false, false, true,
         nullptr},
        {"zero and empty are off", "SPRITESURFACE_STATS=0\0SPRITESURFACE_CHECK=\0SPRITESURFACE_IDLE=\0"s, false, false,
         false, false, false, nullptr},
        {"unknown value", "SPRITESURFACE_STATS=yes\0SPRITESURFACE_CHECK=1\0"s, false, false, true, false, false,
         "not understood: SPRITESURFACE_STATS=yes;"},
        {"unknown values of the opt-ins", "SPRITESURFACE_IDLE=true\0SPRITESURFACE_LATCH_KEYS=2\0"s, false, false, false,
         false, false, "not understood: SPRITESURFACE_IDLE=true, SPRITESURFACE_LATCH_KEYS=2;"},
        {"unknown names", "SPRITESURFACE_STAT=1\0SPRITESURFACE_=\0SPRITESURFACE_LATCH=1\0"s, false, false, false, false,
         false, "not understood: SPRITESURFACE_STAT=1, SPRITESURFACE_=, SPRITESURFACE_LATCH=1;"},
        {"lower case is another variable", "spritesurface_stats=1\0spritesurface_idle=1\0"s, false, false, false, false,
         false, nullptr},
    };
    for (const Case& c : cases) {
        lines.clear();
        const std::string block = c.block + '\0';
        diagnostics::readEnvironmentBlock(block.c_str());
        const diagnostics::Switches s = diagnostics::switches();
        EXPECT_EQ(s.stats, c.stats) << c.name;
        EXPECT_EQ(s.overlay, c.overlay) << c.name;
        EXPECT_EQ(s.check, c.check) << c.name;
        EXPECT_EQ(s.idle, c.idle) << c.name;
        EXPECT_EQ(s.latchKeys, c.latchKeys) << c.name;
        EXPECT_EQ(diagnostics::active(), c.stats || c.overlay || c.check) << c.name << ": the opt-ins report nothing";
        if (c.notUnderstood == nullptr) {
            EXPECT_TRUE(lines.empty()) << c.name << ": " << (lines.empty() ? "" : lines[0]);
            continue;
        }
        ASSERT_EQ(lines.size(), 1u) << c.name;
        EXPECT_EQ(lines[0].rfind("SpriteSurface diagnostics: ", 0), 0u) << lines[0];
        EXPECT_NE(lines[0].find(c.notUnderstood), std::string::npos) << c.name << ": " << lines[0];
        EXPECT_NE(lines[0].find("understood: SPRITESURFACE_STATS, SPRITESURFACE_OVERLAY, SPRITESURFACE_CHECK, "
                                "SPRITESURFACE_IDLE and SPRITESURFACE_LATCH_KEYS, each 1 (on) or 0 (off)\n"),
                  std::string::npos)
            << lines[0];
    }
}

TEST_F(DiagnosticsTest, StatisticsLineEverySixtyFramesWithTheFramesCounts) {
    makeScene(300, 100);
    host.onCollision(control, [](HostObject, HostObject, HostObject) {});
    host.closeControl(control);  // opened again with a Collision handler, so with a tracker
    host.openControl(control);
    host.setPicture(control, "Backdrop", makePicture(64, 64, scene_test::kGround));
    SpriteData* mover = newSprite(10, 10, 20, 20, 0xC00000);
    SpriteData* still = newSprite(40, 10, 20, 20, 0x00C000);
    host.setInteger(mover->HostObject, "Group", 1);
    host.setInteger(still->HostObject, "Group", 2);
    host.onNextFrame(control, [&](HostObject) { mover->X += 1; });
    diagnostics::setSwitches({.stats = true});
    for (int k = 0; k < 59; ++k) host.call(control, "Update");
    EXPECT_TRUE(lines.empty());
    host.call(control, "Update");
    ASSERT_EQ(lines.size(), 1u);
    // The first frame copies the rebuilt screen (three cells) at once; each later
    // one erases and draws the mover, in cell 0,0 only. The one pair is considered
    // every frame; the boxes overlap while the mover passes the still sprite, at X
    // 21 to 59, and solid pictures collide wherever their boxes overlap.
    const std::regex format(
        "SpriteSurface stats: surface 0,0 300x100: 60 frames; per frame step [0-9]+\\.[0-9] us, "
        "collisions [0-9]+\\.[0-9] us, composition [0-9]+\\.[0-9] us; 60 window copies, 62 cells copied; "
        "([0-9]+) sprites erased, ([0-9]+) drawn; 60 pairs box-tested, 39 pixel-tested, 39 Collision events\n");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[0], m, format)) << lines[0];
    EXPECT_GE(std::stoi(m[1]), 59);      // the mover's, and the still sprite's when uncovered
    EXPECT_GE(std::stoi(m[2]), 60 + 1);  // and the still one's, again where the mover overlapped it
    for (int k = 0; k < 60; ++k) host.call(control, "Update");
    EXPECT_EQ(lines.size(), 2u);  // the counts start again after each line
    host.closeControl(control);
}

TEST_F(DiagnosticsTest, OverlayOutlinesTheCopiedCellsInTheWindowOnly) {
    makeScene(300, 200);
    const uint32_t magenta = 0xFF00FF, green = 0x00FF00;
    SpriteData* sprite = newSprite(10, 10, 20, 20, 0xC00000);
    frame();  // the first frame copies everything
    diagnostics::setSwitches({.overlay = true});
    sprite->X = 140;  // erased in cell 0,0, drawn in cell 1,0
    frame();
    const standin::Window* window = windowOf(control);
    struct Probe {
        int32_t x, y;
        bool outlined;
    };
    const Probe probes[] = {
        {0, 0, true},    {127, 0, true},  {0, 127, true},   {127, 127, true},  {64, 0, true},
        {0, 64, true},   {1, 1, false},   {126, 64, false}, {128, 0, true},    {255, 127, true},
        {256, 0, false}, {299, 0, false}, {0, 128, false},  {128, 128, false}, {150, 20, false},
    };
    for (const Probe& p : probes) {
        EXPECT_EQ(window->pixel(p.x, p.y) == magenta, p.outlined) << p.x << "," << p.y;
        EXPECT_NE(screenPixel(p.x, p.y), magenta) << "ScreenBuffer at " << p.x << "," << p.y;
    }
    // The outline follows the copies: cell 0,0, not copied now, gets its pixels
    // back; cell 1,0 is copied and outlined again.
    sprite->X = 150;
    frame();
    EXPECT_EQ(window->pixel(0, 0), scene_test::kGround);
    EXPECT_EQ(window->pixel(0, 64), scene_test::kGround);
    EXPECT_EQ(window->pixel(128, 64), magenta);
    EXPECT_EQ(window->pixel(255, 0), magenta);
    EXPECT_EQ(window->pixel(150, 10), 0xC00000u);
    // A frame that copies nothing leaves no outline.
    frame();
    for (const Probe& p : probes) EXPECT_EQ(window->pixel(p.x, p.y), screenPixel(p.x, p.y)) << p.x << "," << p.y;
    EXPECT_EQ(window->pixel(128, 64), scene_test::kGround);

    // A picture that shows the colour makes the overlay take another.
    newSprite(200, 150, 8, 8, magenta);
    frame();
    EXPECT_EQ(window->pixel(128, 128), green);
    EXPECT_EQ(window->pixel(200, 150), magenta);  // the sprite's own pixel
}

TEST_F(DiagnosticsTest, CheckFindsNothingInASeededSceneAndReportsAPlantedFaultOnce) {
    makeScene(400, 260);
    const std::vector<HostObject> pictureSet = {
        own(pictures::withHoles(32, 32, 0x0000C0, {pictures::Area{5, 5, 10, 20}})),
        own(pictures::frame(40, 26, 3, 0x00C000)),
        own(pictures::checker(17, 33, 4, 0x404040, pictures::kWhite)),
    };
    std::mt19937 random(20261222);
    const auto pick = [&](int32_t n) { return static_cast<int32_t>(random() % static_cast<uint32_t>(n)); };
    std::vector<SpriteData*> sprites;
    for (int k = 0; k < 60; ++k) {
        sprites.push_back(newSprite(pick(480) - 40, pick(340) - 40, pictureSet[static_cast<size_t>(pick(3))]));
        setPriority(sprites.back(), pick(4));  // equal priorities overlap often
    }
    diagnostics::setSwitches({.check = true});
    for (int f = 0; f < 60; ++f) {
        for (SpriteData* s : sprites) {
            const int roll = pick(10);
            if (roll < 5) {
                s->X += pick(9) - 4;
                s->Y += pick(9) - 4;
            } else if (roll == 5) {
                s->X = pick(600) - 100;
                s->Y = pick(400) - 80;
            } else if (roll == 6 && pick(5) == 0) {
                host.setPicture(s->HostObject, "Image", pictureSet[static_cast<size_t>(pick(3))]);
            } else if (roll == 7 && pick(5) == 0) {
                setPriority(s, pick(4));  // the screen keeps the old stacking, as it should
            }
        }
        if (pick(6) == 0) host.call(control, "Scroll", pick(81) - 40, pick(61) - 30);
        if (pick(20) == 0) host.setInteger(control, "ScrollX", surface->ScrollX + pick(21) - 10);
        frame();
    }
    ASSERT_TRUE(lines.empty()) << lines[0];

    // A lone sprite on open ground (the screen's pixel 300,200) whose draw is skipped.
    const int32_t left = surface->ScrollX, top = surface->ScrollY;
    SpriteData* lone = newSprite(left + 290, top + 200, 10, 10, 0xC00000);
    for (SpriteData* s : sprites) s->X = left + 5000;  // nothing else on screen
    frame();
    ASSERT_TRUE(lines.empty()) << lines[0];
    lone->X = left + 300;
    plantSkippedDraw();
    frame();
    ASSERT_EQ(lines.size(), 1u);
    // Pixels as the 32-bit store's value: the ignored byte, then red, green, blue.
    const std::regex format(
        "SpriteSurface check: surface 0,0 400x260: the ScreenBuffer differs from the plain "
        "composition in cell 2,1 at pixel 300,200 \\(996633, plain 0000C0\\); sprites there: "
        "#[0-9]+ priority [0-9]+ at " +
        std::to_string(left + 300) + "," + std::to_string(top + 200) + "\n");
    EXPECT_TRUE(std::regex_match(lines[0], format)) << lines[0];
    lone->X = left + 320;
    plantSkippedDraw();
    frame();
    EXPECT_EQ(lines.size(), 1u);  // once per surface

    // A window pixel changed behind the library's back, in a cell the next frame
    // does not copy.
    auto* shown = const_cast<uint8_t*>(windowOf(control)->pixels());
    shown[static_cast<size_t>(windowOf(control)->stride()) * 20 + 4 * 10] ^= 0xFF;
    lone->X = left + 322;
    frame();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].rfind("SpriteSurface check: surface 0,0 400x260: the window differs from the ScreenBuffer "
                             "in cell 0,0 at pixel 10,20 (",
                             0),
              0u)
        << lines[1];
}

}  // namespace
