// The subset of the Win32 API (GDI, USER, KERNEL) that the plug-in and the
// stand-in host use, as served by our stand-in library on platforms without
// Windows. Types keep their Win32 widths: DWORD, LONG and COLORREF are 32 bits,
// handles and WPARAM/LPARAM are pointer-sized.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(WIN32SUB_BUILDING)
#define WIN32SUB_API __attribute__((visibility("default")))
#else
#define WIN32SUB_API
#endif

typedef int32_t BOOL;
typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef uint32_t UINT;
typedef int16_t SHORT;
typedef uint32_t COLORREF;
typedef uintptr_t WPARAM;
typedef intptr_t LPARAM;
typedef intptr_t LRESULT;
typedef void* HANDLE;
typedef void* HGDIOBJ;
typedef struct Win32SubDC* HDC;
typedef struct Win32SubBitmap* HBITMAP;
typedef struct Win32SubWindow* HWND;

#define TRUE 1
#define FALSE 0

// Raster operations.
#define SRCCOPY 0x00CC0020u
#define NOTSRCCOPY 0x00330008u
#define SRCAND 0x008800C6u
#define SRCPAINT 0x00EE0086u
#define SRCINVERT 0x00660046u
#define BLACKNESS 0x00000042u
#define WHITENESS 0x00FF0062u

#define BI_RGB 0u
#define DIB_RGB_COLORS 0u
#define CLR_INVALID 0xFFFFFFFFu

#define RGB(r, g, b) ((COLORREF)(((BYTE)(r)) | ((WORD)((BYTE)(g)) << 8) | (((DWORD)(BYTE)(b)) << 16)))
#define GetRValue(c) ((BYTE)(c))
#define GetGValue(c) ((BYTE)((c) >> 8))
#define GetBValue(c) ((BYTE)((c) >> 16))

typedef struct tagBITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight;
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
} BITMAPINFOHEADER;

typedef struct tagRGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
} RGBQUAD;

typedef struct tagBITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
} BITMAPINFO;

typedef struct tagPOINT {
    LONG x;
    LONG y;
} POINT;

typedef struct tagMSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
} MSG;

typedef LRESULT (*WNDPROC)(HWND, UINT, WPARAM, LPARAM);

typedef union tagLARGE_INTEGER {
    struct {
        DWORD LowPart;
        LONG HighPart;
    } u;
    int64_t QuadPart;
} LARGE_INTEGER;

// Messages.
#define WM_NULL 0x0000u
#define WM_PAINT 0x000Fu
#define WM_QUIT 0x0012u
#define WM_TIMER 0x0113u
#define WM_KEYDOWN 0x0100u
#define WM_KEYUP 0x0101u
#define WM_CHAR 0x0102u
#define WM_SYSKEYDOWN 0x0104u
#define WM_SYSKEYUP 0x0105u
#define WM_MOUSEMOVE 0x0200u
#define WM_LBUTTONDOWN 0x0201u
#define WM_LBUTTONUP 0x0202u
#define WM_RBUTTONDOWN 0x0204u
#define WM_RBUTTONUP 0x0205u
#define WM_USER 0x0400u

#define PM_NOREMOVE 0x0000u
#define PM_REMOVE 0x0001u

// Waits: results, the kinds of queued input that end a message wait, and its flags.
#define INFINITE 0xFFFFFFFFu
#define WAIT_OBJECT_0 0x00000000u
#define WAIT_TIMEOUT 0x00000102u
#define WAIT_FAILED 0xFFFFFFFFu
#define QS_KEY 0x0001u
#define QS_MOUSEMOVE 0x0002u
#define QS_MOUSEBUTTON 0x0004u
#define QS_POSTMESSAGE 0x0008u
#define QS_TIMER 0x0010u
#define QS_PAINT 0x0020u
#define QS_SENDMESSAGE 0x0040u
#define QS_HOTKEY 0x0080u
#define QS_ALLPOSTMESSAGE 0x0100u
#define QS_RAWINPUT 0x0400u
#define MWMO_WAITALL 0x0001u
#define MWMO_ALERTABLE 0x0002u
#define MWMO_INPUTAVAILABLE 0x0004u

// Virtual keys used by name.
#define VK_LBUTTON 0x01
#define VK_RBUTTON 0x02
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_LSHIFT 0xA0
#define VK_RSHIFT 0xA1
#define VK_LCONTROL 0xA2
#define VK_RCONTROL 0xA3
#define VK_LMENU 0xA4
#define VK_RMENU 0xA5

// GDI.
WIN32SUB_API HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                                      DWORD offset);
WIN32SUB_API HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
WIN32SUB_API HDC CreateCompatibleDC(HDC dc);
WIN32SUB_API HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
WIN32SUB_API BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int sx, int sy, DWORD rop);
WIN32SUB_API COLORREF GetPixel(HDC dc, int x, int y);
WIN32SUB_API COLORREF SetPixel(HDC dc, int x, int y, COLORREF colour);
WIN32SUB_API COLORREF SetBkColor(HDC dc, COLORREF colour);
WIN32SUB_API COLORREF SetTextColor(HDC dc, COLORREF colour);
WIN32SUB_API COLORREF GetBkColor(HDC dc);
WIN32SUB_API COLORREF GetTextColor(HDC dc);
WIN32SUB_API BOOL DeleteDC(HDC dc);
WIN32SUB_API BOOL DeleteObject(HGDIOBJ object);
WIN32SUB_API BOOL GdiFlush(void);

// USER.
WIN32SUB_API BOOL PeekMessageA(MSG* msg, HWND window, UINT first, UINT last, UINT remove);
WIN32SUB_API BOOL TranslateMessage(const MSG* msg);
WIN32SUB_API LRESULT DispatchMessageA(const MSG* msg);
WIN32SUB_API BOOL GetKeyboardState(BYTE* state);
WIN32SUB_API BOOL SetKeyboardState(BYTE* state);
WIN32SUB_API SHORT GetAsyncKeyState(int key);
// Waits until input of a kind in the wake mask is in the calling thread's queue or
// the milliseconds have passed: WAIT_OBJECT_0 + count for input, WAIT_TIMEOUT, or
// WAIT_FAILED. Input counts when it arrived after the queue was last checked
// (PeekMessageA), or with MWMO_INPUTAVAILABLE whenever it is queued. The stand-in
// has no waitable objects: a count other than 0 fails, and so does an INFINITE
// wait with nothing to come (no thread but the caller can post to its queue). On
// the manual clock the wait advances the clock instead of sleeping: to the arrival
// of a message posted with Win32SubPostMessageAfter, or by the whole timeout.
WIN32SUB_API DWORD MsgWaitForMultipleObjectsEx(DWORD count, const HANDLE* handles, DWORD milliseconds, DWORD wakeMask,
                                               DWORD flags);

// KERNEL.
WIN32SUB_API DWORD GetTickCount(void);
WIN32SUB_API void OutputDebugStringA(const char* text);
// The performance counter: microseconds (the frequency is 1,000,000); on the
// manual clock, its tick count times 1000.
WIN32SUB_API BOOL QueryPerformanceCounter(LARGE_INTEGER* count);
WIN32SUB_API BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);
// The process environment: one variable's value (the length copied without the
// NUL, the size needed when the buffer is too small, 0 when unset), and the block
// of every NAME=value string, each NUL-terminated, the block ending in an empty one.
WIN32SUB_API DWORD GetEnvironmentVariableA(const char* name, char* buffer, DWORD size);
WIN32SUB_API char* GetEnvironmentStringsA(void);
WIN32SUB_API BOOL FreeEnvironmentStringsA(char* block);

#ifdef __cplusplus
}
#endif
