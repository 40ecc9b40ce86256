// The stand-in's message queue, keyboard state, window dispatch and physical key
// state, driven through its control API.
#ifndef _WIN32
#include <gtest/gtest.h>

#include <thread>

#include "win32sub_control.h"

namespace {

// Posts messages to the calling thread's queue through the control API and checks what the Win32
// input calls then report. Key and button messages change the keyboard state only when they are
// taken, so the tests post, call take(), then read a key with key(). The physical key state is set
// and read by separate calls and does not pass through the queue. Queue and keyboard state belong
// to the thread and outlive a test, so the fixture resets them before and after each one.
class UserInput : public testing::Test {
protected:
    void SetUp() override { Win32SubResetThreadInput(); }
    void TearDown() override { Win32SubResetThreadInput(); }

    // One key's byte from the thread's keyboard state: bit 0x80 means down, bit 0x01 is the
    // toggle.
    static BYTE key(int vk) {
        BYTE state[256];
        GetKeyboardState(state);
        return state[vk];
    }
    // Removes the oldest message, whatever its window or kind, which also applies it to the
    // keyboard state; false when the queue is empty.
    static bool take() {
        MSG msg;
        return PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE) != FALSE;
    }
};

TEST_F(UserInput, PeekTakesTheOldestMessageOrLooksWithoutTaking) {
    HWND window = Win32SubCreateWindow(nullptr);
    Win32SubPostMessage(window, WM_USER + 1, 10, 20);
    Win32SubPostMessage(nullptr, WM_USER + 2, 0, 0);
    Win32SubPostMessage(window, WM_USER + 3, 0, 0);
    EXPECT_EQ(Win32SubQueueLength(), 3u);

    MSG msg{};
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, WM_USER + 1);
    EXPECT_EQ(msg.hwnd, window);
    EXPECT_EQ(msg.wParam, 10u);
    EXPECT_EQ(msg.lParam, 20);
    EXPECT_EQ(Win32SubQueueLength(), 3u);

    // Filters: the range skips the first; window -1 selects messages to no window.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_USER + 3, WM_USER + 3, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_USER + 3);
    // The message to the window is older but is passed over, as it has a window; the one posted to
    // nullptr is returned.
    ASSERT_TRUE(PeekMessageA(&msg, reinterpret_cast<HWND>(intptr_t{-1}), 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_USER + 2);
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_USER + 1);
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_FALSE(PeekMessageA(nullptr, nullptr, 0, 0, PM_REMOVE));
    Win32SubDestroyWindow(window);
}

TEST_F(UserInput, KeyboardStateFollowsTakenKeyMessagesOnly) {
    Win32SubPostMessage(nullptr, WM_KEYDOWN, 'A', 0);
    EXPECT_EQ(key('A'), 0) << "a queued message has not been taken";
    MSG msg;
    PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
    EXPECT_EQ(key('A'), 0) << "looking does not take";
    ASSERT_TRUE(take());
    // Down (0x80) and toggled on (0x01) by the first press.
    EXPECT_EQ(key('A'), 0x81);
    // A repeated press keeps the toggle; each new press flips it.
    Win32SubPostMessage(nullptr, WM_KEYDOWN, 'A', 0);
    Win32SubPostMessage(nullptr, WM_KEYUP, 'A', 0);
    // Takes the repeated press only; the release stays queued until the next take().
    take();
    EXPECT_EQ(key('A'), 0x81);
    take();
    EXPECT_EQ(key('A'), 0x01);
    Win32SubPostMessage(nullptr, WM_SYSKEYDOWN, 'A', 0);
    take();
    // A new press after the release flips the toggle from 1 to 0, leaving only the down bit.
    // System key messages count like plain ones.
    EXPECT_EQ(key('A'), 0x80);
    Win32SubPostMessage(nullptr, WM_SYSKEYUP, 'A', 0);
    take();
    EXPECT_EQ(key('A'), 0x00);
    // Mouse buttons are keys too.
    Win32SubPostMessage(nullptr, WM_LBUTTONDOWN, 0, 0);
    take();
    EXPECT_EQ(key(VK_LBUTTON) & 0x80, 0x80);

    BYTE state[256] = {};
    state[VK_ESCAPE] = 0x80;
    EXPECT_TRUE(SetKeyboardState(state));
    EXPECT_EQ(key(VK_ESCAPE), 0x80);
    // SetKeyboardState replaces all 256 keys, so the button held down above is now up.
    EXPECT_EQ(key(VK_LBUTTON), 0);
    Win32SubResetThreadInput();
    EXPECT_EQ(key(VK_ESCAPE), 0);
    EXPECT_FALSE(GetKeyboardState(nullptr));
}

TEST_F(UserInput, GenericModifiersFollowTheirLeftAndRightKeys) {
    // The key message to send, then the two keys that must both go down and up with it.
    struct Case {
        UINT vk;
        LPARAM lParam;
        int generic, side;
    };
    // A generic key code leaves the side to lParam: Shift is told apart by the scan code in bits
    // 16 to 23, Control and Alt by the extended bit 24. A left or right code names its side
    // itself, so its lParam can be 0.
    const Case cases[] = {
        {VK_LSHIFT, 0, VK_SHIFT, VK_LSHIFT},
        {VK_RCONTROL, 0, VK_CONTROL, VK_RCONTROL},
        {VK_LMENU, 0, VK_MENU, VK_LMENU},
        {VK_SHIFT, 0x36 << 16, VK_SHIFT, VK_RSHIFT},  // the right Shift's scan code
        {VK_SHIFT, 0x2A << 16, VK_SHIFT, VK_LSHIFT},
        {VK_CONTROL, 1 << 24, VK_CONTROL, VK_RCONTROL},  // extended: the right key
        {VK_MENU, 0, VK_MENU, VK_LMENU},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "vk " << std::hex << c.vk);
        Win32SubResetThreadInput();
        Win32SubPostMessage(nullptr, WM_KEYDOWN, c.vk, c.lParam);
        take();
        EXPECT_EQ(key(c.generic) & 0x80, 0x80);
        EXPECT_EQ(key(c.side) & 0x80, 0x80);
        // The release carries the same lParam as the press, so it resolves to the same side and
        // clears the key that was set.
        Win32SubPostMessage(nullptr, WM_KEYUP, c.vk, c.lParam);
        take();
        EXPECT_EQ(key(c.generic) & 0x80, 0);
        EXPECT_EQ(key(c.side) & 0x80, 0);
    }
    // Both Shift keys down: releasing one leaves Shift down.
    Win32SubResetThreadInput();
    Win32SubPostMessage(nullptr, WM_KEYDOWN, VK_LSHIFT, 0);
    Win32SubPostMessage(nullptr, WM_KEYDOWN, VK_RSHIFT, 0);
    Win32SubPostMessage(nullptr, WM_KEYUP, VK_LSHIFT, 0);
    // One take for each of the three messages; the state checked next is that after the left key's
    // release.
    take();
    take();
    take();
    EXPECT_EQ(key(VK_SHIFT) & 0x80, 0x80);
    Win32SubPostMessage(nullptr, WM_KEYUP, VK_RSHIFT, 0);
    take();
    EXPECT_EQ(key(VK_SHIFT) & 0x80, 0);
}

TEST_F(UserInput, EachThreadHasItsOwnQueueAndKeyboard) {
    Win32SubPostMessage(nullptr, WM_KEYDOWN, 'Q', 0);
    take();
    // 99 is neither expected result, so a value the thread failed to write would show.
    UINT otherQueue = 99;
    BYTE otherKey = 99;
    std::thread other([&] {
        Win32SubPostMessage(nullptr, WM_USER, 0, 0);
        otherQueue = Win32SubQueueLength();
        BYTE state[256];
        GetKeyboardState(state);
        otherKey = state['Q'];
    });
    // The thread writes both variables by reference, so they may be read only after the join.
    other.join();
    EXPECT_EQ(otherQueue, 1u);
    EXPECT_EQ(otherKey, 0);
    EXPECT_EQ(Win32SubQueueLength(), 0u);
    EXPECT_EQ(key('Q') & 0x80, 0x80);
}

// A window procedure is a plain function pointer and cannot capture, so its last call is recorded
// in these globals.
HWND lastWindow = nullptr;
UINT lastMessage = 0;

// A window procedure that records its call and answers wParam + lParam.
LRESULT recordMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    lastWindow = window;
    lastMessage = message;
    return static_cast<LRESULT>(wParam + static_cast<WPARAM>(lParam));
}

TEST_F(UserInput, DispatchCallsTheWindowsProcedure) {
    HWND window = Win32SubCreateWindow(&recordMessage);
    MSG msg{};
    msg.hwnd = window;
    msg.message = WM_PAINT;
    msg.wParam = 40;
    msg.lParam = 2;
    EXPECT_EQ(DispatchMessageA(&msg), 42);
    EXPECT_EQ(lastWindow, window);
    EXPECT_EQ(lastMessage, WM_PAINT);
    // Only key messages are translated: WM_PAINT gives FALSE, the WM_KEYDOWN below TRUE.
    EXPECT_TRUE(TranslateMessage(&msg) == FALSE);
    msg.message = WM_KEYDOWN;
    EXPECT_TRUE(TranslateMessage(&msg));

    Win32SubDestroyWindow(window);
    // Cleared so that a call of the procedure would show. The message still holds the destroyed
    // window's handle, and dispatching it must answer 0 without calling.
    lastMessage = 0;
    EXPECT_EQ(DispatchMessageA(&msg), 0);
    EXPECT_EQ(lastMessage, 0u);
    msg.hwnd = nullptr;
    EXPECT_EQ(DispatchMessageA(&msg), 0);
    EXPECT_EQ(DispatchMessageA(nullptr), 0);
}

TEST_F(UserInput, AsyncKeyStateReportsDownAndPressedSinceLastAsked) {
    // Asking clears the pressed-since bit, so a press left from before cannot disturb the checks
    // that follow.
    GetAsyncKeyState(VK_LBUTTON);
    EXPECT_EQ(GetAsyncKeyState(VK_LBUTTON), 0);
    Win32SubSetAsyncKeyState(VK_LBUTTON, TRUE);
    // The result is a signed 16-bit value, negative when the key is down; the cast allows
    // comparing the bits. 0x8000 is down, 0x0001 pressed since the last call, and the second call
    // finds only the first of them.
    EXPECT_EQ(static_cast<uint16_t>(GetAsyncKeyState(VK_LBUTTON)), 0x8001u);
    EXPECT_EQ(static_cast<uint16_t>(GetAsyncKeyState(VK_LBUTTON)), 0x8000u);
    Win32SubSetAsyncKeyState(VK_LBUTTON, FALSE);
    EXPECT_EQ(GetAsyncKeyState(VK_LBUTTON), 0);
    // Pressed and released between two calls: only the low bit tells.
    Win32SubSetAsyncKeyState(VK_SPACE, TRUE);
    Win32SubSetAsyncKeyState(VK_SPACE, FALSE);
    EXPECT_EQ(GetAsyncKeyState(VK_SPACE), 1);
    EXPECT_EQ(GetAsyncKeyState(VK_SPACE), 0);
    // The physical state is not the thread's keyboard state.
    EXPECT_EQ(key(VK_SPACE), 0);
    // 300 lies beyond the 256 virtual keys and reads as not pressed.
    EXPECT_EQ(GetAsyncKeyState(300), 0);
}

}  // namespace
#endif
