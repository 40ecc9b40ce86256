// Row routines that copy a run of pixels from one pixel store format to another.
// Conversions are those of a GDI colour copy: to 8 bits the nearest table entry;
// 5-5-5 to 8-bit channels by repeating the top bits ((v << 3) | (v >> 2)); 8-bit
// channels to 5-5-5 by their top 5 bits; the fourth byte of a 32-bit pixel is
// ignored when read and written as 0.
//
// Two families give the same pixels:
//  - PixelFormat::copyTo (pixel_format.h): one out-of-line routine per (source
//    format, destination format), safe for overlapping runs (same-format
//    routines are memmove), for copies within one image;
//  - PixelRun<From, To>: inline, for runs whose source and destination do not
//    overlap. copy moves the bytes of a run within one format and packs 32 to
//    24 bits eight or four pixels a step; blend (same depth, and 32 to 24)
//    rewrites a whole span, taking the source's pixel where the keep bytes are 0
//    and the destination's where they are FF. Within one format blendRect
//    blends a rectangle of such spans of any width, every load and store inside
//    it, with the kernel's units (16 bytes with SSE2, 32 with AVX).
//
// The 32-to-24 packing has three kernels giving the same bytes: portable word
// arithmetic, SSE2 shifts and masks, and SSSE3 byte shuffles (PSHUFB), which
// the AVX kernel uses too. Each supplies only its way of packing eight pixels
// (as PortableEights below); the loops over a run are written once, here, and
// the vector kernels' instances are compiled for their instruction sets in
// pixel_rows_vector.cpp. In the Windows build the vector kernels also move
// same-format runs themselves (see kOwnRunCopy). The best kernel the build and the processor offer is chosen at
// start-up, and maskedCopy takes the routine table of the kernel in use once per
// copy; setRowKernel forces another, so that tests can compare them.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "raster/colour_table.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#if defined(__i386__) || defined(__x86_64__)
#define PIXEL_ROWS_HAVE_VECTOR_KERNELS 1
#endif

// The ways of packing 32-bit pixels into 24-bit ones (and, with kOwnRunCopy, of
// moving same-format runs), and of moving an image's opaque moves
// (opaque_moves.h): avx packs as ssse3 and moves 32 bytes at a time.
enum class RowKernel { portable, sse2, ssse3, avx };

// True when the build and the processor can run the kernel.
bool rowKernelAvailable(RowKernel kernel);
// Makes the kernel the one in use; false, changing nothing, when it is not available.
bool setRowKernel(RowKernel kernel);
// The kernel in use.
RowKernel rowKernel();

namespace pixel_rows {

// The kernel in use; read once per copy, written only by setRowKernel.
extern RowKernel activeKernel;

#if defined(PIXEL_ROWS_HAVE_VECTOR_KERNELS)
// Packs `count` 32-bit pixels into 24-bit ones with SSE2 shifts and masks.
void pack32To24Sse2(const uint8_t* source, uint8_t* destination, int32_t count);
// Blends `count` >= 8 packed 32-bit pixels into 24-bit ones by their 32-bit keep
// bytes, with SSE2.
void blend32To24Sse2(const uint8_t* source, const uint8_t* keep, uint8_t* destination, int32_t count);
// The same two with SSSE3 byte shuffles.
void pack32To24Ssse3(const uint8_t* source, uint8_t* destination, int32_t count);
void blend32To24Ssse3(const uint8_t* source, const uint8_t* keep, uint8_t* destination, int32_t count);
// Copies n >= 16 bytes between places that do not overlap, sixteen at a time; needs SSE2.
void copyBytesSse2(uint8_t* destination, const uint8_t* source, size_t n);
// Copies `rows` rows of n >= 16 bytes each with copyBytesSse2, rows `sourceStride`
// and `destinationStride` bytes apart, between rectangles that do not overlap.
// The source's cache lines of the rows ahead are fetched while earlier rows are
// copied, so that their misses overlap; needs SSE2.
void copyRowsSse2(uint8_t* destination, intptr_t destinationStride, const uint8_t* source, intptr_t sourceStride,
                  size_t n, int32_t rows);
#endif

// Whether the vector kernels move same-format runs of 16 bytes or more with
// copyBytesSse2 instead of memcpy, and whole rows of an image without a mask
// with copyRowsSse2: only in the Windows build, whose C runtime's memcpy is the
// slower on runs of sprite rows and where an erase's rows miss the cache (the
// Wine case "moving_100/update_no_window"); elsewhere memcpy is the faster (the
// row "maskedCopy 64x64 d32to32 / memcpy rows"). The figures: bench/README.md.
#if defined(PIXEL_ROWS_HAVE_VECTOR_KERNELS) && defined(_WIN32)
inline constexpr bool kOwnRunCopy = true;
#else
inline constexpr bool kOwnRunCopy = false;
#endif

struct Rgb {
    uint8_t r, g, b;
};

// Reads one pixel of a format as a colour; `table` is the 8-bit colour table.
template <int Depth>
inline Rgb readPixel(const uint8_t* p, const TableColour* table) {
    if constexpr (Depth == 8) {
        const TableColour& c = table[*p];
        return Rgb{c.red, c.green, c.blue};
    } else if constexpr (Depth == 16) {
        const uint32_t v = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8);
        const uint32_t r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
        return Rgb{static_cast<uint8_t>((r << 3) | (r >> 2)), static_cast<uint8_t>((g << 3) | (g >> 2)),
                   static_cast<uint8_t>((b << 3) | (b >> 2))};
    } else {
        return Rgb{p[2], p[1], p[0]};
    }
}

// Writes one colour as a pixel of a format.
template <int Depth>
inline void writePixel(uint8_t* p, Rgb c) {
    if constexpr (Depth == 8) {
        *p = nearestIndex(c.r, c.g, c.b);
    } else if constexpr (Depth == 16) {
        const uint32_t v = (static_cast<uint32_t>(c.r >> 3) << 10) | (static_cast<uint32_t>(c.g >> 3) << 5) |
                           static_cast<uint32_t>(c.b >> 3);
        p[0] = static_cast<uint8_t>(v);
        p[1] = static_cast<uint8_t>(v >> 8);
    } else {
        p[0] = c.b;
        p[1] = c.g;
        p[2] = c.r;
        if constexpr (Depth == 32) p[3] = 0;
    }
}

// A run between two formats, converted through colours one pixel at a time.
template <int From, int To>
inline void convertPixels(const uint8_t* source, uint8_t* destination, int32_t count) {
    const TableColour* table = From == 8 ? colourTable().data() : nullptr;
    for (int32_t i = 0; i < count; ++i) {
        writePixel<To>(destination, readPixel<From>(source, table));
        source += From / 8;
        destination += To / 8;
    }
}

// Reads a 32-bit little-endian word from anywhere.
inline uint32_t load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// Writes a 32-bit little-endian word anywhere.
inline void store32(uint8_t* p, uint32_t v) {
    std::memcpy(p, &v, 4);
}

// The unsigned word of half Word's size; a byte for a byte.
template <typename Word>
using HalfWord =
    std::conditional_t<sizeof(Word) == 8, uint32_t, std::conditional_t<sizeof(Word) == 4, uint16_t, uint8_t>>;

// A unit of a blended row, held in a word: the bytes of the source where keep
// is 0, of the destination where keep is FF. Every unit works in place (blend
// fills it, store writes it), so that no vector value crosses a call between
// code of different instruction sets when nothing is inlined; each names the
// next smaller unit (Smaller), down to one byte.
template <typename Word>
struct WordBlendUnit {
    static constexpr size_t kBytes = sizeof(Word);
    using Smaller = WordBlendUnit<HalfWord<Word>>;  // itself at one byte
    Word v;
    void blend(const uint8_t* destination, const uint8_t* source, const uint8_t* keep) {
        Word d, s, k;
        std::memcpy(&d, destination, sizeof d);
        std::memcpy(&s, source, sizeof s);
        std::memcpy(&k, keep, sizeof k);
        v = static_cast<Word>((d & k) | (s & ~k));
    }
    void store(uint8_t* p) const { std::memcpy(p, &v, sizeof v); }
};

// The portable kernel's unit: 16 bytes in a vector register with SSE2, else 4.
#if defined(__SSE2__)
struct BlendUnit {
    static constexpr size_t kBytes = 16;
    using Smaller = WordBlendUnit<uint64_t>;
    __m128i v;
    void blend(const uint8_t* destination, const uint8_t* source, const uint8_t* keep) {
        const __m128i k = _mm_loadu_si128(reinterpret_cast<const __m128i*>(keep));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(destination));
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source));
        v = _mm_or_si128(_mm_and_si128(d, k), _mm_andnot_si128(k, s));
    }
    void store(uint8_t* p) const { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
};
#else
using BlendUnit = WordBlendUnit<uint32_t>;
#endif

// Blends n > 2 U::kBytes bytes unit by unit. The last unit ends at the end and
// is computed from the destination as it was before the loop, so its overlap
// with the unit before it gets the same bytes (a blend done twice gives what it
// gave once) and no load waits on a store it only partly overlaps.
template <class U>
inline void blendUnits(uint8_t* destination, const uint8_t* source, const uint8_t* keep, size_t n) {
    const size_t last = n - U::kBytes;
    U tail, unit;
    tail.blend(destination + last, source + last, keep + last);
    for (size_t i = 0; i < last; i += U::kBytes) {
        unit.blend(destination + i, source + i, keep + i);
        unit.store(destination + i);
    }
    tail.store(destination + last);
}

// Blends U::kBytes < n <= 2 U::kBytes bytes as two units, the second ending at
// the end; both are read before either is written.
template <class U>
inline void blendTwoUnits(uint8_t* destination, const uint8_t* source, const uint8_t* keep, size_t n) {
    const size_t last = n - U::kBytes;
    U head, tail;
    head.blend(destination, source, keep);
    tail.blend(destination + last, source + last, keep + last);
    head.store(destination);
    tail.store(destination + last);
}

// Blends exactly U::kBytes bytes.
template <class U>
inline void blendOneUnit(uint8_t* destination, const uint8_t* source, const uint8_t* keep, size_t) {
    U unit;
    unit.blend(destination, source, keep);
    unit.store(destination);
}

// Rows of bytes blended by keep bytes of their own: `rows` rows of `bytes`
// bytes each, every image's rows its stride apart.
struct BlendRect {
    uint8_t* destination;
    const uint8_t* source;
    const uint8_t* keep;
    intptr_t destinationStride, sourceStride, keepStride;
    size_t bytes;
    int32_t rows;
};

using RowBlend = void (*)(uint8_t* destination, const uint8_t* source, const uint8_t* keep, size_t n);

// Every row of the rectangle by Row. The rectangle is copied first: the byte
// stores could otherwise alias it and force reloads after every row.
template <RowBlend Row>
inline void blendEveryRow(const BlendRect& rect) {
    BlendRect r = rect;
    for (int32_t y = 0; y < r.rows; ++y) {
        Row(r.destination, r.source, r.keep, r.bytes);
        r.destination += r.destinationStride;
        r.source += r.sourceStride;
        r.keep += r.keepStride;
    }
}

// The rectangle blended with units of U, the way for its width chosen once:
// rows of more than two units unit by unit, of one or two units (overlapping)
// as one or two, narrower rows with the smaller units. Every load and store
// lies inside the rectangle's rows.
template <class U>
inline void blendRectWith(const BlendRect& r) {
    if (r.bytes > 2 * U::kBytes) return blendEveryRow<blendUnits<U>>(r);
    if (r.bytes > U::kBytes) return blendEveryRow<blendTwoUnits<U>>(r);
    if (r.bytes == U::kBytes) return blendEveryRow<blendOneUnit<U>>(r);
    if constexpr (U::kBytes > 1) blendRectWith<typename U::Smaller>(r);
}

#if defined(PIXEL_ROWS_HAVE_VECTOR_KERNELS)
// The rectangle blended sixteen bytes a step with SSE2, or thirty-two with AVX.
void blendRectSse2(const BlendRect& r);
void blendRectAvx(const BlendRect& r);
#endif

// The rectangle blended with the kernel's units: the vector ones out of line,
// the portable one (BlendUnit) inline.
template <RowKernel Kernel>
inline void blendRect(const BlendRect& r) {
#if defined(PIXEL_ROWS_HAVE_VECTOR_KERNELS)
    if constexpr (Kernel == RowKernel::avx) return blendRectAvx(r);
    if constexpr (Kernel == RowKernel::sse2 || Kernel == RowKernel::ssse3) return blendRectSse2(r);
#endif
    blendRectWith<BlendUnit>(r);
}

// Little-endian byte order is what the word-wise packing assumes.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__);

// Packs four 32-bit pixels (B, G, R, ignored) into twelve bytes of 24-bit pixels.
inline void pack4To24(const uint8_t* source, uint8_t* destination) {
    const uint32_t p0 = load32(source), p1 = load32(source + 4), p2 = load32(source + 8), p3 = load32(source + 12);
    store32(destination, (p0 & 0xFFFFFFu) | (p1 << 24));
    store32(destination + 4, ((p1 >> 8) & 0xFFFFu) | (p2 << 16));
    store32(destination + 8, ((p2 >> 16) & 0xFFu) | (p3 << 8));
}

// The portable way of packing eight pixels into six 32-bit words. Every kernel's
// way works in place (a Packed filled by pack, blended into by blend, written by
// store), so that no vector value crosses a call between code of different
// instruction sets when nothing is inlined.
struct PortableEights {
    using Packed = std::array<uint32_t, 6>;
    // Eight 32-bit values packed into twenty-four bytes of 24-bit ones.
    static void pack(Packed& out, const uint8_t* source) {
        uint8_t bytes[24];
        pack4To24(source, bytes);
        pack4To24(source + 16, bytes + 12);
        std::memcpy(out.data(), bytes, sizeof bytes);
    }
    // The destination's bytes where keep is FF, the source's where it is 0.
    static void blend(Packed& source, const Packed& keep, const uint8_t* destination) {
        for (size_t w = 0; w < source.size(); ++w)
            source[w] = (load32(destination + 4 * w) & keep[w]) | (source[w] & ~keep[w]);
    }
    // Writes twenty-four bytes.
    static void store(uint8_t* destination, const Packed& v) { std::memcpy(destination, v.data(), 24); }
};

// 32 to 24 bits with one kernel's way of packing eight pixels (Eights: Packed,
// pack, blend, store, as PortableEights): eight pixels a step, the last step of
// eight ending at the run's end (it rewrites up to seven pixels with the same
// values); runs of four to seven pixels by two word-wise steps of four with the
// same overlap, shorter ones pixel by pixel.
template <class Eights>
inline void pack32To24(const uint8_t* source, uint8_t* destination, int32_t count) {
    if (count >= 8) {
        typename Eights::Packed v;
        int32_t i = 0;
        for (; i + 8 <= count; i += 8) {
            Eights::pack(v, source + 4 * i);
            Eights::store(destination + 3 * i, v);
        }
        if (i < count) {
            Eights::pack(v, source + 4 * (count - 8));
            Eights::store(destination + 3 * (count - 8), v);
        }
    } else if (count >= 4) {
        pack4To24(source, destination);
        if (count > 4) pack4To24(source + 4 * (count - 4), destination + 3 * (count - 4));
    } else {
        for (int32_t i = 0; i < count; ++i) std::memcpy(destination + 3 * i, source + 4 * i, 3);
    }
}

// Blends `count` >= 8 packed 32-bit pixels into 24-bit ones by their 32-bit keep
// bytes, eight a step; the last eight are computed first from the destination
// as it was, as blendUnits does.
template <class Eights>
inline void blend32To24(const uint8_t* source, const uint8_t* keep, uint8_t* destination, int32_t count) {
    typename Eights::Packed keepBits;
    const auto blended = [&](typename Eights::Packed& out, int32_t i) {
        Eights::pack(out, source + 4 * i);
        Eights::pack(keepBits, keep + 4 * i);
        Eights::blend(out, keepBits, destination + 3 * i);
    };
    const int32_t last = count - 8;
    typename Eights::Packed tail, v;
    blended(tail, last);
    for (int32_t i = 0; i < last; i += 8) {
        blended(v, i);
        Eights::store(destination + 3 * i, v);
    }
    Eights::store(destination + 3 * last, tail);
}

// The inline run copy of a pair of formats with one 32-to-24 kernel (the others
// ignore it): converted pixel by pixel.
template <int From, int To, RowKernel Kernel = RowKernel::portable>
struct PixelRun {
    static constexpr bool kBlends = false;
    static constexpr int32_t kBlendMinimum = 0;
    static void blend(const uint8_t*, const uint8_t*, uint8_t*, int32_t) {}
    static void copy(const uint8_t* source, uint8_t* destination, int32_t count) {
        convertPixels<From, To>(source, destination, count);
    }
};

// Within one format the bytes move unchanged; a blended span of any length
// takes the source's bytes where keep is 0, with the kernel's units.
template <int Depth, RowKernel Kernel>
struct PixelRun<Depth, Depth, Kernel> {
    static constexpr bool kBlends = true;
    // The fewest pixels a blended span may have.
    static constexpr int32_t kBlendMinimum = 1;
    static void copy(const uint8_t* source, uint8_t* destination, int32_t count) {
        const size_t n = static_cast<size_t>(count) * (Depth / 8);
#if defined(PIXEL_ROWS_HAVE_VECTOR_KERNELS)
        if (kOwnRunCopy && Kernel != RowKernel::portable && n >= 16) {
            copyBytesSse2(destination, source, n);
            return;
        }
#endif
        std::memcpy(destination, source, n);
    }
    static void blend(const uint8_t* source, const uint8_t* keep, uint8_t* destination, int32_t count) {
        const size_t n = static_cast<size_t>(count) * (Depth / 8);
        blendRect<Kernel>(BlendRect{destination, source, keep, 0, 0, 0, n, 1});
    }
};

// 32 to 24 bits: the portable kernel inline, the vector ones out of line.
template <RowKernel Kernel>
struct PixelRun<32, 24, Kernel> {
    static constexpr bool kBlends = true;
    static constexpr int32_t kBlendMinimum = 8;
    static void blend(const uint8_t* source, const uint8_t* keep, uint8_t* destination, int32_t count) {
#if defined(PIXEL_ROWS_HAVE_VECTOR_KERNELS)
        if constexpr (Kernel == RowKernel::sse2) return blend32To24Sse2(source, keep, destination, count);
        if constexpr (Kernel >= RowKernel::ssse3) return blend32To24Ssse3(source, keep, destination, count);
#endif
        blend32To24<PortableEights>(source, keep, destination, count);
    }
    static void copy(const uint8_t* source, uint8_t* destination, int32_t count) {
#if defined(PIXEL_ROWS_HAVE_VECTOR_KERNELS)
        if constexpr (Kernel == RowKernel::sse2) return pack32To24Sse2(source, destination, count);
        if constexpr (Kernel >= RowKernel::ssse3) return pack32To24Ssse3(source, destination, count);
#endif
        pack32To24<PortableEights>(source, destination, count);
    }
};

}  // namespace pixel_rows
