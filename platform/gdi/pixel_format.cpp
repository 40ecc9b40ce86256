// Nearest-colour choices for colour-table bitmaps, and single-pixel access.
#include "gdi/pixel_format.h"

#include <map>

namespace win32sub {
namespace {

// Index of the entry nearest to `colour`: least squared distance, lowest index on a tie.
uint32_t nearestIn(const std::vector<COLORREF>& colours, COLORREF colour) {
    // An empty table yields index 0, so a caller must not take the result as proof that the entry
    // exists.
    uint32_t best = 0;
    // The largest real distance is 3 * 255 * 255 = 195075, so the first entry always replaces this
    // start value.
    uint32_t bestDistance = UINT32_MAX;
    for (uint32_t i = 0; i < colours.size(); ++i) {
        uint32_t d = squaredDistance(colours[i], colour);
        // The strict comparison keeps the earlier entry on a tie.
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
            if (d == 0) break;
        }
    }
    return best;
}

}  // namespace

uint32_t nearestEntry(const Win32SubBitmap& bitmap, COLORREF colour) {
    return nearestIn(bitmap.colours, colour);
}

const ReducedLookup& reducedLookup(Win32SubBitmap& bitmap) {
    // Once set, the lookup is returned without comparing colours again, so code that changes the
    // colours must also reset it.
    if (!bitmap.lookup) {
        // The map is never freed and keeps a reference to each table, so tables outlive the
        // bitmaps that use them. Nothing here locks it, hence the lock the caller must hold.
        static auto* shared = new std::map<std::vector<COLORREF>, std::shared_ptr<const ReducedLookup>>();
        auto& slot = (*shared)[bitmap.colours];
        if (!slot) {
            auto table = std::make_shared<ReducedLookup>(32768);
            for (uint32_t key = 0; key < 32768; ++key) {
                // The key is laid out as reducedKey packs it, red in the top five bits. Each
                // channel becomes the middle of its 8-wide step: 31 gives 248 | 4 = 252.
                uint32_t r = (((key >> 10) & 31u) << 3) | 4u;
                uint32_t g = (((key >> 5) & 31u) << 3) | 4u;
                uint32_t b = ((key & 31u) << 3) | 4u;
                (*table)[key] = static_cast<uint8_t>(nearestIn(bitmap.colours, makeColour(r, g, b)));
            }
            // The slot is filled only once the table is complete; if allocation throws, it stays
            // null and the next call builds again.
            slot = table;
        }
        bitmap.lookup = slot;
    }
    return *bitmap.lookup;
}

uint32_t storedValueOf(const Win32SubBitmap& bitmap, COLORREF colour) {
    switch (bitmap.format) {
        case PixelFormat::Mono: {
            // Black comes first so that the index is also the stored bit. Grey 0x808080 is 49152
            // from black and 48387 from white, so it stores 1.
            const std::vector<COLORREF> blackWhite{0x000000u, 0xFFFFFFu};
            return nearestIn(blackWhite, colour);
        }
        case PixelFormat::Pal1:
        case PixelFormat::Pal8: return nearestEntry(bitmap, colour);
        case PixelFormat::Rgb555: return toRgb555(colour);
        case PixelFormat::Rgb24:
        case PixelFormat::Rgb32: return toRgb32(colour);
    }
    return 0;
}

COLORREF colourOfStored(const Win32SubBitmap& bitmap, uint32_t value) {
    switch (bitmap.format) {
        case PixelFormat::Mono: return value ? 0xFFFFFFu : 0x000000u;
        case PixelFormat::Pal1:
        // A stored index can exceed a short colour table; it then reads as black.
        case PixelFormat::Pal8: return value < bitmap.colours.size() ? bitmap.colours[value] : 0u;
        case PixelFormat::Rgb555: return fromRgb555(value);
        case PixelFormat::Rgb24:
        case PixelFormat::Rgb32: return fromRgb32(value);
    }
    return 0;
}

uint32_t readStored(const Win32SubBitmap& bitmap, int32_t x, int32_t y) {
    const uint8_t* row = bitmap.row(y);
    switch (bitmap.format) {
        case PixelFormat::Mono:
        // The leftmost pixel is the top bit of its byte: x = 10 reads byte 1, shifted right by 5.
        case PixelFormat::Pal1: return (row[x >> 3] >> (7 - (x & 7))) & 1u;
        case PixelFormat::Pal8: return row[x];
        case PixelFormat::Rgb555: return row[2 * x] | (static_cast<uint32_t>(row[2 * x + 1]) << 8);
        case PixelFormat::Rgb24:
            return row[3 * x] | (static_cast<uint32_t>(row[3 * x + 1]) << 8) |
                   (static_cast<uint32_t>(row[3 * x + 2]) << 16);
        case PixelFormat::Rgb32:
            return row[4 * x] | (static_cast<uint32_t>(row[4 * x + 1]) << 8) |
                   (static_cast<uint32_t>(row[4 * x + 2]) << 16) | (static_cast<uint32_t>(row[4 * x + 3]) << 24);
    }
    return 0;
}

void writeStored(Win32SubBitmap& bitmap, int32_t x, int32_t y, uint32_t value) {
    uint8_t* row = bitmap.row(y);
    switch (bitmap.format) {
        case PixelFormat::Mono:
        case PixelFormat::Pal1: {
            uint8_t bit = static_cast<uint8_t>(0x80u >> (x & 7));
            // Any nonzero value sets the bit, and the other seven pixels in the byte are kept.
            row[x >> 3] = static_cast<uint8_t>(value ? (row[x >> 3] | bit) : (row[x >> 3] & ~bit));
            return;
        }
        case PixelFormat::Pal8: row[x] = static_cast<uint8_t>(value); return;
        case PixelFormat::Rgb555:
            row[2 * x] = static_cast<uint8_t>(value);
            row[2 * x + 1] = static_cast<uint8_t>(value >> 8);
            return;
        // Bits 24 to 31 of the value are dropped, unlike in Rgb32.
        case PixelFormat::Rgb24:
            row[3 * x] = static_cast<uint8_t>(value);
            row[3 * x + 1] = static_cast<uint8_t>(value >> 8);
            row[3 * x + 2] = static_cast<uint8_t>(value >> 16);
            return;
        case PixelFormat::Rgb32:
            for (int i = 0; i < 4; ++i) row[4 * x + i] = static_cast<uint8_t>(value >> (8 * i));
            return;
    }
}

}  // namespace win32sub
