// Run, Stop and Update through the host: pacing on a manual clock, one message
// per pass, what a frame whose handler stops or closes the surface still does,
// nested Run, ClickToStop and the tick count's wrap-around.
#include <functional>
#include <vector>

#include "plugin_test.h"

namespace {

using pictures::kRed;
using standin::HostObject;

// Drives a surface's frame loop through the host and judges it by what the event handlers
// recorded: how many frames and collisions came, at which ticks, and which pixels ended up in the
// window. A test makes the surface, sets onFrame and stopAt, then calls Run or Update; each
// NextFrame counts itself, runs onFrame and only then may call Stop. One derived fixture closes
// the surface from three different places in a pass. The other, built only off Windows, puts a
// scripted clock under the same handlers, so that frame times can be compared exactly.
class FrameLoopTest : public PluginTest {
protected:
    HostObject surface = nullptr;
    int frames = 0;
    int collisions = 0;
    // Runs inside each NextFrame after it is counted; stops the loop at frame `stopAt`.
    std::function<void()> onFrame;
    // Compared with the running total in `frames`, which Run does not reset: after one frame, a
    // stopAt of 3 gives two more in the next Run.
    int stopAt = 1000000;

    // A surface whose NextFrame, Collision and PaintTile events are counted.
    void makeCountingSurface(int w = 100, int h = 100, bool handleCollision = true) {
        standin::Window* window = host.newWindow(w, h);
        surface = host.newControl(window, "SpriteSurface", 0, 0, w, h);
        host.onNextFrame(surface, [this](HostObject control) {
            ++frames;
            if (onFrame) onFrame();
            if (frames >= stopAt) host.call(control, "Stop");
        });
        if (handleCollision) host.onCollision(surface, [this](HostObject, HostObject, HostObject) { ++collisions; });
        host.openControl(surface);
        // A test that wants clicks to count must set the property after this call, or its value is
        // overwritten here.
        host.setBoolean(surface, "ClickToStop", false);
    }
    void TearDown() override {
        // Skipped when the test made no surface or closed it itself. It comes before the base
        // TearDown so that the surface's references are gone by then.
        if (surface != nullptr && !host.controlClosed(surface)) host.closeControl(surface);
        PluginTest::TearDown();
    }
    // A sprite of the surface showing a solid 10 x 10 picture, in a collision group.
    HostObject addSprite(int32_t x, int32_t y, int32_t group) {
        HostObject sprite = own(host.call<HostObject>(surface, "NewSprite", makePicture(10, 10, kRed), x, y));
        host.setInteger(sprite, "Group", group);
        return sprite;
    }
};

TEST_F(FrameLoopTest, UpdatePerformsExactlyOneFrameWithItsCollisionCheck) {
    makeCountingSurface();
    addSprite(0, 0, 1);
    addSprite(5, 5, 2);
    host.call(surface, "Update");
    EXPECT_EQ(frames, 1);
    EXPECT_EQ(collisions, 1);
    // The sprites cover 0 to 9 and 5 to 14 on both axes, so they make one overlapping pair, and
    // (12, 12) belongs to the second sprite alone.
    EXPECT_EQ(windowOf(surface)->pixel(12, 12), kRed);
}

TEST_F(FrameLoopTest, StopInsideNextFrameStillChecksAndComposesThatFrame) {
    makeCountingSurface();
    addSprite(0, 0, 1);
    HostObject mover = addSprite(60, 60, 2);
    // The pair overlaps only at the position set here, not at (60, 60), so the collision count
    // shows that the check ran after the handler.
    onFrame = [&] {
        host.setInteger(mover, "X", 5);
        host.setInteger(mover, "Y", 5);
    };
    stopAt = 1;
    host.call(surface, "Run");
    EXPECT_EQ(frames, 1);
    EXPECT_EQ(collisions, 1) << "the moved sprite was checked in the frame that stopped";
    EXPECT_EQ(windowOf(surface)->pixel(12, 12), kRed) << "and drawn at its new place";
    EXPECT_NE(windowOf(surface)->pixel(65, 65), kRed);
}

// The nested Run's size check rebuilds the buffers, which remakes the backdrop
// image from the recoloured picture.
TEST_F(FrameLoopTest, RunInsideRunReturnsAfterTheSizeCheck) {
    makeCountingSurface();
    HostObject backdrop = makePicture(16, 16, kRed);
    host.setPicture(surface, "Backdrop", backdrop);
    int nestedFramesSeen = -1;
    onFrame = [&] {
        // Later frames must not come here again: they would overwrite nestedFramesSeen, which has
        // to keep the count from right after the nested Run.
        if (frames != 1) return;
        // The picture is recoloured without being set again, so green in the window can only come
        // from a rebuilt backdrop image. The narrower bounds, 90 for 100, give the size check its
        // reason to rebuild.
        host.fillPicture(backdrop, pictures::kGreen);
        host.setControlBounds(surface, 0, 0, 90, 100);
        host.call(surface, "Run");
        nestedFramesSeen = frames;
    };
    stopAt = 3;
    host.call(surface, "Run");
    EXPECT_EQ(nestedFramesSeen, 1) << "the nested Run performed no frame";
    EXPECT_EQ(frames, 3) << "the outer loop went on";
    EXPECT_EQ(windowOf(surface)->pixel(5, 5), pictures::kGreen) << "the nested Run rebuilt for the new size";
}

TEST_F(FrameLoopTest, AtMostOneMessageIsDispatchedPerPass) {
    makeCountingSurface();
    host.setInteger(surface, "FrameSpeed", 0);
    std::vector<int> ranAfterFrame;
    // Each call notes the frame count at its dispatch. Two messages handled in one pass would note
    // the same number and fail the strict comparisons below.
    for (int i = 0; i < 3; ++i) host.postCall([&] { ranAfterFrame.push_back(frames); });
    stopAt = 6;
    host.call(surface, "Run");
    ASSERT_EQ(ranAfterFrame.size(), 3u);
    EXPECT_GE(ranAfterFrame[0], 1);
    EXPECT_LT(ranAfterFrame[0], ranAfterFrame[1]);
    EXPECT_LT(ranAfterFrame[1], ranAfterFrame[2]);
#ifndef _WIN32
    EXPECT_EQ(ranAfterFrame, (std::vector<int>{1, 2, 3})) << "a frame every pass, a message after each";
#endif
}

TEST_F(FrameLoopTest, StopFromAMessageHandlerEndsTheLoop) {
    makeCountingSurface();
    host.setInteger(surface, "FrameSpeed", -1);
    // Posted before Run, so it waits in the queue until the first pass has done its frame; hence
    // one frame, not none.
    host.postCall([&] { host.call(surface, "Stop"); });
    host.call(surface, "Run");
    EXPECT_EQ(frames, 1);
    // Stop outside the loop changes nothing: the next Run runs.
    host.call(surface, "Stop");
    stopAt = 3;
    host.call(surface, "Run");
    EXPECT_EQ(frames, 3);
}

TEST_F(FrameLoopTest, RunAndUpdateHoldAReferenceOnTheControlWhileTheyRun) {
    makeCountingSurface();
    const int outside = host.refCount(surface);
    std::vector<int> inside;
    onFrame = [&] { inside.push_back(host.refCount(surface)); };
    stopAt = 1;
    host.call(surface, "Run");
    // `frames` is already past stopAt, so this Update's handler calls Stop as well, with no loop
    // running.
    host.call(surface, "Update");
    EXPECT_EQ(inside, (std::vector<int>{outside + 1, outside + 1}));
    EXPECT_EQ(host.refCount(surface), outside);
}

// Where the program closes the surface while its loop runs.
enum class CloseFrom { NextFrame, Collision, Message };

class FrameLoopCloseTest : public FrameLoopTest, public ::testing::WithParamInterface<CloseFrom> {};

TEST_P(FrameLoopCloseTest, TheLoopEndsWithThePassAndLeavesTheReleasedSurfaceAlone) {
    makeCountingSurface();
    addSprite(0, 0, 1);
    addSprite(5, 5, 2);
    addSprite(8, 8, 3);
    auto close = [&] { host.closeControl(surface); };
    switch (GetParam()) {
        case CloseFrom::NextFrame: onFrame = close; break;
        case CloseFrom::Collision:
            // This replaces the fixture's counting handler, so it has to count for itself.
            host.onCollision(surface, [&](HostObject, HostObject, HostObject) {
                ++collisions;
                close();
            });
            break;
        case CloseFrom::Message: host.postCall(close); break;
    }
    // stopAt keeps its high default here, so it is the close that has to end the loop.
    host.call(surface, "Run");
    EXPECT_EQ(frames, 1);
    // All three pairs of sprites overlap. A close in NextFrame comes before the check (0 events),
    // one in Collision cuts it off after the first event (1), and a message is handled after the
    // whole frame (3).
    EXPECT_EQ(collisions, GetParam() == CloseFrom::NextFrame ? 0 : GetParam() == CloseFrom::Collision ? 1 : 3);
    // Methods of the closed surface do nothing.
    host.call(surface, "Run");
    host.call(surface, "Update");
    host.call(surface, "Scroll", int32_t{10}, int32_t{0});
    host.call(surface, "PaintTile", int32_t{0}, int32_t{0});
    EXPECT_EQ(frames, 1);
    EXPECT_EQ(host.call<int32_t>(surface, "KeyTest", int32_t{0}), 0);
}

INSTANTIATE_TEST_SUITE_P(Closing, FrameLoopCloseTest,
                         ::testing::Values(CloseFrom::NextFrame, CloseFrom::Collision, CloseFrom::Message),
                         [](const ::testing::TestParamInfo<CloseFrom>& info) {
                             switch (info.param) {
                                 case CloseFrom::NextFrame: return "FromNextFrame";
                                 case CloseFrom::Collision: return "FromCollision";
                                 default: return "FromAMessage";
                             }
                         });

#ifndef _WIN32

// The stand-in's manual clock: each read advances it by one millisecond (or as
// `jump` says) and is counted; after `passLimit` reads the loop is stopped, so
// that a loop that stops framing cannot hang the test.
class ManualClockTest : public FrameLoopTest {
protected:
    uint32_t ticks = 0;
    int reads = 0;
    // Far above what the tests need: the longest, with the jump over the wrap, takes 275 reads.
    int passLimit = 10000;
    std::function<uint32_t(uint32_t)> advance = [](uint32_t t) { return t + 1; };
    std::vector<uint32_t> frameTicks;
    std::vector<int> frameReads;

    static void onRead(void* context) {
        auto* self = static_cast<ManualClockTest*>(context);
        self->ticks = self->advance(self->ticks);
        Win32SubSetTickCount(self->ticks);
        // The clock is started before the surface exists, hence the null test.
        if (++self->reads >= self->passLimit && self->surface != nullptr) self->host.call(self->surface, "Stop");
    }
    void startClock(uint32_t start) {
        ticks = start;
        Win32SubSetTickCount(start);
        Win32SubUseManualClock(TRUE);
        Win32SubSetTickHook(&ManualClockTest::onRead, this);
    }
    void makeRecordingSurface(int32_t frameSpeed) {
        makeCountingSurface();
        host.setInteger(surface, "FrameSpeed", frameSpeed);
        onFrame = [this] {
            frameTicks.push_back(ticks);
            frameReads.push_back(reads);
        };
    }
    void TearDown() override {
        // The hook holds a bare pointer to this fixture and must be gone before the fixture is.
        Win32SubSetTickHook(nullptr, nullptr);
        Win32SubUseManualClock(FALSE);
        FrameLoopTest::TearDown();
    }
};

TEST_F(ManualClockTest, FrameSpeedThreeStartsAFrameEvery50Ticks) {
    startClock(1000);
    makeRecordingSurface(3);
    stopAt = 4;
    host.call(surface, "Run");
    EXPECT_EQ(frameTicks, (std::vector<uint32_t>{1001, 1051, 1101, 1151}));
}

TEST_F(ManualClockTest, ALongFrameDelaysTheNextAndMissedFramesAreNotMadeUp) {
    startClock(1000);
    makeRecordingSurface(3);
    onFrame = [this] {
        frameTicks.push_back(ticks);
        // `ticks` and the clock move together, since onRead computes the next value from `ticks`.
        // The frame at 1001 ends at 1171, the next read, 1172, is overdue and frames at once, and
        // the following frame is due 50 later, at 1222.
        if (frameTicks.size() == 1) Win32SubSetTickCount(ticks += 170);  // three intervals and more
    };
    stopAt = 3;
    host.call(surface, "Run");
    EXPECT_EQ(frameTicks, (std::vector<uint32_t>{1001, 1172, 1222}));
}

TEST_F(ManualClockTest, ZeroAndNegativeFrameSpeedsFrameOnEveryPass) {
    for (int32_t speed : {0, -1, -100000}) {
        startClock(5000);
        reads = 0;
        frames = 0;
        frameReads.clear();
        makeRecordingSurface(speed);
        stopAt = 6;
        host.call(surface, "Run");
        // Equal steps of one also show that a pass reads the clock exactly once.
        EXPECT_EQ(frameReads, (std::vector<int>{1, 2, 3, 4, 5, 6})) << "FrameSpeed " << speed;
        host.closeControl(surface);
    }
}

TEST_F(ManualClockTest, FramesFollowOnEveryPassInTheLastIntervalBeforeTheWrap) {
    startClock(0xFFFFFFD0u);  // the first read is 2^32 - 47: its due time wraps to 3
    makeRecordingSurface(3);
    stopAt = 50;
    host.call(surface, "Run");
    std::vector<uint32_t> expected;
    // Unsigned overflow to 0 ends this loop. The last of these frames, at 2^32 - 1, is due again
    // at 49, which lies past the wrap, so pacing resumes there.
    for (uint32_t t = 0xFFFFFFD1u; t != 0; ++t) expected.push_back(t);  // 47 frames, one per pass
    expected.insert(expected.end(), {49, 99, 149});                     // then paced from 2^32 - 1
    EXPECT_EQ(frameTicks, expected);
}

TEST_F(ManualClockTest, ATickCountThatJumpsOverTheWrapKeepsFramesComing) {
    startClock(0xFFFFFF00u);
    // The frame at 0xFFFFFFC9 makes the next due at 0xFFFFFFFB, but the clock skips from
    // 0xFFFFFFE0 to 0x20. Compared only with that due time, 0x20 would look early for almost the
    // whole tick range; the test wants a frame there and the next 50 later, at 0x52.
    advance = [](uint32_t t) { return t == 0xFFFFFFE0u ? 0x20u : t + 1; };
    makeRecordingSurface(3);
    stopAt = 7;
    host.call(surface, "Run");
    EXPECT_EQ(frameTicks,
              (std::vector<uint32_t>{0xFFFFFF01u, 0xFFFFFF33u, 0xFFFFFF65u, 0xFFFFFF97u, 0xFFFFFFC9u, 0x20u, 0x52u}));
}

TEST_F(ManualClockTest, ANegativeFrameSpeedFramesOnEveryPassAcrossTheWrap) {
    startClock(0xFFFFFFF0u);
    makeRecordingSurface(-1);
    stopAt = 40;
    host.call(surface, "Run");
    ASSERT_EQ(frameTicks.size(), 40u);
    // The expected value wraps too: frame 15 is at tick 0.
    for (size_t k = 0; k < frameTicks.size(); ++k)
        EXPECT_EQ(frameTicks[k], 0xFFFFFFF1u + static_cast<uint32_t>(k)) << "frame " << k;
}

TEST_F(ManualClockTest, ClickToStopWithTheButtonDownPerformsOneFrame) {
    startClock(100);
    makeRecordingSurface(3);
    host.setMouseButton(true);
    host.setBoolean(surface, "ClickToClose", true);
    host.call(surface, "Run");
    EXPECT_EQ(frames, 1);
    EXPECT_EQ(reads, 1) << "the loop ended in its first pass";

    host.setBoolean(surface, "ClickToStop", false);
    // The total includes the frame of the first Run, so this one performs two.
    stopAt = 3;
    host.call(surface, "Run");
    EXPECT_EQ(frames, 3) << "without ClickToStop the button does not stop the loop";
    host.setMouseButton(false);
}

TEST_F(ManualClockTest, AClickDuringTheLoopEndsItAfterThatPass) {
    startClock(100);
    makeRecordingSurface(0);
    host.setBoolean(surface, "ClickToStop", true);
    // Replaces the recording handler. Were the click ignored, only passLimit would end the loop,
    // with far more than 4 frames.
    onFrame = [this] {
        if (frames == 4) host.setMouseButton(true);
    };
    host.call(surface, "Run");
    EXPECT_EQ(frames, 4);
    host.setMouseButton(false);
}

#endif

}  // namespace
