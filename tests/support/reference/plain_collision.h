// Plain twins of collision detection: the pair test pixel by pixel through
// isOpaque, and the tracker as plain nested loops over every pair of a snapshot.
// Coordinates are taken at full width, as the library does. Also builders of
// masked images and of scenes of many sprites for tests and benchmarks.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "host/host_types.h"
#include "sprite/sprite_data.h"

class OffscreenImage;

namespace reference {

// True when some pixel of the two boxes' common area is opaque in both images.
bool plainSpritesCollide(const SpriteData* a, const SpriteData* b);

// A pair test: true when the two sprites collide.
using PairTest = bool (*)(const SpriteData* a, const SpriteData* b);

// The collision tracker's membership and check, every pair tested in turn.
class PlainCollisionTracker {
public:
    void addSprite(SpriteData* sprite);
    void removeSprite(SpriteData* sprite);
    void groupChanged(SpriteData* sprite);
    // Calls handler(control, s1, s2) for each colliding pair, on a locked snapshot;
    // each pair is decided by `collide` (the per-pixel test unless told otherwise).
    void checkCollisions(void* handler, HostObject control, PairTest collide = plainSpritesCollide);

    std::vector<SpriteData*> members;
};

using OpaqueAt = std::function<bool(int32_t x, int32_t y)>;
// A width x height image with a mask, opaque where opaque(x, y) holds.
std::unique_ptr<OffscreenImage> makeMaskedImage(int32_t width, int32_t height, const OpaqueAt& opaque);
// Destroys the image and makes a width x height one with a mask at the same
// address, opaque where opaque(x, y) holds: a freed image's place taken by a new
// one, as an allocator may do.
void remakeMaskedImage(OffscreenImage* image, int32_t width, int32_t height, const OpaqueAt& opaque);
// A width x height image without a mask: opaque everywhere.
std::unique_ptr<OffscreenImage> makeUnmaskedImage(int32_t width, int32_t height);
// A diameter x diameter image whose opaque pixels form a disc.
std::unique_ptr<OffscreenImage> makeDiscImage(int32_t diameter);

// Sprites sharing one disc image, scattered by a seeded generator over a square
// field; each sprite's HostObject is its own record. The records never move in
// memory, so trackers may hold them.
struct DiscScene {
    std::unique_ptr<OffscreenImage> disc;
    std::vector<SpriteData> sprites;
};
// count sprites of diameter `diameter` on a field x field square, groups 1 to 4.
// 1000 sprites of 32 on 2000 is the sparse benchmark scene, on 256 the dense one.
void buildDiscScene(DiscScene& scene, uint32_t count, int32_t field, int32_t diameter, uint32_t seed);

}  // namespace reference
