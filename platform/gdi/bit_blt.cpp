// BitBlt between the bitmaps of two memory contexts, a row at a time.
//
// Each row goes in two steps. First the source row is converted into a scratch
// row in the destination's format, laid out exactly as the destination row is
// (for 1-bit formats starting at the same bit within a byte). Then the raster
// operation combines the scratch row with the destination row bytewise: every
// raster operation of source S, destination D and pattern P comes down to
//     D = (D & ((S & a1) ^ a0)) ^ ((S & x1) ^ x0)
// with masks a0, a1, x0, x1 that depend on the operation and on P only. The
// pattern is the default brush, white. The converter is one template instance
// per (source format, destination format), picked once per call.
//
// When source and destination are the same bitmap, rows are visited so that a
// row is read before any row overlapping it is written, and each source row is
// taken whole into the scratch row first: the result is as if the whole source
// rectangle had been read before anything was written.
#include <algorithm>
#include <array>
#include <cstring>
#include <utility>
#include <vector>

#include "gdi/gdi_state.h"
#include "gdi/pixel_format.h"

using namespace win32sub;

namespace {

constexpr int kFormats = 6;

// What a converter needs besides the rows.
struct ConvertContext {
    uint32_t sourceBackground;      // source's stored value of its context's background
    uint32_t destBackground;        // destination's stored value of its context's background
    uint32_t destText;              // destination's stored value of its context's text colour
    const COLORREF* sourceColours;  // colour table of a colour-table source
    const uint8_t* destLookup;      // reduced nearest-colour table of an 8-bit destination
    COLORREF destColours[2];        // the two colours of a 1-bit colour-table destination
};

using ConvertRow = void (*)(const ConvertContext&, const uint8_t* source, int32_t sx, int32_t count, uint8_t* out,
                            int32_t outBit);

constexpr bool isOneBit(PixelFormat f) {
    return f == PixelFormat::Mono || f == PixelFormat::Pal1;
}
constexpr bool hasColourTable(PixelFormat f) {
    return f == PixelFormat::Pal1 || f == PixelFormat::Pal8;
}

// The stored value of pixel x of a row.
template <PixelFormat F>
inline uint32_t readPixel(const uint8_t* row, int32_t x) {
    if constexpr (isOneBit(F)) {
        return (row[x >> 3] >> (7 - (x & 7))) & 1u;
    } else if constexpr (F == PixelFormat::Pal8) {
        return row[x];
    } else if constexpr (F == PixelFormat::Rgb555) {
        return row[2 * x] | (static_cast<uint32_t>(row[2 * x + 1]) << 8);
    } else if constexpr (F == PixelFormat::Rgb24) {
        const uint8_t* p = row + 3 * x;
        return p[0] | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16);
    } else {
        uint32_t v;
        std::memcpy(&v, row + 4 * x, 4);
        return v;
    }
}

// Writes the stored value of pixel x of a row.
template <PixelFormat F>
inline void writePixel(uint8_t* row, int32_t x, uint32_t v) {
    if constexpr (isOneBit(F)) {
        uint8_t bit = static_cast<uint8_t>(0x80u >> (x & 7));
        row[x >> 3] = static_cast<uint8_t>(v ? (row[x >> 3] | bit) : (row[x >> 3] & ~bit));
    } else if constexpr (F == PixelFormat::Pal8) {
        row[x] = static_cast<uint8_t>(v);
    } else if constexpr (F == PixelFormat::Rgb555) {
        row[2 * x] = static_cast<uint8_t>(v);
        row[2 * x + 1] = static_cast<uint8_t>(v >> 8);
    } else if constexpr (F == PixelFormat::Rgb24) {
        uint8_t* p = row + 3 * x;
        p[0] = static_cast<uint8_t>(v);
        p[1] = static_cast<uint8_t>(v >> 8);
        p[2] = static_cast<uint8_t>(v >> 16);
    } else {
        std::memcpy(row + 4 * x, &v, 4);
    }
}

// The colour of a stored value of a colour format.
template <PixelFormat F>
inline COLORREF colourOf(const ConvertContext& c, uint32_t v) {
    if constexpr (hasColourTable(F)) {
        return c.sourceColours[v];
    } else if constexpr (F == PixelFormat::Rgb555) {
        return fromRgb555(v);
    } else {
        return fromRgb32(v & 0x00FFFFFFu);
    }
}

// The stored value a copied colour takes in a colour format.
template <PixelFormat F>
inline uint32_t storedOf(const ConvertContext& c, COLORREF colour) {
    if constexpr (F == PixelFormat::Pal1) {
        return squaredDistance(colour, c.destColours[1]) < squaredDistance(colour, c.destColours[0]) ? 1u : 0u;
    } else if constexpr (F == PixelFormat::Pal8) {
        return c.destLookup[reducedKey(colour)];
    } else if constexpr (F == PixelFormat::Rgb555) {
        return toRgb555(colour);
    } else {
        return toRgb32(colour);
    }
}

// Converts `count` source pixels from sx into the destination format.
template <PixelFormat S, PixelFormat D>
void convertRow(const ConvertContext& c, const uint8_t* source, int32_t sx, int32_t count, uint8_t* out,
                int32_t outBit) {
    for (int32_t i = 0; i < count; ++i) {
        uint32_t v = readPixel<S>(source, sx + i);
        uint32_t w;
        if constexpr (S == PixelFormat::Mono && D == PixelFormat::Mono) {
            w = v;
        } else if constexpr (S == PixelFormat::Mono) {
            w = v ? c.destBackground : c.destText;
        } else if constexpr (D == PixelFormat::Mono) {
            w = v == c.sourceBackground ? 1u : 0u;
        } else {
            w = storedOf<D>(c, colourOf<S>(c, v));
        }
        writePixel<D>(out, outBit + i, w);
    }
}

// The converters from one source format to every destination format.
template <PixelFormat S, size_t... D>
constexpr std::array<ConvertRow, kFormats> convertersFrom(std::index_sequence<D...>) {
    return {&convertRow<S, static_cast<PixelFormat>(D)>...};
}

// The converters for every pair of formats.
template <size_t... S>
constexpr std::array<std::array<ConvertRow, kFormats>, kFormats> converterTable(std::index_sequence<S...>) {
    return {convertersFrom<static_cast<PixelFormat>(S)>(std::make_index_sequence<kFormats>())...};
}

// Converter per [source format][destination format].
constexpr auto kConverters = converterTable(std::make_index_sequence<kFormats>());

// The masks of a raster operation for one pattern byte.
struct RopMasks {
    uint8_t a0, a1, x0, x1;
};

// A raster operation reduced to its masks for pattern bits 0 and 1.
struct Rop {
    uint8_t code;
    bool usesSource;
    bool usesPattern;
    RopMasks forPattern[2];  // all-0 and all-1 pattern bytes
};

// Decodes the operation byte of a raster-operation code into its masks.
Rop decodeRop(DWORD rop) {
    Rop r{};
    r.code = static_cast<uint8_t>(rop >> 16);
    r.usesSource = (((r.code >> 2) ^ r.code) & 0x33) != 0;
    r.usesPattern = (((r.code >> 4) ^ r.code) & 0x0F) != 0;
    auto f = [&](int p, int s, int d) { return (r.code >> (p * 4 + s * 2 + d)) & 1; };
    for (int p = 0; p < 2; ++p) {
        int x0 = f(p, 0, 0), xs = f(p, 1, 0);
        int a0 = f(p, 0, 0) ^ f(p, 0, 1), as = f(p, 1, 0) ^ f(p, 1, 1);
        r.forPattern[p] = RopMasks{static_cast<uint8_t>(a0 ? 0xFF : 0), static_cast<uint8_t>((a0 ^ as) ? 0xFF : 0),
                                   static_cast<uint8_t>(x0 ? 0xFF : 0), static_cast<uint8_t>((x0 ^ xs) ? 0xFF : 0)};
    }
    return r;
}

// Masks for an arbitrary pattern byte: each bit takes the masks of its own value.
inline RopMasks masksFor(const Rop& r, uint8_t p) {
    const RopMasks& m0 = r.forPattern[0];
    const RopMasks& m1 = r.forPattern[1];
    auto pick = [p](uint8_t zero, uint8_t one) { return static_cast<uint8_t>((p & one) | (~p & zero)); };
    return RopMasks{pick(m0.a0, m1.a0), pick(m0.a1, m1.a1), pick(m0.x0, m1.x0), pick(m0.x1, m1.x1)};
}

// One byte of the operation's result.
inline uint8_t apply(const RopMasks& m, uint8_t d, uint8_t s) {
    return static_cast<uint8_t>((d & ((s & m.a1) ^ m.a0)) ^ ((s & m.x1) ^ m.x0));
}

// Combines `count` bytes of the scratch row into the destination row. `pattern`
// holds the pattern's bytes for one pixel (`patternBytes` long).
using CombineRow = void (*)(const Rop& rop, uint8_t* dest, const uint8_t* source, size_t count, const uint8_t* pattern,
                            size_t patternBytes);

// SRCCOPY: the scratch row as it is.
void copyBytes(const Rop&, uint8_t* dest, const uint8_t* source, size_t count, const uint8_t*, size_t) {
    std::memmove(dest, source, count);
}

// An operation of source and destination only.
void combineWithoutPattern(const Rop& rop, uint8_t* dest, const uint8_t* source, size_t count, const uint8_t*, size_t) {
    const RopMasks m = rop.forPattern[0];
    for (size_t i = 0; i < count; ++i) dest[i] = apply(m, dest[i], source[i]);
}

// An operation that reads the pattern, whose bytes repeat per pixel.
void combineWithPattern(const Rop& rop, uint8_t* dest, const uint8_t* source, size_t count, const uint8_t* pattern,
                        size_t patternBytes) {
    RopMasks m[4];
    for (size_t k = 0; k < patternBytes; ++k) m[k] = masksFor(rop, pattern[k]);
    for (size_t i = 0; i < count; ++i) dest[i] = apply(m[i % patternBytes], dest[i], source[i]);
}

// The byte combiner for an operation.
CombineRow byteCombiner(const Rop& rop) {
    if (rop.code == 0xCC) return &copyBytes;
    return rop.usesPattern ? &combineWithPattern : &combineWithoutPattern;
}

// Combines `count` bits starting at bit `firstBit` of the first byte (1-bit rows).
void combineBits(const Rop& rop, uint8_t* dest, const uint8_t* source, int32_t firstBit, int32_t count,
                 uint8_t patternByte) {
    const RopMasks m = masksFor(rop, patternByte);
    int32_t lastBit = firstBit + count;  // one past, counted from the first byte's top bit
    int32_t bytes = (lastBit + 7) / 8;
    for (int32_t i = 0; i < bytes; ++i) {
        int32_t from = std::max(firstBit - 8 * i, 0);
        int32_t to = std::min(lastBit - 8 * i, 8);
        uint8_t keep = static_cast<uint8_t>(~((0xFFu >> from) & ~(0xFFu >> to)));
        uint8_t result = apply(m, dest[i], source[i]);
        dest[i] = static_cast<uint8_t>((dest[i] & keep) | (result & ~keep));
    }
}

// True when two colour-table bitmaps have the same colours, so indices copy as they are.
bool sameTables(const Win32SubBitmap& a, const Win32SubBitmap& b) {
    return a.colours == b.colours;
}

// Scratch rows kept between calls, so a steady state allocates nothing.
std::vector<uint8_t>& scratchRow() {
    thread_local std::vector<uint8_t> row;
    return row;
}

}  // namespace

extern "C" {

// Copies a width x height rectangle from (sx, sy) of the source context to (x, y)
// of the destination context through a raster operation, clipped to both bitmaps.
BOOL BitBlt(HDC destHandle, int x, int y, int width, int height, HDC sourceHandle, int sx, int sy, DWORD ropCode) {
    try {
        std::lock_guard<std::mutex> hold(gdiLock());
        const Rop rop = decodeRop(ropCode);
        Win32SubDC* destDC = liveDC(destHandle);
        if (destDC == nullptr) return FALSE;
        Win32SubDC* sourceDC = rop.usesSource ? liveDC(sourceHandle) : nullptr;
        if (rop.usesSource && sourceDC == nullptr) return FALSE;
        Win32SubBitmap* dest = liveBitmap(destDC->bitmap);
        Win32SubBitmap* source = sourceDC != nullptr ? liveBitmap(sourceDC->bitmap) : nullptr;
        if (dest == nullptr || dest->stock || (rop.usesSource && source == nullptr)) return TRUE;
        if (width <= 0 || height <= 0) return TRUE;

        // Clip to the destination, then (moving both together) to the source.
        int64_t dx = x, dy = y, w = width, h = height, srcX = sx, srcY = sy;
        if (dx < 0) {
            srcX -= dx;
            w += dx;
            dx = 0;
        }
        if (dy < 0) {
            srcY -= dy;
            h += dy;
            dy = 0;
        }
        w = std::min<int64_t>(w, dest->width - dx);
        h = std::min<int64_t>(h, dest->height - dy);
        if (source != nullptr) {
            if (srcX < 0) {
                dx -= srcX;
                w += srcX;
                srcX = 0;
            }
            if (srcY < 0) {
                dy -= srcY;
                h += srcY;
                srcY = 0;
            }
            w = std::min<int64_t>(w, source->width - srcX);
            h = std::min<int64_t>(h, source->height - srcY);
        }
        if (w <= 0 || h <= 0) return TRUE;

        const PixelFormat df = dest->format;
        const bool destOneBit = isOneBit(df);
        const int32_t bpp = dest->bitsPerPixel;
        const int32_t firstBit = destOneBit ? static_cast<int32_t>(dx & 7) : 0;
        const size_t rowBytes = destOneBit ? static_cast<size_t>((firstBit + w + 7) / 8)
                                           : static_cast<size_t>(w) * static_cast<size_t>(bpp / 8);
        const size_t destOffset = static_cast<size_t>(dx) * static_cast<size_t>(bpp) / 8;

        ConvertContext context{};
        ConvertRow convert = nullptr;
        bool raw = false;
        if (source != nullptr) {
            const PixelFormat sf = source->format;
            raw = sf == df && (!hasColourTable(sf) || sameTables(*source, *dest));
            if (sf == PixelFormat::Mono && df == PixelFormat::Mono) raw = true;
            if (raw && destOneBit) {
                convert = kConverters[static_cast<int>(PixelFormat::Mono)][static_cast<int>(PixelFormat::Mono)];
            } else if (!raw) {
                convert = kConverters[static_cast<int>(sf)][static_cast<int>(df)];
            }
            if (sf != PixelFormat::Mono && df == PixelFormat::Mono)
                context.sourceBackground = storedValueOf(*source, sourceDC->background & 0x00FFFFFFu);
            if (sf == PixelFormat::Mono && df != PixelFormat::Mono) {
                context.destBackground = storedValueOf(*dest, destDC->background & 0x00FFFFFFu);
                context.destText = storedValueOf(*dest, destDC->text & 0x00FFFFFFu);
            }
            if (hasColourTable(sf)) context.sourceColours = source->colours.data();
            if (df == PixelFormat::Pal8 && !raw && sf != PixelFormat::Mono)
                context.destLookup = reducedLookup(*dest).data();
            if (df == PixelFormat::Pal1) {
                context.destColours[0] = dest->colours[0];
                context.destColours[1] = dest->colours[1];
            }
        }

        // The default brush, white, as the destination stores it.
        uint8_t pattern[4] = {};
        const uint32_t white = storedValueOf(*dest, 0xFFFFFFu);
        const size_t patternBytes = destOneBit ? 1 : static_cast<size_t>(bpp / 8);
        for (size_t k = 0; k < patternBytes; ++k)
            pattern[k] = destOneBit ? (white ? 0xFF : 0) : static_cast<uint8_t>(white >> (8 * k));

        std::vector<uint8_t>& scratch = scratchRow();
        if (scratch.size() < rowBytes + 8) scratch.resize(rowBytes + 8);
        if (source == nullptr) std::fill(scratch.begin(), scratch.begin() + static_cast<ptrdiff_t>(rowBytes), 0);

        const CombineRow combine = byteCombiner(rop);
        const bool sameBitmap = source == dest;
        const bool upward = sameBitmap && dy > srcY;
        const bool directRows = raw && !destOneBit && (!sameBitmap || rop.code == 0xCC);
        const size_t sourceOffset = source != nullptr ? static_cast<size_t>(srcX) * static_cast<size_t>(bpp) / 8 : 0;
        for (int64_t i = 0; i < h; ++i) {
            const int64_t r = upward ? h - 1 - i : i;
            uint8_t* destRow = dest->row(static_cast<int32_t>(dy + r));
            const uint8_t* from = scratch.data();
            if (source != nullptr) {
                const uint8_t* sourceRow = source->row(static_cast<int32_t>(srcY + r));
                if (directRows) {
                    from = sourceRow + sourceOffset;
                } else if (raw && !destOneBit) {
                    std::memcpy(scratch.data(), sourceRow + sourceOffset, rowBytes);
                } else {
                    convert(context, sourceRow, static_cast<int32_t>(srcX), static_cast<int32_t>(w), scratch.data(),
                            firstBit);
                }
            }
            if (destOneBit) {
                combineBits(rop, destRow + (dx >> 3), from, firstBit, static_cast<int32_t>(w), pattern[0]);
            } else {
                combine(rop, destRow + destOffset, from, rowBytes, pattern, patternBytes);
            }
        }
        return TRUE;
    } catch (...) {
        return FALSE;
    }
}

}  // extern "C"
