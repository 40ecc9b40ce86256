// The keyboard sample: which host key codes each virtual key sets, the table's
// shape, and the bounds of the key set.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform_api.h"
#include "surface/keyboard.h"

namespace {

// Sets the thread's keyboard state to exactly these virtual keys down.
void pressOnly(const std::vector<int>& virtualKeys) {
    BYTE state[256] = {};
    for (int key : virtualKeys) state[key] = 0x80;
    SetKeyboardState(state);
}

// The host key codes a key set holds.
std::set<int> heldKeys(const uint8_t (&keys)[kKeySetBytes]) {
    std::set<int> held;
    for (int code = 0; code < 256; ++code)
        if (keySetHolds(keys, code)) held.insert(code);
    return held;
}

std::string describe(const std::set<int>& keys) {
    std::string text;
    for (int key : keys) text += std::to_string(key) + " ";
    return text;
}

class KeySnapshotTest : public ::testing::Test {
protected:
    void TearDown() override { pressOnly({}); }
};

struct KeyCase {
    const char* name;
    int virtualKey;
    std::set<int> hostKeys;
};

TEST_F(KeySnapshotTest, EachKeySetsExactlyItsHostCodes) {
    const KeyCase cases[] = {
        {"A", 0x41, {0}},
        {"Esc", VK_ESCAPE, {53}},
        {"Up", VK_UP, {126}},
        {"Enter", VK_RETURN, {36, 76}},
        {"Shift", VK_SHIFT, {56}},
        {"Ctrl", VK_CONTROL, {59}},
        {"Alt", VK_MENU, {58}},
        {"Page Up", 0x21, {116}},
        {"Page Down", 0x22, {121}},
        {"Insert", 0x2D, {114}},
        {"grave", 0xC0, {50}},
        {"keypad 0", 0x60, {82}},
        {"left Shift only", VK_LSHIFT, {}},
    };
    for (const KeyCase& c : cases) {
        pressOnly({c.virtualKey});
        uint8_t keys[kKeySetBytes];
        std::memset(keys, 0xFF, sizeof keys);
        takeKeySnapshot(keys);
        EXPECT_EQ(heldKeys(keys), c.hostKeys)
            << c.name << ": got " << describe(heldKeys(keys)) << "expected " << describe(c.hostKeys);
    }
}

TEST_F(KeySnapshotTest, OnlyTheHighBitMeansDown) {
    BYTE state[256] = {};
    state[0x41] = 0x01;  // toggled, not down
    state[0x53] = 0x81;
    SetKeyboardState(state);
    uint8_t keys[kKeySetBytes];
    takeKeySnapshot(keys);
    EXPECT_EQ(heldKeys(keys), (std::set<int>{1}));
}

TEST_F(KeySnapshotTest, EveryKeyDownSetsEveryPairedCodeAndNoOther) {
    std::vector<int> all;
    for (int key = 0; key < 256; ++key) all.push_back(key);
    pressOnly(all);
    uint8_t keys[kKeySetBytes];
    takeKeySnapshot(keys);
    std::set<int> paired;
    for (const KeyCodePair& pair : KeyCodeTable) paired.insert(pair.hostKey);
    EXPECT_EQ(paired.size(), 98u) << "a host key code stands in more than one pair";
    EXPECT_EQ(heldKeys(keys), paired);
    EXPECT_EQ(paired.count(55), 0u);
}

TEST(KeySetTest, CodesOutsideTheSetAreNeverHeld) {
    uint8_t keys[kKeySetBytes];
    std::memset(keys, 0xFF, sizeof keys);
    for (int32_t code : {-1, -8, 256, 263, INT32_MIN, INT32_MAX}) EXPECT_FALSE(keySetHolds(keys, code)) << code;
    EXPECT_TRUE(keySetHolds(keys, 0));
    EXPECT_TRUE(keySetHolds(keys, 255));
}

TEST(KeySetTest, BitKIsBitKMod8OfByteKDiv8) {
    for (int code : {0, 7, 8, 126, 255}) {
        uint8_t keys[kKeySetBytes] = {};
        keys[code / 8] = static_cast<uint8_t>(1u << (code % 8));
        EXPECT_EQ(heldKeys(keys), (std::set<int>{code})) << code;
    }
}

}  // namespace
