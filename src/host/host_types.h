// Types shared with the host: object references, the rectangle and picture
// description the host fills, the resolver, and the export attribute.
#pragma once

#include <cstdint>

using HostObject = void*;  // a reference-counted host object (instance, picture, Graphics)

// The host's rectangle: four signed 16-bit fields, in this order.
struct HostRect {
    int16_t top;
    int16_t left;
    int16_t bottom;
    int16_t right;
};
static_assert(sizeof(HostRect) == 8);

// The block handed to lockPictureDescription. The host fills more than the
// library reads; the library reads the width at byte 8 and the height at byte 12.
struct PictureDescription {
    uint32_t head[2];
    int32_t width;   // byte 8
    int32_t height;  // byte 12
    uint32_t rest[12];
};
static_assert(sizeof(PictureDescription) == 64);

// The host's lookup of its routines by name: the address, or null.
using HostResolver = void* (*)(const char* name);

#if defined(_WIN32)
#define SPRITESURFACE_EXPORT extern "C" __declspec(dllexport)
#else
#define SPRITESURFACE_EXPORT extern "C" __attribute__((visibility("default")))
#endif

// A "Boolean" crossing the boundary: a whole 32-bit 0 or 1.
using HostBoolean = int32_t;
