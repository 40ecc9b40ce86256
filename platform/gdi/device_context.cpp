// Memory device contexts: creation, deletion, the selected bitmap and the two
// colours that govern monochrome conversions; DeleteObject for bitmaps.
#include "gdi/gdi_state.h"

using namespace win32sub;

extern "C" {

// A memory context with white background, black text and the default bitmap.
HDC CreateCompatibleDC(HDC) {
    try {
        std::lock_guard<std::mutex> hold(gdiLock());
        if (takeDCFailure()) return nullptr;
        auto* dc = new Win32SubDC();
        dc->bitmap = stockBitmap();
        registerDC(dc);
        return dc;
    } catch (...) {
        return nullptr;
    }
}

// Deletes a context; the bitmap it held becomes free to select or delete.
BOOL DeleteDC(HDC handle) {
    std::lock_guard<std::mutex> hold(gdiLock());
    Win32SubDC* dc = liveDC(handle);
    if (dc == nullptr) return FALSE;
    Win32SubBitmap* bitmap = liveBitmap(dc->bitmap);
    if (bitmap != nullptr && !bitmap->stock) bitmap->selectedIn = nullptr;
    unregisterDC(dc);
    delete dc;
    return TRUE;
}

// Selects a bitmap into a context and returns the one it replaces; null when
// either is not live or the bitmap is held by another context.
HGDIOBJ SelectObject(HDC handle, HGDIOBJ object) {
    std::lock_guard<std::mutex> hold(gdiLock());
    Win32SubDC* dc = liveDC(handle);
    Win32SubBitmap* bitmap = liveBitmap(object);
    if (dc == nullptr || bitmap == nullptr) return nullptr;
    if (!bitmap->stock && bitmap->selectedIn != nullptr && bitmap->selectedIn != dc) return nullptr;
    HBITMAP previous = dc->bitmap;
    Win32SubBitmap* old = liveBitmap(previous);
    if (old != nullptr && !old->stock) old->selectedIn = nullptr;
    if (!bitmap->stock) bitmap->selectedIn = dc;
    dc->bitmap = bitmap;
    return previous;
}

// Deletes a bitmap. A bitmap still selected into a context is not deleted and
// the call fails; the default bitmap is never deleted (and that succeeds).
BOOL DeleteObject(HGDIOBJ object) {
    std::lock_guard<std::mutex> hold(gdiLock());
    Win32SubBitmap* bitmap = liveBitmap(object);
    if (bitmap == nullptr) return FALSE;
    if (bitmap->stock) return TRUE;
    if (bitmap->selectedIn != nullptr) return FALSE;
    unregisterBitmap(bitmap);
    delete bitmap;
    return TRUE;
}

// Sets the background colour; answers the previous one (CLR_INVALID for a bad context).
COLORREF SetBkColor(HDC handle, COLORREF colour) {
    std::lock_guard<std::mutex> hold(gdiLock());
    Win32SubDC* dc = liveDC(handle);
    if (dc == nullptr) return CLR_INVALID;
    COLORREF previous = dc->background;
    dc->background = colour;
    return previous;
}

// Sets the text colour; answers the previous one (CLR_INVALID for a bad context).
COLORREF SetTextColor(HDC handle, COLORREF colour) {
    std::lock_guard<std::mutex> hold(gdiLock());
    Win32SubDC* dc = liveDC(handle);
    if (dc == nullptr) return CLR_INVALID;
    COLORREF previous = dc->text;
    dc->text = colour;
    return previous;
}

// The background colour (CLR_INVALID for a bad context).
COLORREF GetBkColor(HDC handle) {
    std::lock_guard<std::mutex> hold(gdiLock());
    Win32SubDC* dc = liveDC(handle);
    return dc == nullptr ? CLR_INVALID : dc->background;
}

// The text colour (CLR_INVALID for a bad context).
COLORREF GetTextColor(HDC handle) {
    std::lock_guard<std::mutex> hold(gdiLock());
    Win32SubDC* dc = liveDC(handle);
    return dc == nullptr ? CLR_INVALID : dc->text;
}

// Drawing is never deferred here, so there is nothing to flush.
BOOL GdiFlush(void) {
    return TRUE;
}

}  // extern "C"
