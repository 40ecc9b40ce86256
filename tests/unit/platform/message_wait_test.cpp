// The stand-in's message wait and its messages that arrive after a delay: what
// ends a wait, how far it moves the manual clock, and the order of arrivals.
#ifndef _WIN32
#include <gtest/gtest.h>

#include <vector>

#include "win32sub_control.h"

namespace {

// Drives MsgWaitForMultipleObjectsEx on a manual clock, so a wait moves the tick count instead of
// sleeping and the tests can expect exact times. A test posts messages at once or with a delay,
// calls wait(), then reads the tick count and the queue to see what ended the wait and when. The
// fixture starts the clock at 1000, and most expected times count from there. The last test
// switches to the monotonic clock, where only lower bounds on the elapsed time hold.
constexpr DWORD kAnyInput = QS_KEY | QS_MOUSEMOVE | QS_MOUSEBUTTON | QS_POSTMESSAGE | QS_TIMER | QS_PAINT;

class MessageWait : public testing::Test {
protected:
    void SetUp() override {
        Win32SubResetThreadInput();
        Win32SubUseManualClock(TRUE);
        Win32SubSetTickCount(1000);
    }
    // Empties the queue and gives up the manual clock, so a later test in the same process does
    // not inherit leftover messages or a stopped clock.
    void TearDown() override {
        Win32SubResetThreadInput();
        Win32SubUseManualClock(FALSE);
    }
    // With no handles to wait for, WAIT_OBJECT_0 can only mean input. The default flag lets
    // messages already looked at end the wait; tests about new input pass 0 instead.
    static DWORD wait(DWORD milliseconds, DWORD mask = kAnyInput, DWORD flags = MWMO_INPUTAVAILABLE) {
        return MsgWaitForMultipleObjectsEx(0, nullptr, milliseconds, mask, flags);
    }
    // The messages taken from the queue, as (message, time) pairs.
    static std::vector<std::pair<UINT, DWORD>> takeAll() {
        std::vector<std::pair<UINT, DWORD>> taken;
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) taken.emplace_back(msg.message, msg.time);
        return taken;
    }
};

TEST_F(MessageWait, ATimeoutAdvancesTheManualClockByTheWholeTime) {
    EXPECT_EQ(wait(16), WAIT_TIMEOUT);
    EXPECT_EQ(GetTickCount(), 1016u);
    EXPECT_EQ(wait(0), WAIT_TIMEOUT);
    EXPECT_EQ(GetTickCount(), 1016u);
    // 8 ticks before the 32-bit wrap, so 20 ms more end at 20 - 8 = 12.
    Win32SubSetTickCount(0xFFFFFFF8u);
    EXPECT_EQ(wait(20), WAIT_TIMEOUT);
    EXPECT_EQ(GetTickCount(), 12u) << "across the wrap";
}

TEST_F(MessageWait, AMessageArrivingDuringTheWaitEndsItAtItsArrival) {
    Win32SubPostMessageAfter(30, nullptr, WM_USER, 7, 0);
    EXPECT_EQ(Win32SubQueueLength(), 0u) << "not yet arrived";
    EXPECT_EQ(wait(100), WAIT_OBJECT_0);
    EXPECT_EQ(GetTickCount(), 1030u);
    // The message carries the tick of its arrival, 1030, not the 1000 at which it was posted.
    EXPECT_EQ(takeAll(), (std::vector<std::pair<UINT, DWORD>>{{WM_USER, 1030u}}));
    // One arriving after the timeout leaves the wait to time out, and arrives later.
    Win32SubPostMessageAfter(50, nullptr, WM_USER, 0, 0);
    // The clock stands at 1030, so the message is due at 1080 while this wait gives up at 1050.
    EXPECT_EQ(wait(20), WAIT_TIMEOUT);
    EXPECT_EQ(GetTickCount(), 1050u);
    EXPECT_EQ(Win32SubQueueLength(), 0u);
    // 1050 + 30 is exactly 1080: a message arrives on its due tick, not one later.
    Win32SubAdvanceTickCount(30);
    EXPECT_EQ(Win32SubQueueLength(), 1u) << "advancing the clock lets it arrive";
}

TEST_F(MessageWait, OnlyInputOfTheMasksKindsEndsAWait) {
    struct Case {
        const char* name;
        UINT message;
        DWORD mask;
        bool ends;
    };
    const Case cases[] = {
        {"key for keys", WM_KEYDOWN, QS_KEY, true},
        {"key for posted", WM_KEYUP, QS_POSTMESSAGE, false},
        {"button for buttons", WM_LBUTTONDOWN, QS_MOUSEBUTTON, true},
        {"move for buttons", WM_MOUSEMOVE, QS_MOUSEBUTTON, false},
        {"move for moves", WM_MOUSEMOVE, QS_MOUSEMOVE, true},
        {"user for posted", WM_USER, QS_POSTMESSAGE, true},
        {"user for keys", WM_USER, QS_KEY, false},
        {"timer for timers", WM_TIMER, QS_TIMER, true},
        {"paint for paint", WM_PAINT, QS_PAINT, true},
    };
    for (const Case& c : cases) {
        // The message of the case before is never taken; left in the queue it could end this wait
        // at once and spoil the length check.
        Win32SubResetThreadInput();
        Win32SubSetTickCount(1000);
        Win32SubPostMessageAfter(10, nullptr, c.message, 0, 0);
        EXPECT_EQ(wait(40, c.mask), c.ends ? WAIT_OBJECT_0 : WAIT_TIMEOUT) << c.name;
        EXPECT_EQ(GetTickCount(), c.ends ? 1010u : 1040u) << c.name;
        EXPECT_EQ(Win32SubQueueLength(), 1u) << c.name << ": it arrived either way";
    }
}

TEST_F(MessageWait, QueuedInputEndsAWaitAtOnceUnlessTheQueueWasCheckedWithoutTheFlag) {
    Win32SubPostMessage(nullptr, WM_USER, 0, 0);
    Win32SubPostMessage(nullptr, WM_USER + 1, 0, 0);
    EXPECT_EQ(wait(40, kAnyInput, 0), WAIT_OBJECT_0) << "new since the last check";
    EXPECT_EQ(GetTickCount(), 1000u);
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(wait(40, kAnyInput, MWMO_INPUTAVAILABLE), WAIT_OBJECT_0) << "still queued";
    EXPECT_EQ(GetTickCount(), 1000u);
    // The peek above saw the whole queue, so without the flag the remaining message no longer
    // counts and the wait runs from 1000 to 1040.
    EXPECT_EQ(wait(40, kAnyInput, 0), WAIT_TIMEOUT) << "queued, but seen";
    EXPECT_EQ(GetTickCount(), 1040u);
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
    Win32SubPostMessageAfter(5, nullptr, WM_USER + 2, 0, 0);
    // The older message is still queued, so ending at 1045 rather than 1040 shows that the arrival
    // ended the wait.
    EXPECT_EQ(wait(40, kAnyInput, 0), WAIT_OBJECT_0) << "a new arrival after the check";
    EXPECT_EQ(GetTickCount(), 1045u);
}

TEST_F(MessageWait, ArrivalsJoinTheQueueInTheOrderOfTheirTimes) {
    Win32SubPostMessageAfter(20, nullptr, WM_USER + 1, 0, 0);
    Win32SubPostMessageAfter(10, nullptr, WM_USER + 2, 0, 0);
    Win32SubPostMessageAfter(20, nullptr, WM_USER + 3, 0, 0);
    Win32SubPostMessageAfter(0, nullptr, WM_USER + 4, 0, 0);
    // One jump passes all four due times, yet each message keeps its own; the two due at 1020 stay
    // in the order they were posted.
    Win32SubAdvanceTickCount(25);
    Win32SubPostMessage(nullptr, WM_USER + 5, 0, 0);
    EXPECT_EQ(takeAll(), (std::vector<std::pair<UINT, DWORD>>{{WM_USER + 4, 1000u},
                                                              {WM_USER + 2, 1010u},
                                                              {WM_USER + 1, 1020u},
                                                              {WM_USER + 3, 1020u},
                                                              {WM_USER + 5, 1025u}}));
    // A delay that ends past the wrap.
    Win32SubSetTickCount(0xFFFFFFF0u);
    // 0xFFFFFFF0 + 0x20 wraps to 0x10, a due time numerically below the current tick that must
    // still count as later.
    Win32SubPostMessageAfter(0x20, nullptr, WM_USER, 0, 0);
    EXPECT_EQ(wait(INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(GetTickCount(), 0x10u);
}

TEST_F(MessageWait, AWaitThatCouldNeverEndAndHandlesFail) {
    // On the manual clock only a pending arrival could end an infinite wait; with none, the call
    // fails and leaves the clock alone instead of hanging.
    EXPECT_EQ(wait(INFINITE), WAIT_FAILED) << "nothing is to come";
    EXPECT_EQ(GetTickCount(), 1000u);
    HANDLE handle = nullptr;
    EXPECT_EQ(MsgWaitForMultipleObjectsEx(1, &handle, 10, kAnyInput, 0), WAIT_FAILED);
}

TEST_F(MessageWait, OnTheMonotonicClockAWaitSleeps) {
    Win32SubUseManualClock(FALSE);
    // Read after the switch, since the two clocks need not agree. The unsigned differences below
    // stay right across a wrap, and a sleep may overshoot, hence only lower bounds.
    const DWORD start = GetTickCount();
    EXPECT_EQ(wait(20), WAIT_TIMEOUT);
    EXPECT_GE(GetTickCount() - start, 20u);
    Win32SubPostMessageAfter(5, nullptr, WM_USER, 0, 0);
    EXPECT_EQ(wait(INFINITE), WAIT_OBJECT_0);
    EXPECT_GE(GetTickCount() - start, 25u);
}

}  // namespace
#endif
