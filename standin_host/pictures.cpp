// Host pictures (DIB sections at depth 8, 16, 24 or 32, filled white) and the
// Graphics objects that draw into pictures and windows. Pixels cross this API as
// COLORREF values (red in the low byte) converted to and from each format.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <vector>

#include "host_state.h"

namespace standin {
namespace {

// A COLORREF, to be passed through encodePixel before it is stored: it becomes 0x7FFF at depth 16
// and index 215, the last cube entry, at depth 8.
constexpr uint32_t kWhite = 0xFFFFFF;

// The host's own 256-entry colour table: a 6x6x6 cube, then 40 greys.
const std::array<RGBQUAD, 256>& colourTable() {
    // Built once, on first use. makeDib hands this same table to GDI, so the indexes nearestEntry
    // picks mean the same colours when GDI draws.
    static const std::array<RGBQUAD, 256> table = [] {
        std::array<RGBQUAD, 256> entries{};
        // Red varies slowest and the levels are 51 apart. For r=1, g=2, b=3 the index is 36 + 12 +
        // 3 = 51, holding red 51, green 102, blue 153. RGBQUAD lists blue first, hence the
        // reversed order.
        for (int r = 0; r < 6; ++r)
            for (int g = 0; g < 6; ++g)
                for (int b = 0; b < 6; ++b)
                    entries[36 * r + 6 * g + b] =
                        RGBQUAD{static_cast<BYTE>(51 * b), static_cast<BYTE>(51 * g), static_cast<BYTE>(51 * r), 0};
        // The greys run from 6 (255 / 41) to 248 (40 * 255 / 41), leaving out black and white,
        // which the cube already has at indexes 0 and 215.
        for (int i = 0; i < 40; ++i) {
            auto level = static_cast<BYTE>((i + 1) * 255 / 41);
            entries[216 + i] = RGBQUAD{level, level, level, 0};
        }
        return entries;
    }();
    return table;
}

// The table entry nearest to a colour (squared distance; the first of equals).
uint32_t nearestEntry(uint32_t colour) {
    int r = GetRValue(colour), g = GetGValue(colour), b = GetBValue(colour);
    uint32_t best = 0;
    // Above the largest possible distance, 3 * 255 * 255 = 195075, so entry 0 is always taken as
    // the first candidate.
    int bestDistance = 1 << 30;
    const auto& table = colourTable();
    for (uint32_t i = 0; i < table.size(); ++i) {
        int dr = r - table[i].rgbRed, dg = g - table[i].rgbGreen, db = b - table[i].rgbBlue;
        int distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return best;
}

// Five bits widened to eight, as GDI reads 5-5-5 pixels.
uint32_t widen5(uint32_t v) {
    // The top three bits are repeated at the bottom so that the full range is reached: 31 gives
    // 248 | 7 = 255, 16 gives 128 | 4 = 132, and 0 stays 0.
    return (v << 3) | (v >> 2);
}

// The store stays owned by the object's entry. Null means the problem was already reported, either
// by liveEntry or by the kind check here.
PictureStore* pictureStore(HostObject picture, const char* action) {
    ObjectEntry* entry = liveEntry(picture, action);
    if (entry == nullptr) return nullptr;
    if (!entry->picture) {
        Host::instance().noteProblem(std::string(action) + " on a " + kindName(entry->kind) + ", not a picture");
        return nullptr;
    }
    return entry->picture.get();
}

// The pixels a Graphics draws on: bits, stride, depth and size.
struct PixelView {
    // Null bits mark a view that cannot be used; callers test them before anything else.
    uint8_t* bits = nullptr;
    int32_t stride = 0, depth = 0, width = 0, height = 0;
};

PixelView graphicsPixels(HostObject graphics, const char* action) {
    ObjectEntry* entry = liveEntry(graphics, action);
    if (entry == nullptr) return {};
    if (entry->kind != ObjectKind::Graphics) {
        Host::instance().noteProblem(std::string(action) + " on a " + kindName(entry->kind) + ", not a graphics");
        return {};
    }
    if (entry->graphics.window != nullptr) {
        Window::State& w = HostAccess::window(entry->graphics.window);
        // Window state keeps no depth of its own; its pixels are treated as 32-bit throughout.
        return {w.bits, w.stride, 32, w.width, w.height};
    }
    if (PictureStore* store = pictureStore(entry->graphics.picture, action))
        return {store->bits, store->stride, store->depth, store->width, store->height};
    return {};
}

}  // namespace

uint32_t encodePixel(int32_t depth, uint32_t colour) {
    // COLORREF has red in the low byte, while stored pixels have blue lowest. Pure red, 0x0000FF,
    // becomes index 180 at depth 8, 0x7C00 at depth 16 and 0xFF0000 at 24 or 32.
    uint32_t r = GetRValue(colour), g = GetGValue(colour), b = GetBValue(colour);
    switch (depth) {
        case 8: return nearestEntry(colour);
        case 16: return ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
        default: return b | (g << 8) | (r << 16);
    }
}

// At depths 8 and 16 this does not always undo encodePixel exactly. A channel of 100 at depth 16
// is stored as 12 and comes back as 99, so tests should compare with colours that survive the
// trip.
uint32_t decodePixel(int32_t depth, uint32_t value) {
    switch (depth) {
        case 8: {
            const RGBQUAD& e = colourTable()[value & 0xFF];
            return RGB(e.rgbRed, e.rgbGreen, e.rgbBlue);
        }
        case 16: return RGB(widen5((value >> 10) & 31), widen5((value >> 5) & 31), widen5(value & 31));
        default: return RGB((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
    }
}

// Nothing is checked here: the caller must have tested bits and kept x and y inside the image. Row
// 0 is the top one, as makeDib sets up.
uint32_t readPixel(const uint8_t* bits, int32_t stride, int32_t depth, int32_t x, int32_t y) {
    const uint8_t* p = bits + static_cast<ptrdiff_t>(y) * stride;
    switch (depth) {
        case 8: return p[x];
        case 16: return p[2 * x] | (p[2 * x + 1] << 8);
        case 24: return p[3 * x] | (p[3 * x + 1] << 8) | (p[3 * x + 2] << 16);
        // The fourth byte of a 32-bit pixel is left out, so whatever GDI puts there cannot affect
        // the colour.
        default: return p[4 * x] | (p[4 * x + 1] << 8) | (p[4 * x + 2] << 16);
    }
}

void fillPixels(uint8_t* bits, int32_t stride, int32_t depth, int32_t width, int32_t height, int32_t x, int32_t y,
                int32_t w, int32_t h, uint32_t value) {
    if (bits == nullptr) return;
    // Clipping is done in 64 bits so that x + w cannot overflow. With x = -3 and w = 5, left is 0
    // and right is 2, so two columns are filled.
    int64_t left = std::max<int64_t>(x, 0), top = std::max<int64_t>(y, 0);
    int64_t right = std::min<int64_t>(int64_t{x} + w, width);
    int64_t bottom = std::min<int64_t>(int64_t{y} + h, height);
    // Also catches zero and negative sizes, which would otherwise give a bad row length below.
    if (left >= right || top >= bottom) return;
    int bytes = depth / 8;
    // Low byte first, the order readPixel expects. At depth 32 the fourth byte is written as 0.
    uint8_t pattern[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                          static_cast<uint8_t>(value >> 16), 0};
    // One row is built, then copied into every row of the rectangle.
    std::vector<uint8_t> row(static_cast<size_t>(right - left) * bytes);
    for (size_t i = 0; i < row.size(); i += bytes) std::memcpy(&row[i], pattern, bytes);
    for (int64_t r = top; r < bottom; ++r) std::memcpy(bits + r * stride + left * bytes, row.data(), row.size());
}

bool makeDib(int32_t width, int32_t height, int32_t depth, HBITMAP* bitmap, uint8_t** bits, int32_t* stride) {
    // BITMAPINFO declares room for a single colour, so the block is sized by hand for the header
    // and 256 entries.
    std::vector<uint8_t> block(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD), 0);
    auto* info = reinterpret_cast<BITMAPINFO*>(block.data());
    info->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info->bmiHeader.biWidth = width;
    // A negative height puts the top row first in memory, which is what lets the pixel functions
    // find row y at y * stride.
    info->bmiHeader.biHeight = -height;  // top-down
    info->bmiHeader.biPlanes = 1;
    info->bmiHeader.biBitCount = static_cast<WORD>(depth);
    // With BI_RGB a 16-bit pixel is 5-5-5, matching the shifts in encodePixel and decodePixel.
    info->bmiHeader.biCompression = BI_RGB;
    if (depth == 8) {
        info->bmiHeader.biClrUsed = 256;
        std::memcpy(block.data() + sizeof(BITMAPINFOHEADER), colourTable().data(), 256 * sizeof(RGBQUAD));
    }
    // DIB rows are padded to four bytes, hence the rounding in the stride: width 5 at depth 24
    // needs 15 bytes, and (120 + 31) / 32 * 4 gives 16.
    void* pixels = nullptr;
    *bitmap = CreateDIBSection(nullptr, info, DIB_RGB_COLORS, &pixels, nullptr, 0);
    *bits = static_cast<uint8_t*>(pixels);
    *stride = ((width * depth + 31) / 32) * 4;
    // The outputs are written even on failure, so the caller must still release a bitmap that was
    // made.
    return *bitmap != nullptr && pixels != nullptr;
}

void destroyPictureStore(PictureStore& store) {
    // The order matters: GDI does not delete a bitmap that is selected into a device context, so
    // the old one is put back and the context deleted first.
    if (store.graphicsDC != nullptr) {
        SelectObject(store.graphicsDC, store.previousBitmap);
        DeleteDC(store.graphicsDC);
        store.graphicsDC = nullptr;
    }
    if (store.bitmap != nullptr) DeleteObject(store.bitmap);
    // Cleared so that a second call does nothing and later pixel access sees null bits.
    store.bitmap = nullptr;
    store.bits = nullptr;
}

// The caller gives either a picture or a window. A null result means the picture was unusable or
// its context could not be made.
HostObject newGraphics(HostObject picture, Window* window) {
    PictureStore* store = nullptr;
    if (picture != nullptr) {
        store = pictureStore(picture, "graphics of picture");
        if (store == nullptr) return nullptr;
        if (store->graphicsDC == nullptr) {
            store->graphicsDC = CreateCompatibleDC(nullptr);
            if (store->graphicsDC == nullptr) return nullptr;
            // The context's original bitmap is kept because it must be selected again before the
            // context is deleted.
            store->previousBitmap = SelectObject(store->graphicsDC, store->bitmap);
        }
        // Counted only once the context exists, so the early returns above leave the count
        // unchanged; destroyGraphics takes it back.
        ++store->graphicsUsers;
    }
    HostObject graphics = allocateObject(ObjectKind::Graphics, 0);
    ObjectEntry* entry = anyEntry(graphics);
    entry->graphics.window = window;
    if (picture != nullptr) {
        entry->graphics.picture = picture;
        // This reference keeps the picture alive under its Graphics. It is separate from
        // graphicsUsers, the only count destroyGraphics lowers.
        hostAddRef(picture);
    }
    return graphics;
}

HDC graphicsDC(HostObject graphics) {
    ObjectEntry* entry = liveEntry(graphics, "graphics DC");
    // A wrong kind gives null without a report, unlike in graphicsPixels.
    if (entry == nullptr || entry->kind != ObjectKind::Graphics) return nullptr;
    if (entry->graphics.window != nullptr) return HostAccess::window(entry->graphics.window).dc;
    ObjectEntry* target = anyEntry(entry->graphics.picture);
    return target != nullptr && target->picture ? target->picture->graphicsDC : nullptr;
}

void destroyGraphics(ObjectEntry& entry) {
    ObjectEntry* target = anyEntry(entry.graphics.picture);
    // A window's Graphics has no picture and leaves here, so the window's own context is not
    // touched.
    if (target == nullptr || !target->picture) return;
    PictureStore& store = *target->picture;
    // The context goes with the last user. The null test covers a store whose context
    // destroyPictureStore has already deleted.
    if (--store.graphicsUsers == 0 && store.graphicsDC != nullptr) {
        SelectObject(store.graphicsDC, store.previousBitmap);
        DeleteDC(store.graphicsDC);
        store.graphicsDC = nullptr;
    }
}

HostObject Host::newPicture(int32_t width, int32_t height, int32_t depth) {
    if (depth != 8 && depth != 16 && depth != 24 && depth != 32) return nullptr;
    // Besides refusing empty pictures, the limits keep the stride arithmetic in makeDib well
    // within 32 bits: 32767 * 32 is 1048544.
    if (width <= 0 || height <= 0 || width > 32767 || height > 32767) return nullptr;
    auto store = std::make_unique<PictureStore>();
    store->width = width;
    store->height = height;
    store->depth = depth;
    store->tileSized = width == 64 && height == 64;
    if (!makeDib(width, height, depth, &store->bitmap, &store->bits, &store->stride)) {
        // PictureStore has no destructor that frees GDI objects, so a half-made bitmap must be
        // released by hand.
        destroyPictureStore(*store);
        return nullptr;
    }
    fillPixels(store->bits, store->stride, depth, width, height, 0, 0, width, height, encodePixel(depth, kWhite));
    // The object is allocated only after the pixels are ready, so a failure above leaves no entry
    // in the table.
    HostObject picture = allocateObject(ObjectKind::Picture, 0);
    anyEntry(picture)->picture = std::move(store);
    return picture;
}

int32_t Host::pictureWidth(HostObject picture) const {
    PictureStore* store = pictureStore(picture, "picture width");
    return store == nullptr ? 0 : store->width;
}

int32_t Host::pictureHeight(HostObject picture) const {
    PictureStore* store = pictureStore(picture, "picture height");
    return store == nullptr ? 0 : store->height;
}

int32_t Host::pictureDepth(HostObject picture) const {
    PictureStore* store = pictureStore(picture, "picture depth");
    return store == nullptr ? 0 : store->depth;
}

void Host::fillPicture(HostObject picture, uint32_t colour) {
    // For an object that is not a live picture, each of the three lookups reports the problem and
    // nothing is filled.
    fillPictureRect(picture, 0, 0, pictureWidth(picture), pictureHeight(picture), colour);
}

void Host::fillPictureRect(HostObject picture, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t colour) {
    PictureStore* store = pictureStore(picture, "fill picture");
    if (store == nullptr) return;
    // GDI may hold drawing calls back in a batch; they must finish before the bits are touched
    // directly, or they could land on top of this fill.
    GdiFlush();
    fillPixels(store->bits, store->stride, store->depth, store->width, store->height, x, y, width, height,
               encodePixel(store->depth, colour));
}

void Host::setPicturePixel(HostObject picture, int32_t x, int32_t y, uint32_t colour) {
    // A position outside the picture is clipped away, so the call then changes nothing and reports
    // nothing.
    fillPictureRect(picture, x, y, 1, 1, colour);
}

uint32_t Host::picturePixel(HostObject picture, int32_t x, int32_t y) const {
    PictureStore* store = pictureStore(picture, "picture pixel");
    // readPixel relies on these tests. CLR_INVALID cannot be mistaken for a pixel, since decoded
    // colours have a zero top byte.
    if (store == nullptr || store->bits == nullptr || x < 0 || y < 0 || x >= store->width || y >= store->height)
        return CLR_INVALID;
    GdiFlush();
    return decodePixel(store->depth, readPixel(store->bits, store->stride, store->depth, x, y));
}

void Host::graphicsFillRect(HostObject graphics, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t colour) {
    PixelView view = graphicsPixels(graphics, "graphics fill");
    // The bits are written directly and not through the device context, so a clip region or other
    // state set there has no effect on the fill.
    if (view.bits == nullptr) return;
    GdiFlush();
    fillPixels(view.bits, view.stride, view.depth, view.width, view.height, x, y, width, height,
               encodePixel(view.depth, colour));
}

uint32_t Host::graphicsPixel(HostObject graphics, int32_t x, int32_t y) const {
    PixelView view = graphicsPixels(graphics, "graphics pixel");
    if (view.bits == nullptr || x < 0 || y < 0 || x >= view.width || y >= view.height) return CLR_INVALID;
    // Needed before reading too: without it, drawing just done through the context might not yet
    // show in the bits.
    GdiFlush();
    return decodePixel(view.depth, readPixel(view.bits, view.stride, view.depth, x, y));
}

}  // namespace standin
