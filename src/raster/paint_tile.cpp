// OffscreenImage::paintTile: lends one 64 x 64 tile of the image to the program's
// PaintTile handler through one host picture shared by the whole process.
#include "host/host_routines.h"
#include "raster/offscreen_image.h"
#include "raster/tile_picture.h"

namespace {

constexpr int32_t kTileSide = 64;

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

// Copies the tile into the tile picture, lets the handler draw on it, draws it back.
void OffscreenImage::paintTile(void* handler, HostObject control, int32_t xpos, int32_t ypos, int32_t x,
                               int32_t y) {
    if (handler == nullptr || pixelStore == nullptr) return;

    if (sTilePic == nullptr || sTileDepth != depth) {
        if (sTilePic != nullptr) host::TARNUnlockObject(sTilePic);
        sTilePic = host::newPicture(kTileSide, kTileSide, depth);
        if (sTilePic == nullptr) OutputDebugStringA("new sTilePic is nil\n");
        sTileDepth = depth;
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

    if (tileDC != nullptr && selfDC != nullptr) BitBlt(tileDC, 0, 0, kTileSide, kTileSide, selfDC, x, y, SRCCOPY);
    reinterpret_cast<PaintTileHandler>(handler)(control, g, xpos, ypos);
    if (g != nullptr) host::TARNUnlockObject(g);

    if (selfDC != nullptr && tile != nullptr) {
        const HostRect where{static_cast<int16_t>(y), static_cast<int16_t>(x), static_cast<int16_t>(y + kTileSide),
                             static_cast<int16_t>(x + kTileSide)};
        host::drawPicturePrimitive(selfDC, tile, &where, 0);
    }
    if (selfDC != nullptr) {
        SelectObject(selfDC, previous);
        DeleteDC(selfDC);
    }
    GdiFlush();
    if (tile != nullptr) host::TARNUnlockObject(tile);
}
