// KeyTest with SPRITESURFACE_LATCH_KEYS=1: a key that went down in a key message
// the loop took since the previous frame's sample is down in the next sample,
// even if it is up again by then; a held key, a KeyTest outside the loop and the
// codes without a key read as before.
#include <set>
#include <vector>

#include "plugin_switches.h"

namespace {

using standin::HostObject;

constexpr int kVkA = 0x41;

class KeyLatchTest : public SwitchedPluginTest {
protected:
    HostObject surface = nullptr;
    int frames = 0;
    std::vector<std::vector<int32_t>> seen;  // per frame, the answers of its KeyTest calls
    std::function<void()> onFrame;           // runs inside each NextFrame, after it is counted

    // Starts the plug-in with the latch switch on or off, and a surface at
    // `frameSpeed` whose NextFrame tests the A key twice, then stops at `stopAt`.
    void start(bool latch, int32_t frameSpeed, int stopAt) {
        if (surface != nullptr) expectCleanLifetimes();
        startWith({{"SPRITESURFACE_LATCH_KEYS", latch ? "1" : "0"}});
        surface = makeSurface(64, 64);
        host.setBoolean(surface, "ClickToStop", false);
        host.setInteger(surface, "FrameSpeed", frameSpeed);
        frames = 0;
        seen.clear();
        onFrame = nullptr;
        host.onNextFrame(surface, [this, stopAt](HostObject control) {
            ++frames;
            seen.push_back({keyTest(0)});
            if (onFrame) onFrame();
            seen.back().push_back(keyTest(0));
            if (frames == stopAt) host.call(control, "Stop");
        });
    }
    // Queues a press and a release of the key, and a message that notes how many
    // frames came before the loop took them.
    void queueTap(int virtualKey, int* framesBefore) {
        host.postKey(virtualKey, true);
        host.postKey(virtualKey, false);
        host.postCall([this, framesBefore] { *framesBefore = frames; });
    }
    int32_t keyTest(int32_t code) { return host.call<int32_t>(surface, "KeyTest", code); }
    void TearDown() override {
        for (int key = 0; key < 256; ++key) host.setKeyState(key, false);
        SwitchedPluginTest::TearDown();
    }
};

// A tap queued in the first frame is taken long before the second, 100 ms later.
TEST_F(KeyLatchTest, ATapBetweenTwoSamplesIsSeenByExactlyTheNextFrame) {
    for (const bool latch : {false, true}) {
        start(latch, 6, 4);
        int takenAfter = -1;
        onFrame = [&] {
            if (frames == 1) queueTap(kVkA, &takenAfter);
        };
        host.call(surface, "Run");
        ASSERT_GE(takenAfter, 1) << "latch " << latch;
        std::vector<std::vector<int32_t>> expected(4, {0, 0});
        if (latch && takenAfter < 4) expected[takenAfter] = {1, 1};
        EXPECT_EQ(seen, expected) << "latch " << latch << ", tap taken after frame " << takenAfter;
    }
}

TEST_F(KeyLatchTest, AHeldKeyReadsAsBefore) {
    for (const bool latch : {false, true}) {
        start(latch, 0, 4);
        host.setKeyState(kVkA, true);
        onFrame = [&] {
            if (frames == 2) host.setKeyState(kVkA, false);
        };
        host.call(surface, "Run");
        EXPECT_EQ(seen, (std::vector<std::vector<int32_t>>{{1, 1}, {1, 1}, {0, 0}, {0, 0}})) << "latch " << latch;
    }
}

TEST_F(KeyLatchTest, ATapOutsideARunningLoopIsNotLatched) {
    start(true, 0, 2);
    host.setKeyState(kVkA, true);
    EXPECT_EQ(keyTest(0), 1) << "outside the loop KeyTest samples the keyboard of the moment";
    host.setKeyState(kVkA, false);
    EXPECT_EQ(keyTest(0), 0);
    // Taken by the host's own pump, outside the loop.
    host.postKey(kVkA, true);
    host.postKey(kVkA, false);
    host.pumpMessages();
    EXPECT_EQ(keyTest(0), 0);
    host.call(surface, "Run");
    EXPECT_EQ(seen, (std::vector<std::vector<int32_t>>{{0, 0}, {0, 0}})) << "the loop starts with nothing latched";
    // A press taken in the loop's last pass is forgotten with the loop.
    seen.clear();
    frames = 0;
    onFrame = [&] {
        if (frames == 2) host.postKey(kVkA, true);
    };
    host.call(surface, "Run");
    host.setKeyState(kVkA, false);
    EXPECT_EQ(keyTest(0), 0);
    seen.clear();
    frames = 0;
    onFrame = nullptr;
    host.call(surface, "Run");
    EXPECT_EQ(seen, (std::vector<std::vector<int32_t>>{{0, 0}, {0, 0}}));
}

// Every virtual key tapped in one frame: the next frame holds exactly the codes
// that every key held down gives, and codes without a key or out of range stay false.
TEST_F(KeyLatchTest, EveryTappedKeySetsTheCodesAHeldKeyWouldAndNoOther) {
    start(true, 16, 3);
    std::set<int32_t> paired;
    for (int key = 1; key < 256; ++key) host.setKeyState(key, true);
    for (int32_t code = 0; code < 256; ++code)
        if (keyTest(code) != 0) paired.insert(code);
    for (int key = 1; key < 256; ++key) host.setKeyState(key, false);
    ASSERT_EQ(paired.size(), 98u);

    int takenAfter = -1;
    std::vector<std::set<int32_t>> held;
    std::vector<int32_t> outside;
    onFrame = [&] {
        if (frames == 1) {
            for (int key = 1; key < 256; ++key) {
                host.postKey(key, true);
                host.postKey(key, false);
            }
            host.postCall([&] { takenAfter = frames; });
        }
        std::set<int32_t> now;
        for (int32_t code = 0; code < 256; ++code)
            if (keyTest(code) != 0) now.insert(code);
        held.push_back(now);
        for (int32_t code : {-1, 256, INT32_MIN, INT32_MAX}) outside.push_back(keyTest(code));
    };
    host.call(surface, "Run");
    ASSERT_EQ(takenAfter, 1) << "every tap was taken before the second frame";
    ASSERT_EQ(held.size(), 3u);
    EXPECT_TRUE(held[0].empty());
    EXPECT_EQ(held[1], paired);
    EXPECT_TRUE(held[2].empty());
    EXPECT_EQ(outside, std::vector<int32_t>(12, 0));
}

// A loop of another surface run from a NextFrame handler takes the tap: both
// loops' next frames see it.
TEST_F(KeyLatchTest, NestedLoopsOfTwoSurfacesEachSeeATapEitherTook) {
    start(true, 0, 3);
    const HostObject inner = makeSurface(32, 32);
    host.setBoolean(inner, "ClickToStop", false);
    host.setInteger(inner, "FrameSpeed", 6);
    int innerFrames = 0;
    int takenAfter = -1;
    std::vector<int32_t> innerSeen;
    host.onNextFrame(inner, [&](HostObject control) {
        ++innerFrames;
        innerSeen.push_back(host.call<int32_t>(control, "KeyTest", int32_t{0}));
        if (innerFrames == 1) {
            host.postKey(kVkA, true);
            host.postKey(kVkA, false);
            host.postCall([&] { takenAfter = innerFrames; });
        }
        if (innerFrames == 3) host.call(control, "Stop");
    });
    onFrame = [&] {
        if (frames == 1) host.call(inner, "Run");
    };
    host.call(surface, "Run");
    ASSERT_EQ(takenAfter, 1);
    EXPECT_EQ(innerSeen, (std::vector<int32_t>{0, 1, 0}));
    EXPECT_EQ(seen, (std::vector<std::vector<int32_t>>{{0, 0}, {1, 1}, {0, 0}})) << "the outer loop's next frame";
}

#ifndef _WIN32
// The stand-in's keyboard state follows the key messages taken: a key held over
// a sample whose repeats come before its release is not pressed again.
TEST_F(KeyLatchTest, RepeatsOfAKeyHeldOverASampleAreNotPresses) {
    constexpr LPARAM kRepeat = 0x40000001;  // previous state down, repeat count 1
    start(true, 6, 3);
    onFrame = [&] {
        if (frames == 1) host.postKey(kVkA, true);
        if (frames != 2) return;
        Win32SubPostMessage(nullptr, WM_KEYDOWN, kVkA, kRepeat);
        Win32SubPostMessage(nullptr, WM_KEYDOWN, kVkA, kRepeat);
        host.postKey(kVkA, false);
    };
    host.call(surface, "Run");
    EXPECT_EQ(seen, (std::vector<std::vector<int32_t>>{{0, 0}, {1, 1}, {0, 0}}));
}
#endif

}  // namespace
