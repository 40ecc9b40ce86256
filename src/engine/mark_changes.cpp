// markChanges: the decisions of a composition, in list order as the plain walks
// make them; the walks that compare sprites with one another go through an
// index of the sprites they may reach, and set the same flags as the plain ones
// (every result there is a union over pairs, whatever the order of visits).
#include "engine/buffers.h"
#include "engine/change_marking.h"
#include "engine/scene_geometry.h"
#include "raster/offscreen_image.h"

namespace {

// The sprite at index i of the list.
SpriteData* at(const PointerArray& list, uint32_t i) {
    return static_cast<SpriteData*>(list[i]);
}

// Below this many erase and target pairs the uncovering walks the list.
constexpr uint64_t kPlainUncoverPairs = 256;

// Counts of the first pass.
struct FirstPass {
    uint32_t erases = 0;   // sprites with ErasePending
    uint32_t targets = 0;  // sprites an erase may uncover: on screen, not erased
};

// Saves Visible and recomputes it, notices moves and size changes, and decides
// the erases. A sprite without an image is not visible; the erase decision still
// sees WasVisible, so one that lost its image while on screen is erased once.
FirstPass updateVisibility(SurfaceData* surface, int64_t screenWidth, int64_t screenHeight) {
    FirstPass counts;
    const PointerArray& list = surface->Sprites;
    const int64_t scrollX = surface->ScrollX, scrollY = surface->ScrollY;
    for (uint32_t i = 0; i < list.count; ++i) {
        SpriteData* s = at(list, i);
        s->WasVisible = s->Visible;
        if (s->CachedImage == nullptr) {
            s->Visible = 0;
        } else {
            const int32_t w = s->CachedImage->width;
            const int32_t h = s->CachedImage->height;
            s->Visible = spanReaches(s->X - scrollX, w, screenWidth) && spanReaches(s->Y - scrollY, h, screenHeight);
            if (!s->NeedsRedraw &&
                (s->X != s->DrawnX || s->Y != s->DrawnY || w != s->DrawnWidth || h != s->DrawnHeight))
                s->NeedsRedraw = 1;
        }
        if (!s->WasVisible) continue;
        if (s->NeedsRedraw) {
            s->ErasePending = 1;
            ++counts.erases;
        } else {
            ++counts.targets;
        }
    }
    return counts;
}

// True when an erase of `e` paints over `s`: s was on screen, is not erased itself,
// and their drawn rectangles overlap.
bool uncovers(const SpriteData* e, const SpriteData* s) {
    return s->WasVisible && !s->ErasePending && drawnRectsOverlap(e, s);
}

// Marks for redrawing in place every sprite whose drawn rectangle an erase will
// paint over: through an index of those sprites' drawn rectangles, or by walking
// the list for each erase when there are few pairs or no index.
void uncover(const SurfaceData* surface, const FirstPass& counts, bool plain) {
    const PointerArray& list = surface->Sprites;
    if (counts.erases == 0 || counts.targets == 0) return;
    SceneIndex& index = sceneScratch().index;
    const OffscreenImage* screen = surface->ScreenBuffer;
    bool indexed = !plain && uint64_t{counts.erases} * counts.targets > kPlainUncoverPairs &&
                   index.begin(counts.targets);
    if (indexed) {
        for (uint32_t i = 0; i < list.count; ++i) {
            SpriteData* s = at(list, i);
            if (s->WasVisible && !s->ErasePending) index.add(s, s->DrawnX, s->DrawnY, s->DrawnWidth, s->DrawnHeight);
        }
        indexed = index.finish(surface->ScrollX, surface->ScrollY, screen->width, screen->height);
    }
    for (uint32_t i = 0; i < list.count; ++i) {
        const SpriteData* e = at(list, i);
        if (!e->ErasePending) continue;
        if (!indexed) {
            for (uint32_t k = 0; k < list.count; ++k) {
                SpriteData* s = at(list, k);
                if (uncovers(e, s)) s->NeedsRedraw = 1;
            }
            continue;
        }
        const int64_t x = e->DrawnX, y = e->DrawnY;
        const int32_t w = e->DrawnWidth, h = e->DrawnHeight;
        index.forEachNear(x, y, w, h, [&](const IndexedSprite& item) {
            if (spansOverlap(x, w, item.x, item.width) && spansOverlap(y, h, item.y, item.height))
                item.sprite->NeedsRedraw = 1;
        });
    }
}

// True when the sprite is to be drawn in this composition on its own account:
// visible and new on screen, erased or to be redrawn (DrawPending aside).
bool drawnOnItsOwn(const SpriteData* s) {
    return s->Visible && (!s->WasVisible || s->ErasePending || s->NeedsRedraw);
}

// Marks with markForDraw every sprite that is drawn on its own account and not
// yet pending. A sprite drawn on its own account is marked whether or not
// another one reaches it, and everything it reaches is followed from it, so the
// spreading needs to look only at the others: the index holds the visible
// sprites with an image that are neither pending nor drawn on their own account,
// and is built at the first sprite to be marked.
void markDrawing(SurfaceData* surface, bool plain) {
    const PointerArray& list = surface->Sprites;
    SceneScratch& scratch = sceneScratch();
    SceneIndex& index = scratch.index;
    const OffscreenImage* screen = surface->ScreenBuffer;
    bool built = false;
    for (uint32_t i = 0; i < list.count; ++i) {
        SpriteData* s = at(list, i);
        if (s->DrawPending || !drawnOnItsOwn(s)) continue;
        if (!built && !plain) {
            built = true;
            plain = !scratch.reservePending(list.count + 1) || !index.begin(list.count);
            if (!plain) {
                for (uint32_t k = 0; k < list.count; ++k) {
                    SpriteData* t = at(list, k);
                    if (t->Visible && t->CachedImage != nullptr && !t->DrawPending && !drawnOnItsOwn(t))
                        index.add(t, t->X, t->Y, t->CachedImage->width, t->CachedImage->height);
                }
                plain = !index.finish(surface->ScrollX, surface->ScrollY, screen->width, screen->height);
            }
        }
        if (plain) {
            markForDrawPlain(list, s);
            continue;
        }
        s->DrawPending = 1;
        if (index.size() == 0) continue;
        scratch.pending.clear();
        scratch.pending.push_back(s);
        spreadIndexed(index, scratch.pending);
    }
}

}  // namespace

// Needs the ScreenBuffer.
void markChanges(SurfaceData* surface) {
    const OffscreenImage* screen = surface->ScreenBuffer;
    const bool plain = sceneScratch().plainWalks;
    const FirstPass counts = updateVisibility(surface, screen->width, screen->height);
    uncover(surface, counts, plain);
    markDrawing(surface, plain);
}
