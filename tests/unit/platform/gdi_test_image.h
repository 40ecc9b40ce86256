// A bitmap selected into its own memory context, for the GDI tests; the same
// code runs on the stand-in and on real GDI.
#pragma once

#include <cstdint>
#include <cstring>

#include "platform_api.h"

struct TestImage {
    HBITMAP bitmap = nullptr;
    HDC dc = nullptr;
    HGDIOBJ previous = nullptr;
    uint8_t* bits = nullptr;
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
    int stride = 0;

    // A DIB section (top-down unless bottomUp); 8 bits get the 6x6x6 cube, 1 bit
    // black and white. bitsPerPixel 0 makes a monochrome bitmap with CreateBitmap.
    TestImage(int w, int h, int bpp, bool bottomUp = false) : width(w), height(h), bitsPerPixel(bpp) {
        if (bpp == 0) {
            bitmap = CreateBitmap(w, h, 1, 1, nullptr);
        } else {
            struct {
                BITMAPINFOHEADER header;
                RGBQUAD colours[256];
            } info;
            std::memset(&info, 0, sizeof info);
            info.header.biSize = sizeof(BITMAPINFOHEADER);
            info.header.biWidth = w;
            info.header.biHeight = bottomUp ? h : -h;
            info.header.biPlanes = 1;
            info.header.biBitCount = static_cast<WORD>(bpp);
            info.header.biCompression = BI_RGB;
            for (int r = 0; r < 6; ++r)
                for (int g = 0; g < 6; ++g)
                    for (int b = 0; b < 6; ++b) {
                        RGBQUAD& q = info.colours[36 * r + 6 * g + b];
                        q.rgbRed = static_cast<BYTE>(51 * r);
                        q.rgbGreen = static_cast<BYTE>(51 * g);
                        q.rgbBlue = static_cast<BYTE>(51 * b);
                    }
            if (bpp == 1) info.colours[1] = RGBQUAD{255, 255, 255, 0};
            void* p = nullptr;
            bitmap = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &p, nullptr, 0);
            bits = static_cast<uint8_t*>(p);
            stride = (w * bpp + 31) / 32 * 4;
        }
        dc = CreateCompatibleDC(nullptr);
        previous = SelectObject(dc, bitmap);
    }
    TestImage(const TestImage&) = delete;
    TestImage& operator=(const TestImage&) = delete;
    ~TestImage() {
        SelectObject(dc, previous);
        DeleteDC(dc);
        DeleteObject(bitmap);
    }

    // Memory row y of the pixel bits.
    uint8_t* row(int y) const { return bits + y * stride; }
    // The 32-bit value at (x, y) of a 32-bit image, in memory coordinates.
    uint32_t& at32(int x, int y) const { return reinterpret_cast<uint32_t*>(row(y))[x]; }
    size_t size() const { return static_cast<size_t>(stride) * height; }
};
