// OffscreenImage: construction from a picture or blank, its pixel store and
// mask, destruction, shift, the opaque test and the lending of a tile to the
// program's PaintTile handler. The pixel store is read and written directly;
// GDI is used for the host's drawing into it and for the tile's round trip.
#include "raster/offscreen_image.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "host/host_routines.h"
#include "raster/colour_table.h"
#include "raster/image_mask.h"
#include "raster/opaque_moves.h"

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
    if (!isStoreDepth(depth)) return nullptr;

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
    HBITMAP store =
        CreateDIBSection(nullptr, reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS, &memory, nullptr, 0);
    if (store == nullptr || memory == nullptr) {
        if (store != nullptr) DeleteObject(store);
        return nullptr;
    }
    if (bits != nullptr) *bits = static_cast<uint8_t*>(memory);
    return store;
}

namespace {

// Sets the ignored fourth byte of every pixel of a 32-bit store to 0, as the
// row routines write it, so that copies between 32-bit stores carry none.
void clearFourthBytes(OffscreenImage& image) {
    if (image.bits == nullptr || image.depth != 32) return;
    for (int32_t y = 0; y < image.height; ++y) {
        uint8_t* p = image.row(y);
        for (int32_t x = 0; x < image.width; ++x) p[4 * x + 3] = 0;
    }
}

}  // namespace

OffscreenImage::OffscreenImage(HostObject picture, int16_t depth, bool withMask) noexcept {
    hasMask = withMask;
    PictureDescription description{};
    const bool locked = picture != nullptr && host::routineAddress(host::Routine::lockPictureDescription) != nullptr;
    if (locked) host::lockPictureDescription(picture, &description);
    width = description.width;
    height = description.height;
    this->depth = depth;
    tileDepth = depth;
    pixelStore = makeDibSection(width, height, this->depth, &bits);
    if (pixelStore != nullptr) {
        stride = dibStride(width, this->depth);
        format = pixelFormatFor(this->depth);
    }

    HDC dc = CreateCompatibleDC(nullptr);
    if (dc == nullptr) {
        OutputDebugStringA("destDC is nil");
    } else {
        if (pixelStore != nullptr) {
            HGDIOBJ previous = SelectObject(dc, pixelStore);
            const HostRect whole{0, 0, static_cast<int16_t>(height), static_cast<int16_t>(width)};
            host::drawPicturePrimitive(dc, picture, &whole, 0);
            SelectObject(dc, previous);
        }
        DeleteDC(dc);
    }
    GdiFlush();
    clearFourthBytes(*this);

    if (withMask) mask = maskFromStore(*this);
    if (mask != nullptr) moves = opaqueMovesOf(*mask, bytesPerPixel(), stride);
    if (locked) host::unlockPictureDescription(picture);
}

// A zero-filled store. A 32-bit one lends its tiles at 24 bits, the depth the
// program's PaintTile handler is given at Depth 32.
OffscreenImage::OffscreenImage(int16_t width, int16_t height, int16_t depth) noexcept {
    this->width = width;
    this->height = height;
    this->depth = depth;
    tileDepth = depth == 32 ? 24 : depth;
    pixelStore = makeDibSection(this->width, this->height, this->depth, &bits);
    if (pixelStore != nullptr) {
        stride = dibStride(this->width, this->depth);
        format = pixelFormatFor(this->depth);
    }
}

HDC OffscreenImage::windowContext() const noexcept {
    if (windowContext_ == nullptr) {
        windowContext_ = CreateCompatibleDC(nullptr);
        if (windowContext_ != nullptr && pixelStore != nullptr)
            unboundBitmap_ = SelectObject(windowContext_, pixelStore);
    }
    return windowContext_;
}

// Deletes the store and the mask; the kept context lets go of the store first.
OffscreenImage::~OffscreenImage() {
    if (windowContext_ != nullptr) {
        if (unboundBitmap_ != nullptr) SelectObject(windowContext_, unboundBitmap_);
        DeleteDC(windowContext_);
    }
    if (pixelStore != nullptr) DeleteObject(pixelStore);
    delete mask;
    delete moves;
}

// Moves the pixels by (dx, dy) with whole-row moves, in an order that reads every
// source row before it is overwritten; the uncovered strip keeps its pixels.
void OffscreenImage::shift(int16_t dx, int16_t dy) {
    if ((dx == 0 && dy == 0) || bits == nullptr) return;
    const int32_t absX = std::abs(static_cast<int32_t>(dx));
    const int32_t absY = std::abs(static_cast<int32_t>(dy));
    if (absX >= width || absY >= height) return;

    const int32_t columns = width - absX;
    const int32_t rows = height - absY;
    const int32_t fromX = dx < 0 ? absX : 0;
    const int32_t toX = dx < 0 ? 0 : absX;
    const int32_t fromY = dy < 0 ? absY : 0;
    const int32_t toY = dy < 0 ? 0 : absY;
    const size_t bytes = static_cast<size_t>(columns) * bytesPerPixel();
    const intptr_t fromOffset = static_cast<intptr_t>(fromX) * bytesPerPixel();
    const intptr_t toOffset = static_cast<intptr_t>(toX) * bytesPerPixel();

    // Moving down, the lower rows are written first.
    const bool bottomUp = dy > 0;
    for (int32_t i = 0; i < rows; ++i) {
        const int32_t r = bottomUp ? rows - 1 - i : i;
        std::memmove(row(toY + r) + toOffset, row(fromY + r) + fromOffset, bytes);
    }
}

// Opaque unless the mask marks the pixel transparent.
bool OffscreenImage::isOpaque(int16_t x, int16_t y) {
    if (mask == nullptr) return true;
    return !mask->isTransparent(x, y);
}

// Builds the mask row by row, clearing each row's white pixels as it goes.
ImageMask* maskFromStore(OffscreenImage& image) {
    if (image.bits == nullptr) return nullptr;
    const auto take = image.format->takeWhite;
    ImageMask* mask = nullptr;
    try {
        std::vector<uint8_t> transparent(static_cast<size_t>(image.width));
        mask = new ImageMask(image.width, image.height);
        for (int32_t y = 0; y < image.height; ++y) {
            take(image.row(y), image.width, transparent.data());
            mask->setRow(y, transparent.data());
        }
        mask->finish(image.bytesPerPixel());
    } catch (const std::bad_alloc&) {
        delete mask;
        return nullptr;
    }
    return mask;
}

namespace {

// The process's tile picture (one host reference held) and the depth it was made at.
HostObject sTilePic = nullptr;
int32_t sTileDepth = -1;

using PaintTileHandler = void (*)(HostObject control, HostObject graphics, int32_t xpos, int32_t ypos);

}  // namespace

// Forgets the picture; the reference belongs to a host that is gone.
void forgetTilePicture() {
    sTilePic = nullptr;
    sTileDepth = -1;
}

// Copies the tile into the tile picture (converting to its depth), lets the
// handler draw on it, draws it back.
void OffscreenImage::paintTile(void* handler, HostObject control, int32_t xpos, int32_t ypos, int32_t x, int32_t y) {
    if (handler == nullptr || pixelStore == nullptr) return;

    if (sTilePic == nullptr || sTileDepth != tileDepth) {
        if (sTilePic != nullptr) host::TARNUnlockObject(sTilePic);
        sTilePic = host::newPicture(kTileSize, kTileSize, tileDepth);
        if (sTilePic == nullptr) OutputDebugStringA("new sTilePic is nil\n");
        sTileDepth = tileDepth;
    }
    // Held for this call, so that a handler that makes another tile picture
    // (an image of another depth) cannot free the one in use here.
    HostObject tile = sTilePic;
    if (tile != nullptr) host::TARNLockObject(tile);

    HostObject g = tile != nullptr ? host::pluginPictureGraphicsGetter(tile) : nullptr;
    if (g == nullptr) OutputDebugStringA("g is nil\n");
    HDC tileDC = g != nullptr ? host::TARNGraphicsDC(g) : nullptr;

    HDC selfDC = CreateCompatibleDC(nullptr);
    if (selfDC == nullptr) OutputDebugStringA("selfDC is nil\n");
    HGDIOBJ previous = selfDC != nullptr ? SelectObject(selfDC, pixelStore) : nullptr;

    if (tileDC != nullptr && selfDC != nullptr) BitBlt(tileDC, 0, 0, kTileSize, kTileSize, selfDC, x, y, SRCCOPY);
    reinterpret_cast<PaintTileHandler>(handler)(control, g, xpos, ypos);
    if (g != nullptr) host::TARNUnlockObject(g);

    if (selfDC != nullptr && tile != nullptr) {
        const HostRect where{static_cast<int16_t>(y), static_cast<int16_t>(x), static_cast<int16_t>(y + kTileSize),
                             static_cast<int16_t>(x + kTileSize)};
        host::drawPicturePrimitive(selfDC, tile, &where, 0);
    }
    if (selfDC != nullptr) {
        SelectObject(selfDC, previous);
        DeleteDC(selfDC);
    }
    GdiFlush();
    if (tile != nullptr) host::TARNUnlockObject(tile);
}
