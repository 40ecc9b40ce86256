// The x86 vector kernels of the row routines, each compiled for the instruction
// set it needs and run only when the processor has it. The 32-to-24 kernels
// supply their way of packing eight pixels to the loops of pixel_rows.h, which
// every entry point here inlines whole (flatten) under its own instruction set:
// SSE2 shifts and masks, or SSSE3 byte shuffles (PSHUFB drops every fourth byte
// of four pixels at a time). Every load and store lies inside the run: the
// source is read in whole 16-byte groups of four pixels, and a run's last step
// ends at its end, rewriting bytes of the step before with the same values. The
// SSE2 byte copy of same-format runs works the same way, sixteen bytes a step;
// its row loop fetches the source lines of the rows ahead (PREFETCHT0) while it
// copies. The blends of same-format rows by their keep bytes go sixteen bytes a
// step with SSE2, thirty-two with AVX, and shorter ends by words, every load
// and store inside the row.
#include "raster/pixel_rows.h"

#include <algorithm>

#if defined(PIXEL_ROWS_HAVE_VECTOR_KERNELS)

#include <emmintrin.h>
#include <immintrin.h>
#include <tmmintrin.h>
#include <xmmintrin.h>

namespace pixel_rows {
namespace {

// Twenty-four bytes in two registers: sixteen, then eight in the low half.
struct Bytes24 {
    __m128i low, high;
};

__attribute__((target("sse2"))) inline __m128i load16(const uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// Eight pixels packed with SSE2: each 64-bit half's two pixels into its low six
// bytes, then the halves joined.
struct Sse2Eights {
    using Packed = Bytes24;

    // Four 32-bit pixels in a register packed into its low twelve bytes, the rest zero.
    __attribute__((target("sse2"))) static __m128i pack4(__m128i pixels) {
        const __m128i even = _mm_and_si128(pixels, _mm_set_epi32(0, 0xFFFFFF, 0, 0xFFFFFF));
        const __m128i odd = _mm_and_si128(pixels, _mm_set_epi32(0xFFFFFF, 0, 0xFFFFFF, 0));
        const __m128i pairs = _mm_or_si128(even, _mm_srli_epi64(odd, 8));
        return _mm_or_si128(_mm_move_epi64(pairs), _mm_slli_si128(_mm_srli_si128(pairs, 8), 6));
    }
    __attribute__((target("sse2"))) static void pack(Packed& out, const uint8_t* source) {
        const __m128i low = pack4(load16(source));
        const __m128i high = pack4(load16(source + 16));
        out = Packed{_mm_or_si128(low, _mm_slli_si128(high, 12)), _mm_srli_si128(high, 4)};
    }
    // The destination's bytes where keep is FF, the source's where it is 0.
    __attribute__((target("sse2"))) static void blend(Packed& source, const Packed& keep, const uint8_t* destination) {
        const __m128i low = load16(destination);
        const __m128i high = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(destination + 16));
        source = Packed{_mm_or_si128(_mm_and_si128(low, keep.low), _mm_andnot_si128(keep.low, source.low)),
                        _mm_or_si128(_mm_and_si128(high, keep.high), _mm_andnot_si128(keep.high, source.high))};
    }
    __attribute__((target("sse2"))) static void store(uint8_t* destination, const Packed& v) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(destination), v.low);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(destination + 16), v.high);
    }
};

constexpr int8_t Z = -1;  // a shuffle index that yields 0

// Eight pixels packed with SSSE3 byte shuffles; blends and stores as SSE2.
struct Ssse3Eights : Sse2Eights {
    __attribute__((target("ssse3"))) static void pack(Packed& out, const uint8_t* source) {
        const __m128i a = load16(source), b = load16(source + 16);
        const __m128i aPacked = _mm_shuffle_epi8(a, _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, Z, Z, Z, Z));
        const __m128i bHead = _mm_shuffle_epi8(b, _mm_setr_epi8(Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, 0, 1, 2, 4));
        const __m128i bTail = _mm_shuffle_epi8(b, _mm_setr_epi8(5, 6, 8, 9, 10, 12, 13, 14, Z, Z, Z, Z, Z, Z, Z, Z));
        out = Packed{_mm_or_si128(aPacked, bHead), bTail};
    }
};

}  // namespace

__attribute__((target("sse2"), flatten)) void pack32To24Sse2(const uint8_t* source, uint8_t* destination,
                                                             int32_t count) {
    pack32To24<Sse2Eights>(source, destination, count);
}

__attribute__((target("sse2"), flatten)) void blend32To24Sse2(const uint8_t* source, const uint8_t* keep,
                                                              uint8_t* destination, int32_t count) {
    blend32To24<Sse2Eights>(source, keep, destination, count);
}

__attribute__((target("ssse3"), flatten)) void pack32To24Ssse3(const uint8_t* source, uint8_t* destination,
                                                               int32_t count) {
    pack32To24<Ssse3Eights>(source, destination, count);
}

__attribute__((target("ssse3"), flatten)) void blend32To24Ssse3(const uint8_t* source, const uint8_t* keep,
                                                                uint8_t* destination, int32_t count) {
    blend32To24<Ssse3Eights>(source, keep, destination, count);
}

namespace {

// Sixteen bytes blended in an SSE2 register.
struct Sse2BlendUnit {
    static constexpr size_t kBytes = 16;
    using Smaller = WordBlendUnit<uint64_t>;
    __m128i v;
    __attribute__((target("sse2"))) void blend(const uint8_t* destination, const uint8_t* source, const uint8_t* keep) {
        const __m128i k = load16(keep);
        v = _mm_or_si128(_mm_and_si128(load16(destination), k), _mm_andnot_si128(k, load16(source)));
    }
    __attribute__((target("sse2"))) void store(uint8_t* p) const { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
};

// Thirty-two bytes blended in an AVX register, by the bitwise operations AVX
// has at that width (those of its single-precision lanes, which change no bit).
struct AvxBlendUnit {
    static constexpr size_t kBytes = 32;
    using Smaller = Sse2BlendUnit;
    __m256 v;
    __attribute__((target("avx"))) void blend(const uint8_t* destination, const uint8_t* source, const uint8_t* keep) {
        const __m256 k = _mm256_loadu_ps(reinterpret_cast<const float*>(keep));
        const __m256 d = _mm256_loadu_ps(reinterpret_cast<const float*>(destination));
        const __m256 s = _mm256_loadu_ps(reinterpret_cast<const float*>(source));
        v = _mm256_or_ps(_mm256_and_ps(d, k), _mm256_andnot_ps(k, s));
    }
    __attribute__((target("avx"))) void store(uint8_t* p) const { _mm256_storeu_ps(reinterpret_cast<float*>(p), v); }
};

}  // namespace

__attribute__((target("sse2"), flatten)) void blendRectSse2(const BlendRect& r) {
    blendRectWith<Sse2BlendUnit>(r);
}

__attribute__((target("avx"), flatten)) void blendRectAvx(const BlendRect& r) {
    blendRectWith<AvxBlendUnit>(r);
}

// The last sixteen bytes end at the end; they are loaded first, so the overlap
// with the step before takes the same bytes.
__attribute__((target("sse2"))) void copyBytesSse2(uint8_t* destination, const uint8_t* source, size_t n) {
    const __m128i tail = load16(source + n - 16);
    for (size_t i = 0; i + 16 < n; i += 16) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + i), load16(source + i));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + n - 16), tail);
}

namespace {

// How far ahead of the row being copied the row loop fetches the source, in
// bytes: a 32 x 32 sprite's rectangle at 32 bits whole, so that an erase's
// misses all overlap; a wide copy streams a few rows ahead. The destination is
// not fetched: in a frame it is the ScreenBuffer, which the last presentation
// read whole, and fetching it too measured slower (bench/README.md).
constexpr size_t kFetchAheadBytes = 4096;
constexpr size_t kLineBytes = 64;

// Fetches the lines of one row of n bytes into the cache.
__attribute__((target("sse2"))) inline void fetchRow(const uint8_t* row, size_t n) {
    for (size_t i = 0; i < n; i += kLineBytes) _mm_prefetch(reinterpret_cast<const char*>(row + i), _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(row + n - 1), _MM_HINT_T0);
}

}  // namespace

// The source rows [0, ahead) are fetched first; copying row r fetches row r + ahead.
__attribute__((target("sse2"))) void copyRowsSse2(uint8_t* destination, intptr_t destinationStride,
                                                  const uint8_t* source, intptr_t sourceStride, size_t n,
                                                  int32_t rows) {
    const int32_t ahead = static_cast<int32_t>(std::min<size_t>(std::max<size_t>(kFetchAheadBytes / n, 1), 1024));
    for (int32_t r = 0; r < std::min(ahead, rows); ++r) fetchRow(source + r * sourceStride, n);
    for (int32_t r = 0; r < rows; ++r) {
        if (r + ahead < rows) fetchRow(source + ahead * sourceStride, n);
        copyBytesSse2(destination, source, n);
        source += sourceStride;
        destination += destinationStride;
    }
}

}  // namespace pixel_rows

#endif
