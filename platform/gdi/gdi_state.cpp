// The table of live GDI objects, the default bitmap, and GDI fault injection.
#include "gdi/gdi_state.h"

#include <unordered_set>

#include "win32sub_control.h"

namespace win32sub {
namespace {

struct ObjectTable {
    std::unordered_set<const void*> bitmaps;
    std::unordered_set<const void*> dcs;
    int failDCs = 0;
    int failDIBs = 0;
};

// The table lives for the whole process and is never destroyed, so that objects
// deleted during static destruction still find it.
ObjectTable& table() {
    static ObjectTable* instance = new ObjectTable();
    return *instance;
}

}  // namespace

std::mutex& gdiLock() {
    static std::mutex* lock = new std::mutex();
    return *lock;
}

HBITMAP stockBitmap() {
    static Win32SubBitmap* stock = [] {
        auto* b = new Win32SubBitmap();
        b->width = 1;
        b->height = 1;
        b->format = PixelFormat::Mono;
        b->bitsPerPixel = 1;
        b->stride = 2;
        b->storage.reset(new uint8_t[2]());
        b->bits = b->storage.get();
        b->stock = true;
        return b;
    }();
    return stock;
}

void registerBitmap(HBITMAP bitmap) {
    table().bitmaps.insert(bitmap);
}
void unregisterBitmap(HBITMAP bitmap) {
    table().bitmaps.erase(bitmap);
}
void registerDC(HDC dc) {
    table().dcs.insert(dc);
}
void unregisterDC(HDC dc) {
    table().dcs.erase(dc);
}

Win32SubBitmap* liveBitmap(const void* handle) {
    if (handle == nullptr) return nullptr;
    if (handle == stockBitmap()) return stockBitmap();
    if (table().bitmaps.count(handle) == 0) return nullptr;
    return static_cast<Win32SubBitmap*>(const_cast<void*>(handle));
}

Win32SubDC* liveDC(const void* handle) {
    if (handle == nullptr || table().dcs.count(handle) == 0) return nullptr;
    return static_cast<Win32SubDC*>(const_cast<void*>(handle));
}

bool takeDCFailure() {
    if (table().failDCs <= 0) return false;
    --table().failDCs;
    return true;
}

bool takeDIBFailure() {
    if (table().failDIBs <= 0) return false;
    --table().failDIBs;
    return true;
}

}  // namespace win32sub

using namespace win32sub;

extern "C" {

// Makes the next `count` CreateCompatibleDC calls fail.
void Win32SubFailNextDCs(int count) {
    std::lock_guard<std::mutex> hold(gdiLock());
    table().failDCs = count > 0 ? count : 0;
}

// Makes the next `count` CreateDIBSection calls fail.
void Win32SubFailNextDIBs(int count) {
    std::lock_guard<std::mutex> hold(gdiLock());
    table().failDIBs = count > 0 ? count : 0;
}

// Live contexts and bitmaps, the default bitmap not counted.
int Win32SubLiveObjects(void) {
    std::lock_guard<std::mutex> hold(gdiLock());
    return static_cast<int>(table().bitmaps.size() + table().dcs.size());
}

}  // extern "C"
