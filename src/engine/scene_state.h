// SceneState: what a surface's composition keeps between operations beyond its
// record, whose layout the host fixes: the view (ScrollX, ScrollY) that the
// ScreenBuffer's pixels were laid at, whether the stacking on screen is tracked
// well enough for redraws clipped to the damage, and which fast paths the
// surface takes the plain way.
//
// The stacking is tracked per sprite by UnderEarlier (set wherever a sprite
// earlier in the list may stand over it on screen; see compose_frame.cpp). It
// stops being tracked when the program writes ScrollX or ScrollY directly (the
// pixels on screen then no longer stand where the sprites' rectangles say) or
// while whole draws are forced; a rebuild of the buffers, which lays the whole
// screen anew, starts it again.
//
// Records live in a list of this file's own, made at a surface's first use and
// released by its close hook.
#pragma once

#include <cstdint>

#include "engine/scene_index.h"
#include "surface/surface_data.h"

// Fast paths a surface can be told to take the plain way (tests, the self-check,
// the fuzzer's twin): bits of plainPaths().
enum PlainPath : uint8_t {
    kPlainDraws = 1,  // every sprite a composition draws is drawn whole
    kPlainWalks = 2,  // the walks go through the whole list; erases are copied one by one
    kPlainStrip = 4,  // a long scroll shifts the TileBuffer a tile at a time even with no PaintTile handler
    kPlainAll = kPlainDraws | kPlainWalks | kPlainStrip,
};

struct SceneState {
    int32_t viewX = 0;  // the view the ScreenBuffer's pixels stand at
    int32_t viewY = 0;
    bool stackingKnown = false;  // redraws may be clipped to the damage
    uint8_t plain = 0;           // PlainPath bits
    // The sprites at their drawn rectangles, kept between compositions: usable
    // while indexBuilt, as built at the view (indexViewX, indexViewY).
    SceneIndex index;
    bool indexBuilt = false;
    int32_t indexViewX = 0;
    int32_t indexViewY = 0;
};

// The surface's state, made at its first use; null when it cannot be had or the
// surface is closed (a surface without one never clips its redraws).
SceneState* sceneState(SurfaceData* surface) noexcept;
// Releases the surface's state (its close hook).
void releaseSceneState(SurfaceData* surface) noexcept;

// The surface's forced plain paths (none for a surface without a state).
uint8_t plainPaths(SurfaceData* surface) noexcept;
// Forces plain paths on the surface; forcing whole draws stops the stacking
// being tracked until the next rebuild.
void setPlainPaths(SurfaceData* surface, uint8_t paths) noexcept;

// Before an operation that works on the ScreenBuffer at the view: a view the
// program wrote directly since the last one stops the stacking being tracked.
void followView(SurfaceData* surface) noexcept;
// After the buffers were shifted with the view: they stand at the view now.
void viewShifted(SurfaceData* surface) noexcept;
// After the buffers were laid anew: the view is theirs and the stacking is tracked.
void screenLaid(SurfaceData* surface) noexcept;
// The stacking is no longer tracked (until the next rebuild lays the screen).
void stackingLost(SurfaceData* surface) noexcept;
// True when this composition may clip redraws to the damage.
bool stackingKnown(SurfaceData* surface) noexcept;
