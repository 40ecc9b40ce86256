// Plain twins of the change marking: one walk of the list per pass and per sprite.
#include "reference/plain_marking.h"

#include <vector>

#include "engine/buffers.h"
#include "engine/geometry.h"

namespace reference {
namespace {

// Works out which sprites a composition must erase and draw, using plain walks of the surface's
// sprite list. plainMarkChanges runs its passes in a fixed order, each reading flags the one
// before has settled: visibility and change, then erases, then sprites uncovered by erases, then
// draw marks. The last pass hands each sprite it picks to plainMarkForDraw, which carries the mark
// to the sprites above.
SpriteData* at(const PointerArray& list, uint32_t i) {
    return static_cast<SpriteData*>(list[i]);
}

}  // namespace

void plainMarkForDraw(const PointerArray& list, SpriteData* sprite) {
    sprite->DrawPending = 1;
    for (uint32_t i = 0; i < list.count; ++i) {
        SpriteData* s = at(list, i);
        if (s->Visible && s->CachedImage != nullptr && s->Priority > sprite->Priority && s->DrawPending == 0 &&
            rectsOverlap(sprite, s))
            plainMarkForDraw(list, s);
    }
}

void plainMarkChanges(SurfaceData* surface) {
    const PointerArray& list = surface->Sprites;
    std::vector<bool> pendingBefore(list.count);
    // Taken before any marking, because the last pass must tell marks carried over from marks it
    // has just spread itself.
    for (uint32_t i = 0; i < list.count; ++i) pendingBefore[i] = at(list, i)->DrawPending != 0;
    const int64_t width = surface->ScreenBuffer->width;
    const int64_t height = surface->ScreenBuffer->height;
    for (uint32_t i = 0; i < list.count; ++i) {
        SpriteData* s = at(list, i);
        // Must be saved before Visible is overwritten; the erase pass needs to know what was on
        // screen.
        s->WasVisible = s->Visible;
        if (s->CachedImage == nullptr) {
            s->Visible = 0;
            continue;
        }
        const int32_t w = s->CachedImage->width;
        const int32_t h = s->CachedImage->height;
        s->Visible = spanReaches(int64_t{s->X} - surface->ScrollX, w, width) &&
                     spanReaches(int64_t{s->Y} - surface->ScrollY, h, height);
        if (!s->NeedsRedraw && (s->X != s->DrawnX || s->Y != s->DrawnY || w != s->DrawnWidth || h != s->DrawnHeight))
            s->NeedsRedraw = 1;
    }
    for (uint32_t i = 0; i < list.count; ++i) {
        SpriteData* s = at(list, i);
        if (s->NeedsRedraw && s->WasVisible) s->ErasePending = 1;
    }
    for (uint32_t i = 0; i < list.count; ++i) {
        const SpriteData* e = at(list, i);
        if (!e->ErasePending) continue;
        for (uint32_t k = 0; k < list.count; ++k) {
            SpriteData* s = at(list, k);
            // The erase pass is over, so NeedsRedraw set here leads to a draw but to no further
            // erase.
            if (s->WasVisible && !s->ErasePending && drawnRectsOverlap(e, s)) s->NeedsRedraw = 1;
        }
    }
    for (uint32_t i = 0; i < list.count; ++i) {
        SpriteData* s = at(list, i);
        // A sprite marked earlier in this pass has already spread its mark and is skipped. One
        // pending from before spreads again, since it may now overlap other sprites.
        if (s->Visible &&
            (pendingBefore[i] || (!s->DrawPending && (!s->WasVisible || s->ErasePending || s->NeedsRedraw))))
            plainMarkForDraw(list, s);
    }
}

}  // namespace reference
