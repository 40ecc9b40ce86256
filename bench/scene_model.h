// The scenes every benchmark program draws, without the library: sprite and
// backdrop pictures made in a stand-in host, and the model of moving sprites
// that both the library and each reference follow frame by frame.
#pragma once

#include <cstdint>
#include <vector>

#include "standin_host.h"

namespace bench {

// An opaque disc of `size` pixels on white, with two round white holes ("eyes"),
// in varied colours (never white): about 32 % of its pixels are white.
standin::HostObject makeSpritePicture(standin::Host& host, int32_t size, uint32_t seed, int32_t depth = 32);
// True where a sprite picture is opaque.
bool spriteOpaque(int32_t size, int32_t x, int32_t y);
// A width x height picture of 16 x 16 squares in two colours, for the backdrop.
standin::HostObject makeBackdropPicture(standin::Host& host, int32_t width, int32_t height);

// One moving sprite of a scene.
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
