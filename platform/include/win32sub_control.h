// Control API of the Win32 stand-in, for hosts and tests: windows with their
// procedures, the per-thread message queue, the physical state of keys and mouse
// buttons, the clock, and the captured debugger output. Nothing here exists on
// Windows; code that must run there reaches the real system instead.
#pragma once

#include "win32_subset.h"

#ifdef __cplusplus
extern "C" {
#endif

// Windows: a handle with a procedure that DispatchMessageA calls.
WIN32SUB_API HWND Win32SubCreateWindow(WNDPROC procedure);
WIN32SUB_API void Win32SubDestroyWindow(HWND window);

// Appends a message to the calling thread's queue (the time and point are filled in).
WIN32SUB_API void Win32SubPostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Appends a message to the calling thread's queue once the tick count has advanced
// by `delay` ms from now, as input from elsewhere arrives: a message wait ends for
// it, and on the manual clock a wait advances the clock to its arrival. Messages
// that arrive together join the queue in the order of their arrival times, ahead
// of any message posted after they arrived.
WIN32SUB_API void Win32SubPostMessageAfter(DWORD delay, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Number of messages waiting in the calling thread's queue.
WIN32SUB_API UINT Win32SubQueueLength(void);
// Empties the calling thread's queue, its messages still to arrive and its keyboard state.
WIN32SUB_API void Win32SubResetThreadInput(void);

// Physical state of a key or mouse button, as GetAsyncKeyState reports it.
WIN32SUB_API void Win32SubSetAsyncKeyState(int key, BOOL down);

// Clock: monotonic by default; a manual clock holds its value until set or advanced.
WIN32SUB_API void Win32SubUseManualClock(BOOL manual);
WIN32SUB_API void Win32SubSetTickCount(DWORD ticks);
WIN32SUB_API void Win32SubAdvanceTickCount(DWORD ticks);
// The tick count as GetTickCount would answer it, without running the tick hook.
WIN32SUB_API DWORD Win32SubPeekTickCount(void);
// Called by GetTickCount on the manual clock before it answers (e.g. to advance time
// by a fixed amount per call); null for none.
typedef void (*Win32SubTickHook)(void* context);
WIN32SUB_API void Win32SubSetTickHook(Win32SubTickHook hook, void* context);
// QueryPerformanceCounter follows the manual clock while it is on (TRUE, the
// default), or keeps measuring real time (FALSE: a program paced by the manual
// clock that still times its work).
WIN32SUB_API void Win32SubCounterFollowsManualClock(BOOL follows);

// Debugger output: everything written with OutputDebugStringA since the last clear,
// concatenated. The pointer stays valid until the next write or clear.
WIN32SUB_API const char* Win32SubDebugText(void);
WIN32SUB_API void Win32SubClearDebugText(void);

// Fault injection for GDI: the next `count` calls of CreateCompatibleDC, and of
// CreateDIBSection, fail (0 for none).
WIN32SUB_API void Win32SubFailNextDCs(int count);
WIN32SUB_API void Win32SubFailNextDIBs(int count);

// Live GDI objects (contexts and bitmaps), to check that nothing leaks.
WIN32SUB_API int Win32SubLiveObjects(void);

#ifdef __cplusplus
}
#endif
