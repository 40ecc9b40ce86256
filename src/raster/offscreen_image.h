// RasterImage and OffscreenImage: an image of fixed width, height and depth (8,
// 16, 24 or 32 bits per pixel) whose pixels live in a top-down DIB section, with
// an optional transparency mask made from the picture's white pixels.
//
// The library reads and writes the pixel store directly (bits, stride); only the
// host's drawing into it, the lending of a tile and the copy to the window go
// through GDI.
#pragma once

#include <cstdint>

#include "host/host_types.h"
#include "platform_api.h"
#include "raster/pixel_format.h"

class ImageMask;
class OpaqueMoves;

// A number never handed out before in this process (the library runs on one thread).
inline uint64_t newImageSerial() {
    static uint64_t last = 0;
    return ++last;
}

// The side of a background tile, and of the picture a tile is lent through.
inline constexpr int32_t kTileSize = 64;

// The abstract image with its three operations besides destroy.
class RasterImage {
public:
    virtual ~RasterImage() = default;
    // Lends the kTileSize square at (x, y) of this image to the PaintTile handler,
    // which receives (control, graphics, xpos, ypos), and draws the result back.
    virtual void paintTile(void* handler, HostObject control, int32_t xpos, int32_t ypos, int32_t x, int32_t y) = 0;
    // Moves every pixel by (dx, dy) within the image; the uncovered strip keeps its pixels.
    virtual void shift(int16_t dx, int16_t dy) = 0;
    // True where the image is opaque (no mask, or mask bit 0, or outside the mask).
    virtual bool isOpaque(int16_t x, int16_t y) = 0;
};

class OffscreenImage final : public RasterImage {
public:
    // From a host picture, drawn at its own size into a store of `depth` bits;
    // with a mask when asked. The depth is not clamped.
    OffscreenImage(HostObject picture, int16_t depth, bool withMask) noexcept;
    // Blank (all zero), of the depth asked for; never has a mask. A 32-bit one
    // lends its tiles through a 24-bit picture.
    OffscreenImage(int16_t width, int16_t height, int16_t depth) noexcept;
    ~OffscreenImage() override;
    OffscreenImage(const OffscreenImage&) = delete;
    OffscreenImage& operator=(const OffscreenImage&) = delete;

    void paintTile(void* handler, HostObject control, int32_t xpos, int32_t ypos, int32_t x, int32_t y) override;
    void shift(int16_t dx, int16_t dy) override;
    bool isOpaque(int16_t x, int16_t y) override;

    // Row y of the pixel store (0 is the top row); valid only with a pixel store.
    uint8_t* row(int32_t y) const { return bits + static_cast<intptr_t>(y) * stride; }
    int32_t bytesPerPixel() const { return depth / 8; }

    int32_t width = 0;
    int32_t height = 0;
    int32_t depth = 0;
    int32_t tileDepth = 0;                          // the depth of the picture paintTile lends a tile through
    const PixelFormat* format = nullPixelFormat();  // the store's format; the null format without a store
    HBITMAP pixelStore = nullptr;                   // owned; null when it could not be made
    uint8_t* bits = nullptr;                        // the store's pixel memory, top row first
    int32_t stride = 0;                             // bytes per row, a multiple of 4
    bool hasMask = false;                           // made from a picture with a mask requested
    ImageMask* mask = nullptr;                      // owned; null without a mask (or when it could not be made)
    OpaqueMoves* moves = nullptr;                   // owned; the mask's runs as moves, null without them
    // Tells this image from any other, one made later at the same address included:
    // what is remembered of an image's pixels is kept by it.
    const uint64_t serial = newImageSerial();

    // The memory context that copies to and from the window bind the pixel store
    // to (when there is one), made at the first call and kept until the image is
    // destroyed, so that a frame's presentation makes and deletes none. Null when
    // it cannot be made; a later call tries again. A store is bound to one
    // context at a time: the images copied to or from the window (the
    // ScreenBuffer, the diagnostics' own) never lend tiles, and an image is
    // drawn from its picture before anything can copy it.
    HDC windowContext() const noexcept;
    // True when the store is bound to the window context (made, with a store).
    bool boundToWindowContext() const noexcept { return unboundBitmap_ != nullptr; }

private:
    mutable HDC windowContext_ = nullptr;
    mutable HGDIOBJ unboundBitmap_ = nullptr;  // the context's bitmap before the store
};

// Makes a top-down BI_RGB DIB section (8-bit ones with the 6x6x6 colour cube);
// null for an unsupported depth or a failure. Its pixels start at zero.
HBITMAP makeDibSection(int32_t width, int32_t height, int32_t depth, uint8_t** bits);

// Bytes per row of a store of this width and depth: padded to a multiple of 4.
int32_t dibStride(int32_t width, int32_t depth);

// The mask of the image's white pixels (white in the store's own format); those
// store pixels are set to 0, every other pixel keeps its value. Null when the
// image has no store or the mask cannot be allocated.
ImageMask* maskFromStore(OffscreenImage& image);

// Forgets the process's one tile picture, shared by every image's paintTile,
// without dropping its reference, so that the next paintTile asks for a new one.
// For a host that starts afresh (its entry point called again), whose earlier
// objects no longer exist.
void forgetTilePicture();
