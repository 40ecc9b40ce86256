// The demo's pictures, made by the program as a host program would: filled
// rectangles in new host pictures. White (0xFFFFFF) is the transparent colour of
// sprite pictures, so every shape leaves its corners white and no opaque pixel is
// pure white. Colours come from the 6-level colour cube (multiples of 51), which
// every surface depth shows without rounding.
#pragma once

#include <cstdint>
#include <string_view>

#include "standin_host.h"

namespace demo {

using standin::Host;
using standin::HostObject;

// A COLORREF: red in the low byte.
constexpr uint32_t rgb(uint32_t r, uint32_t g, uint32_t b) {
    return r | (g << 8) | (b << 16);
}

constexpr uint32_t kWhite = rgb(255, 255, 255);
constexpr uint32_t kBlack = rgb(0, 0, 0);

// The sprite pictures the game switches between; each is one host reference held
// by the game until it ends.
struct SpritePictures {
    HostObject blue = nullptr;        // team 1: a disc
    HostObject red = nullptr;         // team 2: a diamond
    HostObject hazard = nullptr;      // group -1: a spiked ball
    HostObject player = nullptr;      // the player's disc
    HostObject playerHit = nullptr;   // the player while it recovers from a hit
    HostObject burst = nullptr;       // a popped sprite, first frames
    HostObject burstSmall = nullptr;  // a popped sprite, last frames
};

constexpr int32_t kTeamSize = 24;
constexpr int32_t kHazardSize = 22;
constexpr int32_t kPlayerSize = 32;
constexpr int32_t kBurstSize = 32;

// Makes every sprite picture at the given depth.
SpritePictures makeSpritePictures(Host& host, int32_t depth);
// Drops the game's references on the pictures.
void releaseSpritePictures(Host& host, SpritePictures& pictures);

// The 96 x 80 pattern tiled under the whole surface.
HostObject makeBackdrop(Host& host, int32_t depth);

// The score panel: the text in the block font on a dark rounded panel.
HostObject makeScorePanel(Host& host, int32_t depth, std::string_view text);

}  // namespace demo
