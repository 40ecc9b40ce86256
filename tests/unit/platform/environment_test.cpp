// The stand-in's performance counter on the manual clock, and its environment.
#ifndef _WIN32
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "win32sub_control.h"

namespace {

// Checks the performance counter against the manual clock and against real time, then reads
// environment variables singly and as a block. Under the manual clock the counter is the tick
// count times 1000. Clock settings outlive a test, so each counter test returns to the real clock
// before it ends.
TEST(PerformanceCounter, FollowsTheManualClockInMicroseconds) {
    LARGE_INTEGER frequency{}, count{};
    ASSERT_TRUE(QueryPerformanceFrequency(&frequency));
    EXPECT_EQ(frequency.QuadPart, 1000000);
    Win32SubUseManualClock(TRUE);
    // Close to the 32-bit limit on purpose: times 1000 it no longer fits in 32 bits, so the
    // product must be formed in 64.
    Win32SubSetTickCount(0xFFFFFFF0u);
    ASSERT_TRUE(QueryPerformanceCounter(&count));
    EXPECT_EQ(count.QuadPart, int64_t{0xFFFFFFF0u} * 1000);
    Win32SubAdvanceTickCount(3);
    ASSERT_TRUE(QueryPerformanceCounter(&count));
    EXPECT_EQ(count.QuadPart, int64_t{0xFFFFFFF3u} * 1000);
    Win32SubUseManualClock(FALSE);
    LARGE_INTEGER later{};
    ASSERT_TRUE(QueryPerformanceCounter(&count));
    ASSERT_TRUE(QueryPerformanceCounter(&later));
    EXPECT_GE(later.QuadPart, count.QuadPart);
}

TEST(PerformanceCounter, KeepsToRealTimeUnderTheManualClockWhenTold) {
    Win32SubUseManualClock(TRUE);
    Win32SubSetTickCount(5);
    Win32SubCounterFollowsManualClock(FALSE);
    LARGE_INTEGER before{}, after{};
    ASSERT_TRUE(QueryPerformanceCounter(&before));
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    ASSERT_TRUE(QueryPerformanceCounter(&after));
    EXPECT_GE(after.QuadPart - before.QuadPart, 3000);  // the manual clock stood still
    EXPECT_EQ(GetTickCount(), 5u);
    // Following is switched back on for later tests too; tick 5 then reads as 5 * 1000.
    Win32SubCounterFollowsManualClock(TRUE);
    ASSERT_TRUE(QueryPerformanceCounter(&after));
    EXPECT_EQ(after.QuadPart, 5000);
    Win32SubUseManualClock(FALSE);
}

TEST(Environment, VariablesAndTheBlock) {
    setenv("WIN32SUB_TEST_VALUE", "abc", 1);
    char buffer[8];
    // Success returns the length without the terminator, 3 for "abc"; the failing call below
    // returns 4, which includes it.
    EXPECT_EQ(GetEnvironmentVariableA("WIN32SUB_TEST_VALUE", buffer, sizeof buffer), 3u);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(GetEnvironmentVariableA("WIN32SUB_TEST_VALUE", buffer, 3), 4u);  // too small: the size needed
    unsetenv("WIN32SUB_TEST_UNSET");
    EXPECT_EQ(GetEnvironmentVariableA("WIN32SUB_TEST_UNSET", buffer, sizeof buffer), 0u);

    char* block = GetEnvironmentStringsA();
    ASSERT_NE(block, nullptr);
    bool found = false;
    // The block is a run of terminated NAME=value strings closed by an empty one, hence the step
    // of length plus one.
    for (const char* at = block; *at != '\0'; at += std::strlen(at) + 1)
        found = found || std::string(at) == "WIN32SUB_TEST_VALUE=abc";
    EXPECT_TRUE(found);
    EXPECT_TRUE(FreeEnvironmentStringsA(block));
    unsetenv("WIN32SUB_TEST_VALUE");
}

}  // namespace
#endif
