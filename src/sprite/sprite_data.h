// SpriteData: a sprite's 56-byte instance record inside its host object. The
// host reads and writes the first five fields at fixed byte offsets.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/host_types.h"

class OffscreenImage;
struct SurfaceData;

struct SpriteData {
    int32_t X;                    // byte 0: left edge, surface coordinates
    int32_t Y;                    // byte 4: top edge, surface coordinates
    int32_t Priority;             // byte 8: higher is drawn later
    int32_t Group;                // byte 12: collision group; 0 takes no part
    ::HostObject Image;           // byte 16: picture, one reference held, or nil
    ::HostObject HostObject;      // byte 20: the Sprite object holding this record
    OffscreenImage* CachedImage;  // byte 24: borrowed from the surface's picture cache
    SurfaceData* Surface;         // byte 28: owning surface, or nil
    int32_t DrawnX;               // byte 32: drawn rectangle, surface coordinates
    int32_t DrawnY;               // byte 36
    int32_t DrawnWidth;           // byte 40
    int32_t DrawnHeight;          // byte 44
    uint8_t NeedsRedraw;          // byte 48
    uint8_t WasVisible;           // byte 49
    uint8_t Visible;              // byte 50
    uint8_t ErasePending;         // byte 51
    uint8_t DrawPending;          // byte 52
    uint8_t FollowPending;        // byte 53: marked for drawing, overlaps not yet followed; 0 between markings
    uint8_t DrawWhole;            // byte 54: drawn whole, not only inside the damage; 0 between compositions
    uint8_t UnderEarlier;         // byte 55: a sprite earlier in the list may stand over it on screen
};

#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(SpriteData) == 56);
static_assert(offsetof(SpriteData, X) == 0);
static_assert(offsetof(SpriteData, Y) == 4);
static_assert(offsetof(SpriteData, Priority) == 8);
static_assert(offsetof(SpriteData, Group) == 12);
static_assert(offsetof(SpriteData, Image) == 16);
static_assert(offsetof(SpriteData, HostObject) == 20);
static_assert(offsetof(SpriteData, CachedImage) == 24);
static_assert(offsetof(SpriteData, Surface) == 28);
static_assert(offsetof(SpriteData, DrawnX) == 32);
static_assert(offsetof(SpriteData, DrawnHeight) == 44);
static_assert(offsetof(SpriteData, NeedsRedraw) == 48);
static_assert(offsetof(SpriteData, DrawPending) == 52);
static_assert(offsetof(SpriteData, FollowPending) == 53);
#endif
