// Pixel stores: top-down BI_RGB DIB sections, 8-bit ones with the colour table.
#include <cstring>

#include "raster/colour_table.h"
#include "raster/offscreen_image.h"

namespace {

// A BITMAPINFO header followed by room for the whole 8-bit colour table.
struct DibInfo {
    BITMAPINFOHEADER header;
    RGBQUAD colours[kColourTableSize];
};

// The largest width or height a store may have: sizes are 16-bit values.
constexpr int32_t kMaxSide = 32767;

}  // namespace

// Bytes per row of a store: padded up to a multiple of 4.
int32_t dibStride(int32_t width, int32_t depth) {
    return static_cast<int32_t>(((static_cast<int64_t>(width) * depth + 31) / 32) * 4);
}

// A zero-filled top-down store of the size and depth; null when it cannot be made.
HBITMAP makeDibSection(int32_t width, int32_t height, int32_t depth, uint8_t** bits) {
    if (bits != nullptr) *bits = nullptr;
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return nullptr;
    if (depth != 8 && depth != 16 && depth != 24 && depth != 32) return nullptr;

    DibInfo info;
    std::memset(&info, 0, sizeof info);
    if (depth == 8) {
        const auto& table = colourTable();
        for (int32_t i = 0; i < kColourTableSize; ++i) {
            info.colours[i].rgbBlue = table[i].blue;
            info.colours[i].rgbGreen = table[i].green;
            info.colours[i].rgbRed = table[i].red;
        }
    }
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    info.header.biWidth = width;
    info.header.biHeight = -height;
    info.header.biPlanes = 1;
    info.header.biBitCount = static_cast<WORD>(depth);
    info.header.biCompression = BI_RGB;

    void* memory = nullptr;
    HBITMAP store = CreateDIBSection(nullptr, reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS,
                                     &memory, nullptr, 0);
    if (store == nullptr || memory == nullptr) {
        if (store != nullptr) DeleteObject(store);
        return nullptr;
    }
    if (bits != nullptr) *bits = static_cast<uint8_t*>(memory);
    return store;
}
