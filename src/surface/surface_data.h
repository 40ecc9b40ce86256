// SurfaceData: a surface's 136-byte instance record inside its control. The host
// reads and writes the standard properties at their byte offsets. The surface
// owns its images, raster services, grid cells, tracker, both lists' blocks and
// every picture cache entry; it holds one host reference on Backdrop, on each
// attached sprite and on each cached picture.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/pointer_array.h"
#include "host/host_types.h"
#include "host/records.h"

class OffscreenImage;
class RasterServices;
class CollisionTracker;
struct SpriteData;

struct SurfaceData {
    HostObject Backdrop;            // byte 0: picture, one reference held, or nil
    uint8_t ClickToStop;            // byte 4: also ClickToClose
    uint8_t FillingTiles;           // byte 5: 1 while PaintTile handlers run for this surface
    uint8_t RebuildDeferred;        // byte 6: a rebuild was asked for while tiles were filled
    uint8_t unused0[1];             // byte 7
    int32_t FrameSpeed;             // byte 8: frame interval in sixtieths of a second
    int32_t Depth;                  // byte 12: 0, 8, 16 or 32
    int32_t ScrollX;                // byte 16: surface x shown at the control's left edge
    int32_t ScrollY;                // byte 20: surface y shown at the control's top edge
    HostObject Control;             // byte 24: the control's own host object
    OffscreenImage* BackdropImage;  // byte 28
    RasterServices* Raster;         // byte 32: run time only
    OffscreenImage* ScreenBuffer;   // byte 36: the size of the control
    OffscreenImage* TileBuffer;     // byte 40: the background with a margin of a tile or more
    int32_t TileOriginX;            // byte 44: TileBuffer x of the control's top-left pixel
    int32_t TileOriginY;            // byte 48
    uint8_t Running;                // byte 52: nonzero while Run's loop goes
    uint8_t Closed;                 // byte 53: set by the close hook, cleared by the open hook
    uint8_t unused1[2];             // bytes 54 and 55
    int32_t GridRows;               // byte 56
    int32_t GridColumns;            // byte 60
    uint8_t* GridCells;             // byte 64: GridRows x GridColumns bytes, row-major
    PointerArray Sprites;           // byte 68: SpriteData*, ascending Priority; step 64
    uint8_t KeysDown[32];           // byte 84: bit k%8 of byte k/8 for host key code k
    CollisionTracker* Collisions;   // byte 116: only when the program handles Collision
    PointerArray Pictures;          // byte 120: PictureCacheEntry*; step 16
};

#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(SurfaceData) == 136);
static_assert(offsetof(SurfaceData, Backdrop) == 0);
static_assert(offsetof(SurfaceData, ClickToStop) == 4);
static_assert(offsetof(SurfaceData, FillingTiles) == 5);
static_assert(offsetof(SurfaceData, RebuildDeferred) == 6);
static_assert(offsetof(SurfaceData, FrameSpeed) == 8);
static_assert(offsetof(SurfaceData, Depth) == 12);
static_assert(offsetof(SurfaceData, ScrollX) == 16);
static_assert(offsetof(SurfaceData, ScrollY) == 20);
static_assert(offsetof(SurfaceData, Control) == 24);
static_assert(offsetof(SurfaceData, BackdropImage) == 28);
static_assert(offsetof(SurfaceData, Raster) == 32);
static_assert(offsetof(SurfaceData, ScreenBuffer) == 36);
static_assert(offsetof(SurfaceData, TileBuffer) == 40);
static_assert(offsetof(SurfaceData, TileOriginX) == 44);
static_assert(offsetof(SurfaceData, TileOriginY) == 48);
static_assert(offsetof(SurfaceData, Running) == 52);
static_assert(offsetof(SurfaceData, Closed) == 53);
static_assert(offsetof(SurfaceData, GridRows) == 56);
static_assert(offsetof(SurfaceData, GridColumns) == 60);
static_assert(offsetof(SurfaceData, GridCells) == 64);
static_assert(offsetof(SurfaceData, Sprites) == 68);
static_assert(offsetof(SurfaceData, KeysDown) == 84);
static_assert(offsetof(SurfaceData, Collisions) == 116);
static_assert(offsetof(SurfaceData, Pictures) == 120);
#endif

// The sprite at position i of a surface's list (Sprites holds SpriteData*).
inline SpriteData* spriteAt(const PointerArray& sprites, uint32_t i) {
    return static_cast<SpriteData*>(sprites[i]);
}

// The surface's events, in the order of their records.
enum class SurfaceEvent : int { PaintTile = 0, NextFrame = 1, Collision = 2 };
// The event records of the control; the host writes each one's tag at registration.
extern EventRecord gSurfaceEvents[3];
// The program's handler of one of the surface's events on a control, looked up now.
void* surfaceEventHandler(HostObject control, SurfaceEvent event);
