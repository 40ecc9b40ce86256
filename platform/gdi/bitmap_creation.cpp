// CreateDIBSection and CreateBitmap: bitmaps whose zero-filled pixel memory the
// bitmap owns. DIB rows are padded to 4 bytes, device-dependent rows to 2.
#include <cstring>
#include <new>

#include "gdi/gdi_state.h"
#include "gdi/pixel_format.h"

using namespace win32sub;

namespace {

// Largest pixel memory the stand-in hands out; larger requests fail.
constexpr uint64_t kMaxPixelBytes = uint64_t{1} << 30;

// Allocates the zero-filled pixel memory of `b` (stride and height set); false
// when it is too large or cannot be had.
bool allocatePixels(Win32SubBitmap& b) {
    uint64_t bytes = static_cast<uint64_t>(b.stride) * static_cast<uint64_t>(b.height);
    if (bytes == 0 || bytes > kMaxPixelBytes) return false;
    b.storage.reset(new (std::nothrow) uint8_t[bytes]());
    b.bits = b.storage.get();
    return b.bits != nullptr;
}

}  // namespace

extern "C" {

// A DIB section of 1, 8, 16 (5-5-5), 24 or 32 bits per pixel, BI_RGB only.
HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD) {
    if (bits != nullptr) *bits = nullptr;
    try {
        std::lock_guard<std::mutex> hold(gdiLock());
        if (info == nullptr || usage != DIB_RGB_COLORS || section != nullptr) return nullptr;
        const BITMAPINFOHEADER& h = info->bmiHeader;
        if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biPlanes != 1 || h.biCompression != BI_RGB) return nullptr;
        if (h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT32_MIN) return nullptr;
        PixelFormat format;
        switch (h.biBitCount) {
            case 1: format = PixelFormat::Pal1; break;
            case 8: format = PixelFormat::Pal8; break;
            case 16: format = PixelFormat::Rgb555; break;
            case 24: format = PixelFormat::Rgb24; break;
            case 32: format = PixelFormat::Rgb32; break;
            default: return nullptr;
        }
        if (takeDIBFailure()) return nullptr;

        auto b = std::make_unique<Win32SubBitmap>();
        b->width = h.biWidth;
        b->height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
        b->topDown = h.biHeight < 0;
        b->format = format;
        b->bitsPerPixel = h.biBitCount;
        uint64_t rowBytes = (static_cast<uint64_t>(b->width) * h.biBitCount + 31) / 32 * 4;
        if (rowBytes > kMaxPixelBytes) return nullptr;
        b->stride = static_cast<int32_t>(rowBytes);
        if (h.biBitCount <= 8) {
            uint32_t entries = 1u << h.biBitCount;
            uint32_t given = h.biClrUsed == 0 || h.biClrUsed > entries ? entries : h.biClrUsed;
            b->colours.assign(entries, 0u);
            // The colour table follows the header, whatever the header's size.
            const auto* table = reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const uint8_t*>(info) + h.biSize);
            for (uint32_t i = 0; i < given; ++i)
                b->colours[i] = makeColour(table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue);
        }
        if (!allocatePixels(*b)) return nullptr;
        if (bits != nullptr) *bits = b->bits;
        HBITMAP handle = b.release();
        registerBitmap(handle);
        return handle;
    } catch (...) {
        if (bits != nullptr) *bits = nullptr;
        return nullptr;
    }
}

// A device-dependent bitmap: monochrome (1 bit) or 32 bits per pixel, the two
// kinds a memory context accepts; its rows in `bits`, if given, are padded to 2
// bytes. An empty size gives the default 1x1 monochrome bitmap.
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
    try {
        std::lock_guard<std::mutex> hold(gdiLock());
        if (width < 0 || height < 0 || planes != 1) return nullptr;
        if (width == 0 || height == 0) return stockBitmap();
        PixelFormat format;
        switch (bitsPerPixel) {
            case 1: format = PixelFormat::Mono; break;
            case 32: format = PixelFormat::Rgb32; break;
            default: return nullptr;
        }
        auto b = std::make_unique<Win32SubBitmap>();
        b->width = width;
        b->height = height;
        b->format = format;
        b->bitsPerPixel = static_cast<int32_t>(bitsPerPixel);
        uint64_t rowBytes = (static_cast<uint64_t>(width) * bitsPerPixel + 15) / 16 * 2;
        if (rowBytes > kMaxPixelBytes) return nullptr;
        b->stride = static_cast<int32_t>(rowBytes);
        if (!allocatePixels(*b)) return nullptr;
        if (bits != nullptr) std::memcpy(b->bits, bits, static_cast<size_t>(b->stride) * b->height);
        HBITMAP handle = b.release();
        registerBitmap(handle);
        return handle;
    } catch (...) {
        return nullptr;
    }
}

}  // extern "C"
