// markForDraw: marks a sprite to be drawn, and with it every visible sprite of
// strictly higher priority that its rectangle overlaps, and theirs in turn.
#include "engine/buffers.h"

namespace {

// DrawPending while a sprite is marked but its own overlaps are not yet followed.
// It never outlives markForDraw: every such sprite is followed and left at 1.
constexpr uint8_t kToFollow = 2;

// Marks the unmarked visible sprites of higher priority that overlap `from`.
void follow(const PointerArray& list, SpriteData* from) {
    from->DrawPending = 1;
    for (uint32_t i = 0; i < list.count; ++i) {
        auto* other = static_cast<SpriteData*>(list[i]);
        if (other->Visible && other->CachedImage != nullptr && other->Priority > from->Priority &&
            other->DrawPending == 0 && rectsOverlap(from, other))
            other->DrawPending = kToFollow;
    }
}

}  // namespace

// Spreads the marking without recursion: the list is sorted by priority and the
// marking only spreads upward, so one walk from the front follows every sprite
// it marks; a further walk confirms nothing is left. The sprites marked are
// those a depth-first spreading marks: a sprite already pending before the call
// is not followed, one marked during it is followed once.
void markForDraw(SurfaceData* surface, SpriteData* sprite) {
    const PointerArray& list = surface->Sprites;
    follow(list, sprite);
    for (bool found = true; found;) {
        found = false;
        for (uint32_t i = 0; i < list.count; ++i) {
            auto* other = static_cast<SpriteData*>(list[i]);
            if (other->DrawPending == kToFollow) {
                follow(list, other);
                found = true;
            }
        }
    }
}
