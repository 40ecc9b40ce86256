// Frame pacing: the interval from FrameSpeed, the due test on the tick count and
// the time left until it passes.
#include <gtest/gtest.h>

#include <cstdint>

#include "surface/frame_loop.h"

namespace {

TEST(FrameIntervalTest, SixtiethsOfASecondTruncatedTowardZero) {
    struct Case {
        int32_t speed, interval;
    } cases[] = {
        {1, 16},          {2, 33},   {3, 50},   {6, 100},        {60, 1000},
        {0, 0},           {-1, -16}, {-3, -50}, {21474, 357900},  // the largest product that fits
        {21475, -357911},                                         // 2147500000 wraps to -2147467296
        {INT32_MAX, -16},                                         // the product wraps to -100000
        {INT32_MIN, 0},                                           // the product wraps to 0
    };
    for (const Case& c : cases) EXPECT_EQ(frameInterval(c.speed), c.interval) << "FrameSpeed " << c.speed;
}

TEST(FrameIsDueTest, AtOrPastTheDueTimeAsUnsignedValues) {
    struct Case {
        uint32_t now, due, last;
        int32_t interval;
        bool expected;
    } cases[] = {
        {1000, 1050, 1000, 50, false},
        {1049, 1050, 1000, 50, false},
        {1050, 1050, 1000, 50, true},
        {1051, 1050, 1000, 50, true},
        {0, 0, 0, 50, true},  // the first pass
        // The last interval before the wrap: the due time wrapped, so every pass is due.
        {0xFFFFFFF0u, 0x22u, 0xFFFFFFF0u, 50, true},
        {0xFFFFFFFFu, 0x22u, 0xFFFFFFF0u, 50, true},
        // After the wrap the due time paces again.
        {0x10u, 0x22u, 0xFFFFFFF0u, 50, false},
        {0x22u, 0x22u, 0xFFFFFFF0u, 50, true},
        // A zero or negative interval is due on every pass.
        {1000, 1000, 1000, 0, true},
        {1000, 984, 1000, -16, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(frameIsDue(c.now, c.due, c.last, c.interval), c.expected)
            << "now " << c.now << " due " << c.due << " last " << c.last << " interval " << c.interval;
}

TEST(FrameIsDueTest, ATickCountThatWrapsPastTheDueTimeDoesNotStallTheLoop) {
    // Frame at 0xFFFFFFC0 with 50 ms: due 0xFFFFFFF2, and the next read comes after the wrap.
    EXPECT_TRUE(frameIsDue(0x00000010u, 0xFFFFFFF2u, 0xFFFFFFC0u, 50));
    EXPECT_FALSE(frameIsDue(0xFFFFFFF1u, 0xFFFFFFF2u, 0xFFFFFFC0u, 50));
    // A negative interval right after the wrap: due = last - 16 lies just below 2^32.
    EXPECT_TRUE(frameIsDue(0x00000005u, 0xFFFFFFF5u, 0x00000005u, -16));
    EXPECT_TRUE(frameIsDue(0x00000006u, 0xFFFFFFF5u, 0x00000005u, -16));
}

// Waiting the time left and then testing again must find the frame due, and no
// earlier tick may: the idle loop's frames start where the spinning loop's do.
TEST(FrameTimeLeftTest, TheFirstTickAtWhichTheFrameIsDue) {
    struct Case {
        const char* name;
        uint32_t now, due, last;
        int32_t interval;
        uint32_t left;
    } cases[] = {
        {"just after a frame", 1001, 1017, 1001, 16, 16},
        {"midway", 1010, 1017, 1001, 16, 7},
        {"one before", 1016, 1017, 1001, 16, 1},
        {"due", 1017, 1017, 1001, 16, 0},
        {"late", 1100, 1017, 1001, 16, 0},
        {"zero interval", 1001, 1001, 1001, 0, 0},
        {"negative interval", 1001, 985, 1001, -16, 0},
        {"due time across the wrap: due at once", 0xFFFFFFF0u, 0x22u, 0xFFFFFFF0u, 50, 0},
        {"both across the wrap", 0x10u, 0x22u, 0xFFFFFFF0u, 50, 0x12u},
        {"a tick count before the last frame reads as long past", 900, 1017, 1001, 16, 0},
        {"the longest interval", 0, INT32_MAX, 0, INT32_MAX, INT32_MAX},
    };
    for (const Case& c : cases) {
        const uint32_t left = frameTimeLeft(c.now, c.due, c.last, c.interval);
        EXPECT_EQ(left, c.left) << c.name;
        if (left == 0) continue;
        EXPECT_TRUE(frameIsDue(c.now + left, c.due, c.last, c.interval)) << c.name;
        EXPECT_FALSE(frameIsDue(c.now + left - 1, c.due, c.last, c.interval)) << c.name;
    }
}

}  // namespace
