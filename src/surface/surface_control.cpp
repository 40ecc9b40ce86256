// The SpriteSurface control: its four hooks, its property handlers and the
// control record that registers them with the host, with its methods and events.
#include "surface/surface_control.h"

#include <cstddef>
#include <iterator>
#include <new>

#include "engine/buffers.h"
#include "engine/collision_tracker.h"
#include "engine/diagnostics.h"
#include "engine/picture_cache.h"
#include "engine/scene_state.h"
#include "host/host_routines.h"
#include "host/records.h"
#include "host/wrapping.h"
#include "raster/raster_services.h"
#include "sprite/sprite_class.h"
#include "surface/frame_loop.h"
#include "surface/keyboard.h"
#include "surface/surface_methods.h"

// The constructor hook: a new surface's defaults. The host hands the record
// over zero-filled, and every field not set here stays zero.
// Does not depend on TARNinRuntime: the design environment shows the same defaults.
extern "C" void surfaceConstructorHook(HostObject control) noexcept {
    if (control == nullptr) return;
    SurfaceData* surface = surfaceData(control);
    surface->Sprites.step = 64;
    surface->Pictures.step = 16;
    surface->Depth = 8;
    surface->Control = control;
    surface->TileOriginX = kTileSize;
    surface->TileOriginY = kTileSize;
    surface->ClickToStop = 1;
}

// The open hook: at run time the surface gets its raster services and, when the
// program handles Collision now, its collision tracker. It builds no buffers.
// In the design environment a surface creates nothing; opening twice makes nothing twice.
extern "C" void surfaceOpenHook(HostObject control) noexcept {
    if (control == nullptr) return;
    SurfaceData* surface = surfaceData(control);
    surface->Closed = 0;
    if (!host::TARNinRuntime()) return;
    if (surface->Raster == nullptr) surface->Raster = new (std::nothrow) RasterServices;
    if (surface->Collisions != nullptr) return;
    if (surfaceEventHandler(control, SurfaceEvent::Collision) == nullptr) return;
    surface->Collisions = CollisionTracker::create(surface);
}

// The redraw hook: shows what the last composition or rebuild left in the
// ScreenBuffer, building the buffers first when needed. It composes nothing.
// Nothing is drawn in the design environment or on a closed surface.
extern "C" void surfaceRedrawHook(HostObject control) noexcept {
    if (control == nullptr) return;
    SurfaceData* surface = surfaceData(control);
    HostRect bounds{};
    host::GetControlBounds(control, &bounds);
    const int16_t width = sub16(bounds.right, bounds.left);
    const int16_t height = sub16(bounds.bottom, bounds.top);
    if (!host::TARNinRuntime()) return;
    if (surface->Closed || surface->Raster == nullptr) return;
    checkSize(surface);
    // A PaintTile handler run by the rebuild may have closed the surface.
    if (surface->Closed) {
        releaseDeferredBuffers(surface);
        return;
    }
    if (surface->ScreenBuffer == nullptr) return;
    const WindowTarget target = WindowTarget::capture(control);
    surface->Raster->copyToWindow(surface->ScreenBuffer, 0, 0, width, height, &target, 0, 0);
}

// The close hook: closes every attached sprite, last first, then releases
// everything the surface owns and drops every host reference it holds. It marks
// the surface closed so that a frame loop still running ends after its pass.
namespace {

// Each sprite's Close takes it out of Sprites; the index is re-checked because
// the list shrinks under the loop.
void closeSprites(SurfaceData* surface) {
    for (uint32_t i = surface->Sprites.count; i-- > 0;) {
        if (i >= surface->Sprites.count) continue;
        spriteClose(spriteAt(surface->Sprites, i)->HostObject);
    }
}

}  // namespace

// Running, GridRows and GridColumns are left as they are.
extern "C" void surfaceCloseHook(HostObject control) noexcept {
    if (control == nullptr) return;
    SurfaceData* surface = surfaceData(control);
    surface->Closed = 1;
    closeSprites(surface);
    // A PaintTile handler closing the surface returns into a fill that still draws
    // into the TileBuffer: the buffers then go when that fill is over.
    if (!surface->FillingTiles) releaseSurfaceBuffers(surface);
    if (CollisionTracker* tracker = surface->Collisions) {
        surface->Collisions = nullptr;
        CollisionTracker::release(tracker);
    }
    if (surface->Backdrop != nullptr) {
        host::TARNUnlockObject(surface->Backdrop);
        surface->Backdrop = nullptr;
    }
    releasePictureCache(surface);
    surface->Sprites.release();
    diagnostics::releaseSurface(surface);
    releaseSceneState(surface);
}

// The Depth setter: any value maps to one of the supported depths 0, 8, 16, 32.
namespace {

// 0 or less gives 0, 1 to 8 gives 8, 9 to 16 gives 16, anything above gives 32.
int32_t supportedDepth(int32_t value) {
    if (value <= 0) return 0;
    if (value <= 8) return 8;
    if (value <= 16) return 16;
    return 32;
}

}  // namespace

// The buffers are remade at once only at run time and only once they exist.
extern "C" void surfaceSetDepth(HostObject control, int32_t, int32_t value) noexcept {
    if (control == nullptr) return;
    SurfaceData* surface = surfaceData(control);
    const int32_t depth = supportedDepth(value);
    if (depth == surface->Depth) return;
    surface->Depth = depth;
    if (host::TARNinRuntime() && surface->TileBuffer != nullptr) rebuildBuffers(surface);
    releaseDeferredBuffers(surface);
}

// The Backdrop setter: the surface holds one reference on its backdrop picture.
// The new reference is taken before the old one is dropped, so setting the same
// picture again cannot free it. A closed surface takes no new reference, since
// nothing would ever drop it.
extern "C" void surfaceSetBackdrop(HostObject control, int32_t, HostObject picture) noexcept {
    if (control == nullptr) return;
    SurfaceData* surface = surfaceData(control);
    if (surface->Closed) return;
    host::TARNLockObject(picture);
    if (surface->Backdrop != nullptr) host::TARNUnlockObject(surface->Backdrop);
    delete surface->BackdropImage;
    surface->BackdropImage = nullptr;
    surface->Backdrop = picture;
    if (host::TARNinRuntime() && surface->TileBuffer != nullptr) rebuildBuffers(surface);
    releaseDeferredBuffers(surface);
}

// The bounds properties SurfaceLeft (param 0), SurfaceTop (1), SurfaceWidth (2)
// and SurfaceHeight (3). The surface keeps no copy: the host's rectangle is read
// each time, and a change goes to the host, leaving the buffers to checkSize.
// The 16-bit fields are sign-extended and their differences taken in 32 bits.
extern "C" int32_t surfaceGetBounds(HostObject control, int32_t param) noexcept {
    if (control == nullptr) return 0;
    HostRect bounds{};
    host::GetControlBounds(control, &bounds);
    switch (param) {
        case 0: return bounds.left;
        case 1: return bounds.top;
        case 2: return int32_t{bounds.right} - int32_t{bounds.left};
        case 3: return int32_t{bounds.bottom} - int32_t{bounds.top};
        default: return 0;
    }
}

// A width or height below 1 is ignored; positions may be negative.
extern "C" void surfaceSetBounds(HostObject control, int32_t param, int32_t value) noexcept {
    if (control == nullptr) return;
    if ((param == 2 || param == 3) && value < 1) return;
    host::ctlPosSetter(control, param, value);
}

namespace {

// clang-format off
PropertyRecord gSurfaceProperties[] = {
    // group, name, type, flags, getter, setter, param
    {"Behavior", "FrameSpeed", "Integer", 0, kStandardAccess, kStandardAccess, offsetof(SurfaceData, FrameSpeed), {}},
    {"Behavior", "ClickToStop", "Boolean", 0, kStandardAccess, kStandardAccess, offsetof(SurfaceData, ClickToStop), {}},
    {"Behavior", "ClickToClose", "Boolean", 2, kStandardAccess, kStandardAccess, offsetof(SurfaceData, ClickToStop), {}},
    {"Appearance", "Backdrop", "Picture", 0, kStandardAccess, routineField(surfaceSetBackdrop), offsetof(SurfaceData, Backdrop), {}},
    {"Appearance", "Depth", "Integer", 0, kStandardAccess, routineField(surfaceSetDepth), offsetof(SurfaceData, Depth), {}},
    {"Appearance", "SurfaceWidth", "Integer", 0, routineField(surfaceGetBounds), routineField(surfaceSetBounds), 2, {}},
    {"Appearance", "SurfaceHeight", "Integer", 0, routineField(surfaceGetBounds), routineField(surfaceSetBounds), 3, {}},
    {"Appearance", "SurfaceLeft", "Integer", 0, routineField(surfaceGetBounds), routineField(surfaceSetBounds), 0, {}},
    {"Appearance", "SurfaceTop", "Integer", 0, routineField(surfaceGetBounds), routineField(surfaceSetBounds), 1, {}},
    {nullptr, "ScrollY", "Integer", 2, kStandardAccess, kStandardAccess, offsetof(SurfaceData, ScrollY), {}},
    {nullptr, "ScrollX", "Integer", 2, kStandardAccess, kStandardAccess, offsetof(SurfaceData, ScrollX), {}},
};
// clang-format on

MethodRecord gSurfaceMethods[] = {
    // handler, zero, declaration
    {routineField(surfaceRun), 0, "Run"},
    {routineField(surfaceStop), 0, "Close"},
    {routineField(surfaceStop), 0, "Stop"},
    {routineField(surfaceNewSprite), 0, "NewSprite(Image as Picture, X as Integer, Y as Integer) as Sprite"},
    {routineField(surfaceAttach), 0, "Attach(s as Sprite)"},
    {routineField(surfaceKeyTest), 0, "KeyTest(KeyCode as Integer) as Boolean"},
    {routineField(surfaceScroll), 0, "Scroll(dx as Integer, dy as Integer)"},
    {routineField(surfaceUpdate), 0, "Update"},
    {routineField(surfacePaintTile), 0, "PaintTile(XPos as Integer, YPos as Integer)"},
};

ControlHooks gSurfaceHooks = {{
    routineField(surfaceConstructorHook),  // 0: constructor
    nullptr,                               // 1
    routineField(surfaceRedrawHook),       // 2: redraw
    nullptr,                               // 3
    nullptr,                               // 4
    nullptr,                               // 5
    nullptr,                               // 6
    nullptr,                               // 7
    nullptr,                               // 8
    routineField(surfaceOpenHook),         // 9: open
    routineField(surfaceCloseHook),        // 10: close
    nullptr,                               // 11
    nullptr,                               // 12
    nullptr,                               // 13
    nullptr,                               // 14
    nullptr,                               // 15
    nullptr,                               // 16
    nullptr,                               // 17
    nullptr,                               // 18
    nullptr,                               // 19
    nullptr,                               // 20
    nullptr,                               // 21
    nullptr,                               // 22
    nullptr,                               // 23
    nullptr,                               // 24
}};

}  // namespace

// The record lies at the dataOffset that the host wrote into the control record.
SurfaceData* surfaceData(HostObject control) {
    return instanceData<SurfaceData>(control, gSurfaceControl.dataOffset);
}

ControlRecord gSurfaceControl = {
    5,                              // version
    "SpriteSurface",                // name
    sizeof(SurfaceData),            // dataSize
    0,                              // zero
    {188, 189, 256, 192},           // host-defined numbers
    gSurfaceProperties,             // properties
    std::size(gSurfaceProperties),  // propertyCount
    gSurfaceMethods,                // methods
    std::size(gSurfaceMethods),     // methodCount
    gSurfaceEvents,                 // events
    std::size(gSurfaceEvents),      // eventCount
    &gSurfaceHooks,                 // hooks
    0,                              // dataOffset: written by the host
    {},                             // five zero fields
};

static_assert(std::size(gSurfaceProperties) == 11);
static_assert(std::size(gSurfaceMethods) == 9);
static_assert(std::size(gSurfaceEvents) == 3);
