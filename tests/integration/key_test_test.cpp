// KeyTest through the host: answers as whole 0 or 1, a fresh sample on each call
// while the loop is not running, one sample per frame while it runs.
#include <vector>

#include "plugin_test.h"

namespace {

using standin::HostObject;

constexpr int kVkA = 0x41;

class KeyTestTest : public PluginTest {
protected:
    HostObject surface = nullptr;
    void SetUp() override {
        PluginTest::SetUp();
        surface = makeSurface(64, 64);
        // With ClickToStop off, only the handler's own Stop call is meant to end the loops below.
        host.setBoolean(surface, "ClickToStop", false);
    }
    // Releases the whole range of virtual keys, because tests may end with keys held, and does so
    // before the base class tears down the host setup.
    void TearDown() override {
        for (int key = 0; key < 256; ++key) host.setKeyState(key, false);
        PluginTest::TearDown();
    }
    int32_t keyTest(int32_t code) { return host.call<int32_t>(surface, "KeyTest", code); }
};

TEST_F(KeyTestTest, AnswersFromTheKeyboardOfTheMomentWhileNotRunning) {
    EXPECT_EQ(keyTest(0), 0);
    host.setKeyState(kVkA, true);
    EXPECT_EQ(keyTest(0), 1);
    host.setKeyState(kVkA, false);
    EXPECT_EQ(keyTest(0), 0) << "two calls in a row see the change";

    host.setKeyState(VK_RETURN, true);
    // One virtual key answers to two codes, so both must follow it, while code 0, paired with the
    // A key, stays up.
    EXPECT_EQ(keyTest(36), 1);
    EXPECT_EQ(keyTest(76), 1) << "both Enter codes";
    EXPECT_EQ(keyTest(0), 0);
}

TEST_F(KeyTestTest, UnpairedAndOutOfRangeCodesAreFalse) {
    // With every key held, a 0 can come only from the code having no key, not from a key that is
    // up.
    for (int key = 1; key < 256; ++key) host.setKeyState(key, true);
    for (int32_t code : {55, 10, 127, 255, -1, 256, 1 << 20, INT32_MIN, INT32_MAX})
        EXPECT_EQ(keyTest(code), 0) << "code " << code;
    // A code that does have a key reads 1, which shows that the held keys reached KeyTest at all.
    EXPECT_EQ(keyTest(53), 1);
}

TEST_F(KeyTestTest, WhileRunningEveryCallInAFrameSeesThatFramesSample) {
    host.setInteger(surface, "FrameSpeed", 0);
    host.setKeyState(kVkA, true);
    std::vector<int32_t> seen;
    int frames = 0;
    host.onNextFrame(surface, [&](HostObject control) {
        ++frames;
        seen.push_back(keyTest(0));
        // Leaves the key down only after frame 2: the samples of frames 1, 2 and 3 are then 1, 0
        // and 1, and each shows twice in the expected list.
        host.setKeyState(kVkA, frames == 2);
        seen.push_back(keyTest(0));
        if (frames == 3) host.call(control, "Stop");
    });
    host.call(surface, "Run");
    EXPECT_EQ(seen, (std::vector<int32_t>{1, 1, 0, 0, 1, 1}));
    host.setKeyState(kVkA, false);
    EXPECT_EQ(keyTest(0), 0) << "after the loop, samples are fresh again";
}

TEST_F(KeyTestTest, UpdateOutsideTheLoopLeavesKeyTestSamplingAfresh) {
    host.setKeyState(kVkA, true);
    std::vector<int32_t> seen;
    host.onNextFrame(surface, [&](HostObject) {
        seen.push_back(keyTest(0));
        host.setKeyState(kVkA, false);
        seen.push_back(keyTest(0));
    });
    // Update raises NextFrame without Run, so the second answer already sees the release.
    host.call(surface, "Update");
    EXPECT_EQ(seen, (std::vector<int32_t>{1, 0}));
}

TEST_F(KeyTestTest, UpdateInsideTheLoopTakesAFreshSampleForTheLoop) {
    host.setInteger(surface, "FrameSpeed", 0);
    std::vector<int32_t> seen;
    int depth = 0;
    host.onNextFrame(surface, [&](HostObject control) {
        seen.push_back(keyTest(0));
        // Update below raises NextFrame again inside this handler. The inner call records one
        // answer and returns here; without the guard it would call Update in turn and recurse.
        if (depth > 0) return;
        ++depth;
        // Pressed after the outer frame's sample, so the next answer is still 0. The inner frame
        // then samples 1, and the outer handler reads that 1 once Update returns.
        host.setKeyState(kVkA, true);
        seen.push_back(keyTest(0));
        host.call(control, "Update");
        seen.push_back(keyTest(0));
        --depth;
        host.call(control, "Stop");
    });
    host.call(surface, "Run");
    EXPECT_EQ(seen, (std::vector<int32_t>{0, 0, 1, 1})) << "the inner frame's sample serves the rest of the outer one";
}

#ifndef _WIN32
TEST_F(KeyTestTest, TheSampleFollowsTheKeyMessagesTheLoopHasTaken) {
    host.setInteger(surface, "FrameSpeed", 0);
    // The press is only queued here, so the first frame samples the key as up and the second as
    // down.
    host.postKey(kVkA, true);
    std::vector<int32_t> seen;
    host.onNextFrame(surface, [&](HostObject control) {
        seen.push_back(keyTest(0));
        if (seen.size() == 2) host.call(control, "Stop");
    });
    host.call(surface, "Run");
    EXPECT_EQ(seen, (std::vector<int32_t>{0, 1})) << "the key message is taken after the first frame";
}
#endif

}  // namespace
