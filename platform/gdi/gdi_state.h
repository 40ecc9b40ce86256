// The stand-in's GDI objects and the process-wide table that keeps them. Every
// handle given out is the address of one of these objects; a handle is used only
// after the table confirms it is live, so stale or foreign handles are refused
// instead of followed. One lock guards the table and every object in it.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "win32_subset.h"

namespace win32sub {

// How a bitmap stores its pixels. Mono is the device-dependent monochrome bitmap
// (CreateBitmap with one bit): its bits stand for the contexts' text (0) and
// background (1) colours. Pal1 and Pal8 index the bitmap's own colour table.
enum class PixelFormat : uint8_t { Mono, Pal1, Pal8, Rgb555, Rgb24, Rgb32 };

// A nearest-colour table for one colour table: the entry index for every colour
// reduced to 5 bits per channel (index r5 << 10 | g5 << 5 | b5).
using ReducedLookup = std::vector<uint8_t>;

}  // namespace win32sub

struct Win32SubBitmap {
    int32_t width = 0;
    int32_t height = 0;
    win32sub::PixelFormat format = win32sub::PixelFormat::Mono;
    int32_t bitsPerPixel = 1;
    int32_t stride = 0;   // bytes from one row to the next in memory
    bool topDown = true;  // row 0 is the first in memory
    std::unique_ptr<uint8_t[]> storage;
    uint8_t* bits = nullptr;                                // start of the pixel memory
    std::vector<COLORREF> colours;                          // colour table of Pal1 / Pal8, as COLORREF
    std::shared_ptr<const win32sub::ReducedLookup> lookup;  // built on first need
    HDC selectedIn = nullptr;                               // the one context holding it, if any
    bool stock = false;                                     // the shared 1x1 default bitmap

    // Row y (0 is the top row) of the pixel memory.
    uint8_t* row(int32_t y) const { return bits + static_cast<intptr_t>(topDown ? y : height - 1 - y) * stride; }
};

struct Win32SubDC {
    HBITMAP bitmap = nullptr;  // always a live bitmap: the default one when nothing else
    COLORREF background = 0xFFFFFFu;
    COLORREF text = 0x000000u;
};

namespace win32sub {

// The lock that every GDI entry point holds while it works.
std::mutex& gdiLock();

// The shared 1x1 monochrome bitmap that new contexts start with (its pixel is 0).
HBITMAP stockBitmap();

// Registration of live objects; lookups answer null for anything not live.
void registerBitmap(HBITMAP bitmap);
void unregisterBitmap(HBITMAP bitmap);
void registerDC(HDC dc);
void unregisterDC(HDC dc);
Win32SubBitmap* liveBitmap(const void* handle);
Win32SubDC* liveDC(const void* handle);

// Fault injection: true when this creation is to fail (and counts it down).
bool takeDCFailure();
bool takeDIBFailure();

}  // namespace win32sub
