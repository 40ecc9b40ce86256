// PointerArray: growth by whole steps, order-keeping removal, and the shrink rule.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/pointer_array.h"

namespace {

// Turns a number into a pointer value that is only compared, never dereferenced. Numbering from 1
// keeps every element distinct from null.
void* item(uintptr_t n) {
    return reinterpret_cast<void*>(n);
}

// An array of the step holding `count` elements in a block of `capacity`.
PointerArray filled(uint32_t step, uint32_t capacity, uint32_t count) {
    PointerArray a{step, nullptr, 0, 0};
    // Sizing the block first means that appending up to `capacity` elements needs no growth; with
    // capacity 0 the appends grow it by steps instead. The caller releases the result.
    EXPECT_TRUE(a.resize(capacity));
    for (uint32_t i = 0; i < count; ++i) EXPECT_TRUE(a.append(item(i + 1)));
    return a;
}

TEST(PointerArray, StartsEmptyAndGrowsOnlyWhenFullByOneStep) {
    PointerArray a{64, nullptr, 0, 0};
    for (uintptr_t i = 1; i <= 64; ++i) ASSERT_TRUE(a.append(item(i)));
    EXPECT_EQ(a.capacity, 64u);
    ASSERT_TRUE(a.append(item(65)));
    EXPECT_EQ(a.capacity, 128u);
    EXPECT_EQ(a.count, 65u);
    // Growth must carry over the first 64 elements as well as add the 65th.
    for (uint32_t i = 0; i < 65; ++i) EXPECT_EQ(a[i], item(i + 1)) << "index " << i;
    a.release();
}

TEST(PointerArray, RemoveAtKeepsOrder) {
    PointerArray a = filled(16, 0, 3);
    a.removeAt(0);
    ASSERT_EQ(a.count, 2u);
    EXPECT_EQ(a[0], item(2));
    EXPECT_EQ(a[1], item(3));
    a.removeAt(1);
    ASSERT_EQ(a.count, 1u);
    EXPECT_EQ(a[0], item(2));
    a.release();
}

// Keep countBefore within capacity, or filling would itself grow the block and the case would
// start from another size.
struct ShrinkCase {
    const char* name;
    uint32_t step, capacity, countBefore;
    uint32_t countAfter;        // elements left after removing from the end
    uint32_t expectedCapacity;  // capacity then
};

class PointerArrayShrink : public ::testing::TestWithParam<ShrinkCase> {};

// Elements leave one at a time, so the rule applies at each removal and not just at the final
// count. From 64 slots with step 16, the removal leaving 31 makes 33 empty, more than 32, and the
// block drops to 32; emptying that leaves exactly 32 empty, so it stays.
TEST_P(PointerArrayShrink, ShrinksOnlyWhenMoreThanTwoStepsStandEmpty) {
    const ShrinkCase& c = GetParam();
    PointerArray a = filled(c.step, c.capacity, c.countBefore);
    while (a.count > c.countAfter) a.removeAt(a.count - 1);
    EXPECT_EQ(a.capacity, c.expectedCapacity) << c.name;
    for (uint32_t i = 0; i < a.count; ++i) ASSERT_EQ(a[i], item(i + 1)) << c.name << " index " << i;
    a.release();
}

// The paired cases sit on either side of the limit: with step 64 and 192 slots, 64 elements leave
// 128 empty and keep the block, while 63 leave 129 and cut it to 64.
INSTANTIATE_TEST_SUITE_P(Cases, PointerArrayShrink,
                         ::testing::Values(ShrinkCase{"step64_cap192_keeps_at_64", 64, 192, 192, 64, 192},
                                           ShrinkCase{"step64_cap192_shrinks_at_63", 64, 192, 192, 63, 64},
                                           ShrinkCase{"step16_cap32_never_shrinks", 16, 32, 32, 0, 32},
                                           ShrinkCase{"step16_cap48_shrinks_at_15", 16, 48, 48, 15, 16},
                                           ShrinkCase{"step16_cap48_keeps_at_16", 16, 48, 48, 16, 48},
                                           ShrinkCase{"last_element_leaves_one_step", 16, 48, 1, 0, 16},
                                           ShrinkCase{"emptied_step_by_step_keeps_two_steps", 16, 64, 64, 0, 32}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PointerArray, AppendAndRemoveAroundAStepBoundaryKeepTheBlock) {
    PointerArray a = filled(16, 0, 16);
    void** block = a.items;
    a.removeAt(15);
    ASSERT_TRUE(a.append(item(99)));
    // Removing one of 16 and appending again fits the same block, so the address must not change.
    EXPECT_EQ(a.items, block);
    ASSERT_TRUE(a.append(item(100)));  // 17th: grows to 32
    a.removeAt(16);                    // 16 of 32: two steps at most stand empty
    EXPECT_EQ(a.capacity, 32u);
    a.release();
    EXPECT_EQ(a.items, nullptr);
    EXPECT_EQ(a.count, 0u);
    EXPECT_EQ(a.capacity, 0u);
    // The step outlives the release, unlike the other fields.
    EXPECT_EQ(a.step, 16u);
}

TEST(PointerArray, ResizeCopiesTheElementsInUse) {
    PointerArray a = filled(4, 0, 3);
    ASSERT_TRUE(a.resize(10));
    // An explicit resize takes the exact size asked for, here 10, not a multiple of step 4.
    EXPECT_EQ(a.capacity, 10u);
    EXPECT_EQ(a.count, 3u);
    EXPECT_EQ(a[2], item(3));
    // Asking for the present capacity still reports success.
    EXPECT_TRUE(a.resize(10));
    a.release();
}

}  // namespace
