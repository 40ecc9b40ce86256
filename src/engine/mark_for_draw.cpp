// markForDraw: marks a sprite to be drawn, and with it every visible sprite of
// strictly higher priority that its rectangle overlaps, and theirs in turn.
//
// The sprites marked are those a depth-first spreading marks, whatever the order
// in which overlapping sprites are visited: a sprite is followed once, when it
// goes from unmarked to marked, and it marks what is still unmarked, so the
// result is the sprite and everything reachable from it through unmarked
// sprites. A sprite already pending before the call is not followed.
#include "engine/buffers.h"
#include "engine/compose_passes.h"
#include "engine/scene_geometry.h"
#include "engine/scene_index.h"

namespace {

// markForDraw follows its first few marked sprites with walks over the list,
// which costs less than an index when the marking stays small.
constexpr uint32_t kPlainFollows = 4;

// True when marking spreads from `from` to `other`: visible with an image, of
// strictly higher priority, not yet marked, and overlapping.
bool spreadsTo(const SpriteData* from, const SpriteData* other) {
    return other->Visible && other->CachedImage != nullptr && other->Priority > from->Priority &&
           other->DrawPending == 0 && rectsOverlap(from, other);
}

// Follows every sprite at kDrawToFollow, walking the list again until none is left.
void followPlain(const PointerArray& list) {
    for (bool found = true; found;) {
        found = false;
        for (uint32_t i = 0; i < list.count; ++i) {
            auto* from = static_cast<SpriteData*>(list[i]);
            if (from->DrawPending != kDrawToFollow) continue;
            from->DrawPending = 1;
            for (uint32_t k = 0; k < list.count; ++k) {
                auto* other = static_cast<SpriteData*>(list[k]);
                if (spreadsTo(from, other)) other->DrawPending = kDrawToFollow;
            }
            found = true;
        }
    }
}

// Adds to the index the sprites that marking may spread to: visible, with an
// image, not yet pending; at their current rectangles.
void indexSpreadTargets(const SurfaceData* surface, SceneIndex& index) {
    const PointerArray& list = surface->Sprites;
    for (uint32_t i = 0; i < list.count; ++i) {
        auto* s = static_cast<SpriteData*>(list[i]);
        if (s->Visible && s->CachedImage != nullptr && s->DrawPending == 0)
            index.add(s, s->X, s->Y, s->CachedImage->width, s->CachedImage->height);
    }
}

// Follows every sprite in `pending` (each already at DrawPending 1), marking and
// following in turn the unmarked sprites of the index that each reaches.
void spreadIndexed(const SceneIndex& index, std::vector<SpriteData*>& pending) {
    while (!pending.empty()) {
        const SpriteData* from = pending.back();
        pending.pop_back();
        const int64_t x = from->X, y = from->Y;
        const int32_t w = spriteWidth(from), h = spriteHeight(from);
        const int32_t p = from->Priority;
        index.forEachNear(x, y, w, h, [&](const IndexedSprite& item) {
            if (item.priority > p && spansOverlap(x, w, item.x, item.width) &&
                spansOverlap(y, h, item.y, item.height) && item.sprite->DrawPending == 0) {
                item.sprite->DrawPending = 1;
                pending.push_back(item.sprite);
            }
        });
    }
}

}  // namespace

// The sprite itself is followed even when it is not in the list.
void markForDrawPlain(const PointerArray& list, SpriteData* sprite) {
    sprite->DrawPending = 1;
    for (uint32_t k = 0; k < list.count; ++k) {
        auto* other = static_cast<SpriteData*>(list[k]);
        if (spreadsTo(sprite, other)) other->DrawPending = kDrawToFollow;
    }
    followPlain(list);
}

// Follows the first marked sprites with walks over the list; when more remain,
// indexes the sprites the marking may still reach and follows the rest there.
void markForDraw(SurfaceData* surface, SpriteData* sprite) {
    const PointerArray& list = surface->Sprites;
    SceneScratch& scratch = sceneScratch();
    std::vector<SpriteData*>& pending = scratch.pending;
    if (scratch.plainWalks || !scratch.reservePending(list.count + 1)) {
        markForDrawPlain(list, sprite);
        return;
    }
    pending.clear();
    sprite->DrawPending = 1;
    pending.push_back(sprite);
    for (uint32_t follows = 0; !pending.empty() && follows < kPlainFollows; ++follows) {
        const SpriteData* from = pending.back();
        pending.pop_back();
        for (uint32_t i = 0; i < list.count; ++i) {
            auto* other = static_cast<SpriteData*>(list[i]);
            if (!spreadsTo(from, other)) continue;
            other->DrawPending = 1;
            pending.push_back(other);
        }
    }
    if (pending.empty()) return;
    const OffscreenImage* screen = surface->ScreenBuffer;
    SceneIndex& index = scratch.index;
    if (index.begin(list.count)) {
        indexSpreadTargets(surface, index);
        if (index.finish(surface->ScrollX, surface->ScrollY, screen != nullptr ? screen->width : 0,
                         screen != nullptr ? screen->height : 0)) {
            spreadIndexed(index, pending);
            return;
        }
    }
    // Without an index the sprites still waiting are followed by the plain walks.
    for (SpriteData* s : pending) s->DrawPending = kDrawToFollow;
    pending.clear();
    followPlain(list);
}
