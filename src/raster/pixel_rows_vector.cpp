// The x86 vector kernels of the row routines, each compiled for the instruction
// set it needs and run only when the processor has it. The SSSE3 32-to-24 run
// copy and blend: PSHUFB drops every fourth byte of four pixels at a time. Every
// load and store lies inside the run: the source is read in whole 16-byte groups
// of four pixels, and a run's last step ends at its end, rewriting bytes of the
// step before with the same values. The SSE2 byte copy of same-format runs works
// the same way, sixteen bytes a step.
#include "raster/pixel_rows.h"

#if defined(PIXEL_ROWS_HAVE_SSSE3)

#include <tmmintrin.h>

namespace pixel_rows {
namespace {

constexpr int8_t Z = -1;  // a shuffle index that yields 0

// Twenty-four bytes: sixteen, then eight in the low half.
struct Packed8 {
    __m128i low, high;
};

__attribute__((target("ssse3"))) inline __m128i load16(const uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

__attribute__((target("ssse3"))) inline void store16(uint8_t* p, __m128i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

// Four pixels' twelve colour bytes at bytes 0-11, zero above.
__attribute__((target("ssse3"))) inline __m128i packLow(__m128i v) {
    return _mm_shuffle_epi8(v, _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, Z, Z, Z, Z));
}

// Eight pixels (two loads of four) packed into twenty-four bytes.
__attribute__((target("ssse3"))) inline Packed8 pack8(const uint8_t* source) {
    const __m128i a = load16(source), b = load16(source + 16);
    const __m128i bHead = _mm_shuffle_epi8(b, _mm_setr_epi8(Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, 0, 1, 2, 4));
    const __m128i bTail = _mm_shuffle_epi8(b, _mm_setr_epi8(5, 6, 8, 9, 10, 12, 13, 14, Z, Z, Z, Z, Z, Z, Z, Z));
    return Packed8{_mm_or_si128(packLow(a), bHead), bTail};
}

// Writes twenty-four packed bytes.
__attribute__((target("ssse3"))) inline void store24(uint8_t* destination, Packed8 v) {
    store16(destination, v.low);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(destination + 16), v.high);
}

// Sixteen pixels (four loads) into forty-eight bytes (three stores).
__attribute__((target("ssse3"))) inline void pack16(const uint8_t* source, uint8_t* destination) {
    const __m128i a = load16(source), b = load16(source + 16), c = load16(source + 32), d = load16(source + 48);
    const __m128i first =
        _mm_or_si128(packLow(a), _mm_shuffle_epi8(b, _mm_setr_epi8(Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, 0, 1, 2, 4)));
    const __m128i second =
        _mm_or_si128(_mm_shuffle_epi8(b, _mm_setr_epi8(5, 6, 8, 9, 10, 12, 13, 14, Z, Z, Z, Z, Z, Z, Z, Z)),
                     _mm_shuffle_epi8(c, _mm_setr_epi8(Z, Z, Z, Z, Z, Z, Z, Z, 0, 1, 2, 4, 5, 6, 8, 9)));
    const __m128i third =
        _mm_or_si128(_mm_shuffle_epi8(c, _mm_setr_epi8(10, 12, 13, 14, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z)),
                     _mm_shuffle_epi8(d, _mm_setr_epi8(Z, Z, Z, Z, 0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14)));
    store16(destination, first);
    store16(destination + 16, second);
    store16(destination + 32, third);
}

// Four pixels into twelve bytes: one eight-byte and one four-byte store.
__attribute__((target("ssse3"))) inline void pack4(const uint8_t* source, uint8_t* destination) {
    const __m128i v = packLow(load16(source));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(destination), v);
    const int32_t top = _mm_cvtsi128_si32(_mm_srli_si128(v, 8));
    std::memcpy(destination + 8, &top, 4);
}

// Eight 24-bit destination pixels blended with eight 32-bit source pixels by
// their 32-bit keep bytes: FF keeps the destination byte.
__attribute__((target("ssse3"))) inline Packed8 blended8(const uint8_t* source, const uint8_t* keep,
                                                         const uint8_t* destination) {
    const Packed8 s = pack8(source), k = pack8(keep);
    const __m128i low = load16(destination);
    const __m128i high = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(destination + 16));
    return Packed8{_mm_or_si128(_mm_and_si128(low, k.low), _mm_andnot_si128(k.low, s.low)),
                   _mm_or_si128(_mm_and_si128(high, k.high), _mm_andnot_si128(k.high, s.high))};
}

}  // namespace

// Sixteen pixels a step, then eight, the last step of eight ending at the run's
// end; shorter runs by eight or four with the same overlap, under four pixel by
// pixel.
__attribute__((target("ssse3"))) void pack32To24Ssse3(const uint8_t* source, uint8_t* destination, int32_t count) {
    if (count >= 16) {
        int32_t i = 0;
        for (; i + 16 <= count; i += 16) pack16(source + 4 * i, destination + 3 * i);
        if (i + 8 < count) {
            store24(destination + 3 * i, pack8(source + 4 * i));
            i += 8;
        }
        if (i < count) store24(destination + 3 * (count - 8), pack8(source + 4 * (count - 8)));
    } else if (count >= 8) {
        store24(destination, pack8(source));
        if (count > 8) store24(destination + 3 * (count - 8), pack8(source + 4 * (count - 8)));
    } else if (count >= 4) {
        pack4(source, destination);
        if (count > 4) pack4(source + 4 * (count - 4), destination + 3 * (count - 4));
    } else {
        for (int32_t i = 0; i < count; ++i) {
            std::memcpy(destination + 3 * i, source + 4 * i, 3);
        }
    }
}

// The last sixteen bytes end at the end; they are loaded first, so the overlap
// with the step before takes the same bytes.
__attribute__((target("sse2"))) void copyBytesSse2(uint8_t* destination, const uint8_t* source, size_t n) {
    const __m128i tail = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + n - 16));
    for (size_t i = 0; i + 16 < n; i += 16) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + i),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i)));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + n - 16), tail);
}

// Eight pixels a step, the last eight computed first from the destination as it
// was, so the overlap with the step before gets the same bytes.
__attribute__((target("ssse3"))) void blend32To24Ssse3(const uint8_t* source, const uint8_t* keep, uint8_t* destination,
                                                       int32_t count) {
    const int32_t last = count - 8;
    const Packed8 tail = blended8(source + 4 * last, keep + 4 * last, destination + 3 * last);
    for (int32_t i = 0; i < last; i += 8) {
        store24(destination + 3 * i, blended8(source + 4 * i, keep + 4 * i, destination + 3 * i));
    }
    store24(destination + 3 * last, tail);
}

}  // namespace pixel_rows

#endif
