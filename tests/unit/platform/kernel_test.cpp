// The stand-in's manual clock, its tick hook, and the captured debugger output.
#ifndef _WIN32
#include <gtest/gtest.h>

#include <string>

#include "win32sub_control.h"

namespace {

class ManualClock : public testing::Test {
protected:
    void SetUp() override { Win32SubUseManualClock(TRUE); }
    void TearDown() override {
        Win32SubSetTickHook(nullptr, nullptr);
        Win32SubUseManualClock(FALSE);
    }
};

TEST_F(ManualClock, HoldsItsValueUntilSetOrAdvancedAndWraps) {
    Win32SubSetTickCount(1000);
    EXPECT_EQ(GetTickCount(), 1000u);
    EXPECT_EQ(GetTickCount(), 1000u);
    Win32SubAdvanceTickCount(16);
    EXPECT_EQ(GetTickCount(), 1016u);
    Win32SubSetTickCount(0xFFFFFFF0u);
    Win32SubAdvanceTickCount(0x20);
    EXPECT_EQ(GetTickCount(), 0x10u);
}

// A hook that advances the clock by the step it is given.
void advanceBy(void* step) {
    Win32SubAdvanceTickCount(*static_cast<DWORD*>(step));
}

TEST_F(ManualClock, HookRunsBeforeEachReadAnswers) {
    DWORD step = 5;
    Win32SubSetTickCount(100);
    Win32SubSetTickHook(&advanceBy, &step);
    EXPECT_EQ(GetTickCount(), 105u);
    EXPECT_EQ(GetTickCount(), 110u);
    EXPECT_EQ(Win32SubPeekTickCount(), 110u) << "peeking runs no hook";
    Win32SubSetTickHook(nullptr, nullptr);
    EXPECT_EQ(GetTickCount(), 110u);
    // Posting a message stamps it with the time but runs no hook.
    Win32SubSetTickHook(&advanceBy, &step);
    Win32SubPostMessage(nullptr, WM_USER, 0, 0);
    Win32SubSetTickHook(nullptr, nullptr);
    MSG msg{};
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.time, 110u);
    EXPECT_EQ(GetTickCount(), 110u);
    // The monotonic clock does not run the hook.
    Win32SubSetTickHook(&advanceBy, &step);
    Win32SubUseManualClock(FALSE);
    GetTickCount();
    Win32SubUseManualClock(TRUE);
    Win32SubSetTickHook(nullptr, nullptr);
    EXPECT_EQ(GetTickCount(), 110u);
}

TEST(DebugOutput, TextsAreCollectedUntilCleared) {
    Win32SubClearDebugText();
    OutputDebugStringA("srcDC is nil");
    OutputDebugStringA(nullptr);
    OutputDebugStringA("g is nil\n");
    EXPECT_EQ(std::string(Win32SubDebugText()), "srcDC is nilg is nil\n");
    Win32SubClearDebugText();
    EXPECT_EQ(std::string(Win32SubDebugText()), "");
}

}  // namespace
#endif
