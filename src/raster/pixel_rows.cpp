// The pixel store formats with their row routines, and the choice of the
// 32-to-24 kernel.
#include "raster/pixel_rows.h"
#include "raster/pixel_format.h"

#include <array>
#include <cstring>

namespace {

// A run between two formats, converted through colours.
template <int From, int To>
void convertRow(const uint8_t* source, uint8_t* destination, int32_t count) {
    pixel_rows::convertPixels<From, To>(source, destination, count);
}

// A run within one format: the bytes move unchanged.
template <int Depth>
void moveRow(const uint8_t* source, uint8_t* destination, int32_t count) {
    std::memmove(destination, source, static_cast<size_t>(count) * (Depth / 8));
}

// Marks the white pixels of one row in `transparent` and clears them in the row.
template <int Depth>
void takeWhite(uint8_t* row, int32_t width, uint8_t* transparent) {
    for (int32_t x = 0; x < width; ++x) {
        uint8_t* p = row + x * (Depth / 8);
        bool white;
        if constexpr (Depth == 8) {
            white = p[0] == kWhiteIndex;
        } else if constexpr (Depth == 16) {
            white = p[0] == 0xFF && (p[1] & 0x7F) == 0x7F;
        } else {
            white = p[0] == 0xFF && p[1] == 0xFF && p[2] == 0xFF;
        }
        transparent[x] = white ? 1 : 0;
        if (white) std::memset(p, 0, Depth / 8);
    }
}

// The null format's routines: nothing to mark, nothing to copy.
void takeNothing(uint8_t*, int32_t, uint8_t*) {}
void copyNothing(const uint8_t*, uint8_t*, int32_t) {}

// One row of the table per format, in slot order, the null format last.
constexpr std::array<PixelFormat, kFormatSlots> kFormats = {{
    {8, 1, 0, takeWhite<8>, {moveRow<8>, convertRow<8, 16>, convertRow<8, 24>, convertRow<8, 32>, copyNothing}},
    {16, 2, 1, takeWhite<16>, {convertRow<16, 8>, moveRow<16>, convertRow<16, 24>, convertRow<16, 32>, copyNothing}},
    {24, 3, 2, takeWhite<24>, {convertRow<24, 8>, convertRow<24, 16>, moveRow<24>, convertRow<24, 32>, copyNothing}},
    {32, 4, 3, takeWhite<32>, {convertRow<32, 8>, convertRow<32, 16>, convertRow<32, 24>, moveRow<32>, copyNothing}},
    {0, 0, 4, takeNothing, {copyNothing, copyNothing, copyNothing, copyNothing, copyNothing}},
}};

// The best kernel of this build on this processor.
RowKernel bestKernel() {
    if (rowKernelAvailable(RowKernel::avx)) return RowKernel::avx;
    if (rowKernelAvailable(RowKernel::ssse3)) return RowKernel::ssse3;
    if (rowKernelAvailable(RowKernel::sse2)) return RowKernel::sse2;
    return RowKernel::portable;
}

}  // namespace

namespace pixel_rows {

RowKernel activeKernel = bestKernel();

}  // namespace pixel_rows

// The vector kernels are there when the processor reports their instruction set.
bool rowKernelAvailable(RowKernel kernel) {
    switch (kernel) {
        case RowKernel::portable: return true;
#if defined(PIXEL_ROWS_HAVE_VECTOR_KERNELS)
        case RowKernel::sse2:
            __builtin_cpu_init();  // may run before the library's own start-up code
            return __builtin_cpu_supports("sse2") != 0;
        case RowKernel::ssse3: __builtin_cpu_init(); return __builtin_cpu_supports("ssse3") != 0;
        case RowKernel::avx:
            __builtin_cpu_init();
            return __builtin_cpu_supports("avx") != 0 && __builtin_cpu_supports("ssse3") != 0;
#endif
        default: return false;
    }
}

// Switches kernels for every later run; an unavailable one is refused.
bool setRowKernel(RowKernel kernel) {
    if (!rowKernelAvailable(kernel)) return false;
    pixel_rows::activeKernel = kernel;
    return true;
}

// The kernel every 32-to-24 run uses now.
RowKernel rowKernel() {
    return pixel_rows::activeKernel;
}

// The format of each store depth, the null format for the rest.
const PixelFormat* pixelFormatFor(int32_t depth) {
    switch (depth) {
        case 8: return &kFormats[0];
        case 16: return &kFormats[1];
        case 24: return &kFormats[2];
        case 32: return &kFormats[3];
        default: return nullPixelFormat();
    }
}

// The last slot's format.
const PixelFormat* nullPixelFormat() {
    return &kFormats[kPixelFormatCount];
}

// Every depth but the null format's.
bool isStoreDepth(int32_t depth) {
    return pixelFormatFor(depth) != nullPixelFormat();
}
