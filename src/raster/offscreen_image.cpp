// OffscreenImage: construction from a picture or blank, destruction, shift and
// the opaque test. The pixel store is read and written directly; GDI is used only
// for the host's drawing into it.
#include "raster/offscreen_image.h"

#include <cstdlib>
#include <cstring>

#include "host/host_routines.h"
#include "raster/image_mask.h"
#include "raster/mask_from_store.h"

// Draws the picture at its own size into a new store, then takes its mask. The
// description is unlocked only when it was locked: a host lacking the lock
// routine would see an unlock it never granted.
OffscreenImage::OffscreenImage(HostObject picture, int16_t depth, bool withMask) {
    hasMask = withMask;
    PictureDescription description{};
    const bool locked =
        picture != nullptr && host::routineAddress(host::Routine::lockPictureDescription) != nullptr;
    if (locked) host::lockPictureDescription(picture, &description);
    width = description.width;
    height = description.height;
    this->depth = depth;
    pixelStore = makeDibSection(width, height, this->depth, &bits);
    if (pixelStore != nullptr) stride = dibStride(width, this->depth);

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

    if (withMask) mask = maskFromStore(*this);
    if (locked) host::unlockPictureDescription(picture);
}

// A zero-filled store; depths above 24 give 24.
OffscreenImage::OffscreenImage(int16_t width, int16_t height, int16_t depth) {
    this->width = width;
    this->height = height;
    this->depth = depth > 24 ? 24 : depth;
    pixelStore = makeDibSection(this->width, this->height, this->depth, &bits);
    if (pixelStore != nullptr) stride = dibStride(this->width, this->depth);
}

// Deletes the store and the mask.
OffscreenImage::~OffscreenImage() {
    if (pixelStore != nullptr) DeleteObject(pixelStore);
    delete mask;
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
