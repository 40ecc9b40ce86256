// The stand-in host as the benchmarks use it: the library's own code linked in,
// surfaces on windows, and sprite pictures with white (transparent) pixels.
#pragma once

#include <cstdint>
#include <vector>

#include "standin_host.h"
#include "surface/surface_data.h"

namespace bench {

// The stand-in host, with the library registered in it on first use; also makes
// it the library's resolver again (a benchmark with a host of its own may have
// replaced it). Without `present` the host gives no device context for the
// window, so that presentation copies nothing to it.
standin::Host& useStandinHost(bool present = true);

// An opaque disc of `size` pixels on white, with two round white holes ("eyes"),
// in varied colours (never white): about 32 % of its pixels are white.
standin::HostObject spritePicture(int32_t size, uint32_t seed, int32_t depth = 32);
// True where spritePicture is opaque.
bool spriteOpaque(int32_t size, int32_t x, int32_t y);
// A width x height picture of squares in two colours, for the backdrop.
standin::HostObject backdropPicture(int32_t width, int32_t height);

// A SpriteSurface of width x height at (0, 0) on its own window, opened, at the Depth.
standin::HostObject newSurface(int32_t width, int32_t height, int32_t depth);

// One moving sprite of a scene: the model both the library and SDL draw.
struct SceneSprite {
    int32_t x, y, vx, vy;
    int32_t priority;
    int32_t picture;  // index into the scene's pictures
};
// Sprites spread over a field, in ascending priority, each moving 1 to 3 pixels a
// frame along both axes; only the first `moving` of a shuffled order move.
std::vector<SceneSprite> sceneSprites(uint32_t count, uint32_t moving, int32_t fieldWidth, int32_t fieldHeight,
                                      int32_t size, int32_t pictures, uint32_t seed);
// Moves every sprite of the model one frame, bouncing off the field's edges.
void stepSprites(std::vector<SceneSprite>& sprites, int32_t fieldWidth, int32_t fieldHeight, int32_t size);

}  // namespace bench
