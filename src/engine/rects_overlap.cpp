// rectsOverlap and drawnRectsOverlap: strict overlap of two sprites' rectangles;
// rectangles that only share an edge do not overlap.
#include "engine/buffers.h"
#include "engine/scene_geometry.h"

// Overlap of the current rectangles (position and image size).
bool rectsOverlap(const SpriteData* a, const SpriteData* b) {
    return spansOverlap(a->X, spriteWidth(a), b->X, spriteWidth(b)) &&
           spansOverlap(a->Y, spriteHeight(a), b->Y, spriteHeight(b));
}

// Overlap of the rectangles where the sprites were last drawn.
bool drawnRectsOverlap(const SpriteData* a, const SpriteData* b) {
    return spansOverlap(a->DrawnX, a->DrawnWidth, b->DrawnX, b->DrawnWidth) &&
           spansOverlap(a->DrawnY, a->DrawnHeight, b->DrawnY, b->DrawnHeight);
}
