// The overlap-safe row routines between pixel store formats and their table.
#include "raster/pixel_rows.h"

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

// The index of a depth in the table, or -1.
constexpr int depthSlot(int32_t depth) {
    switch (depth) {
        case 8: return 0;
        case 16: return 1;
        case 24: return 2;
        case 32: return 3;
        default: return -1;
    }
}

// Rows: source depth 8, 16, 24, 32; columns: destination depth likewise.
constexpr std::array<std::array<RowCopy, 4>, 4> kRowCopies = {{
    {moveRow<8>, convertRow<8, 16>, convertRow<8, 24>, convertRow<8, 32>},
    {convertRow<16, 8>, moveRow<16>, convertRow<16, 24>, convertRow<16, 32>},
    {convertRow<24, 8>, convertRow<24, 16>, moveRow<24>, convertRow<24, 32>},
    {convertRow<32, 8>, convertRow<32, 16>, convertRow<32, 24>, moveRow<32>},
}};

// The best kernel of this build on this processor.
RowKernel bestKernel() {
    if (rowKernelAvailable(RowKernel::ssse3)) return RowKernel::ssse3;
    if (rowKernelAvailable(RowKernel::sse2)) return RowKernel::sse2;
    return RowKernel::portable;
}

}  // namespace

namespace pixel_rows {

RowKernel activeKernel = bestKernel();

}  // namespace pixel_rows

// SSE2 is there when the build assumes it; SSSE3 when the processor reports it.
bool rowKernelAvailable(RowKernel kernel) {
    switch (kernel) {
        case RowKernel::portable: return true;
#if defined(__SSE2__)
        case RowKernel::sse2: return true;
#endif
#if defined(PIXEL_ROWS_HAVE_SSSE3)
        case RowKernel::ssse3: {
            static const bool supported = [] {
                __builtin_cpu_init();  // may run before the library's own start-up code
                return __builtin_cpu_supports("ssse3") != 0;
            }();
            return supported;
        }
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

// The routine for a pair of depths; null for an unsupported one.
RowCopy rowCopyFor(int32_t sourceDepth, int32_t destinationDepth) {
    const int from = depthSlot(sourceDepth);
    const int to = depthSlot(destinationDepth);
    if (from < 0 || to < 0) return nullptr;
    return kRowCopies[from][to];
}
