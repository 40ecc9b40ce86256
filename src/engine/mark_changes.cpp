// markChanges: the decisions of a composition, in list order as the plain walks
// make them; the walks that compare sprites with one another go through an
// index of the sprites they may reach, and set the same flags as the plain ones
// (every result there is a union over pairs, whatever the order of visits).
#include <vector>

#include "engine/buffers.h"
#include "engine/compose_passes.h"
#include "engine/scene_geometry.h"
#include "engine/scene_index.h"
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
// A visible sprite already pending (marked by a scroll or a tile repaint) is set
// to be followed: it may have moved since, and the sprites above its new place
// must be drawn again over it.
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
            if (s->Visible && s->DrawPending) s->DrawPending = kDrawToFollow;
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

// True when the sprite is to be drawn in this composition on its own account:
// visible and new on screen, erased or to be redrawn (DrawPending aside).
bool drawnOnItsOwn(const SpriteData* s) {
    return s->Visible && (!s->WasVisible || s->ErasePending || s->NeedsRedraw);
}

// The walks that compare sprites with one another. Both go through one index:
// the sprites that were on screen and are not erased, at their drawn rectangles.
// The uncovering looks for those; the spreading of DrawPending needs only the
// sprites that are not drawn on their own account (those are marked anyway, and
// what they reach is followed from them), and every such sprite is in the index
// at its current rectangle: it has NeedsRedraw clear, so it has not moved.
class ChangeWalks {
public:
    ChangeWalks(SurfaceData* surface, const FirstPass& counts)
        : surface_(surface), list_(surface->Sprites), scratch_(sceneScratch()), counts_(counts),
          plain_(scratch_.plainWalks) {}

    // Marks for redrawing in place every sprite whose drawn rectangle an erase
    // paints over; with few pairs by walking the list for each erase.
    void uncover() {
        if (counts_.erases == 0 || counts_.targets == 0) return;
        const bool indexed = uint64_t{counts_.erases} * counts_.targets > kPlainUncoverPairs && buildIndex();
        for (uint32_t i = 0; i < list_.count; ++i) {
            const SpriteData* e = at(list_, i);
            if (!e->ErasePending) continue;
            if (!indexed) {
                for (uint32_t k = 0; k < list_.count; ++k) {
                    SpriteData* s = at(list_, k);
                    if (uncovers(e, s)) s->NeedsRedraw = 1;
                }
                continue;
            }
            const int64_t x = e->DrawnX, y = e->DrawnY;
            const int32_t w = e->DrawnWidth, h = e->DrawnHeight;
            scratch_.index.forEachNear(x, y, w, h, [&](const IndexedSprite& item) {
                if (spansOverlap(x, w, item.x, item.width) && spansOverlap(y, h, item.y, item.height))
                    item.sprite->NeedsRedraw = 1;
            });
        }
    }

    // markForDraw, in list order, on every sprite drawn on its own account and not
    // yet pending, and on every sprite pending from before to be followed.
    void markDrawing() {
        for (uint32_t i = 0; i < list_.count; ++i) {
            SpriteData* s = at(list_, i);
            if (s->DrawPending != kDrawToFollow && (s->DrawPending || !drawnOnItsOwn(s))) continue;
            if (counts_.targets == 0) {
                s->DrawPending = 1;  // nothing it could reach
            } else if (buildIndex()) {
                spread(s);
            } else {
                markForDrawPlain(list_, s);
            }
        }
    }

private:
    // Builds the index at its first use; false when the walks are to be plain.
    bool buildIndex() {
        if (state_ == State::Unbuilt) {
            state_ = State::Failed;
            SceneIndex& index = scratch_.index;
            if (!plain_ && scratch_.reservePending(list_.count + 1) && index.begin(counts_.targets)) {
                for (uint32_t k = 0; k < list_.count; ++k) {
                    SpriteData* s = at(list_, k);
                    if (s->WasVisible && !s->ErasePending)
                        index.add(s, s->DrawnX, s->DrawnY, s->DrawnWidth, s->DrawnHeight);
                }
                const OffscreenImage* screen = surface_->ScreenBuffer;
                if (index.finish(surface_->ScrollX, surface_->ScrollY, screen->width, screen->height))
                    state_ = State::Built;
            }
        }
        return state_ == State::Built;
    }

    // Marks the sprite and follows it: every sprite of the index that is visible,
    // not drawn on its own account, unmarked, of strictly higher priority and
    // overlapping is marked and followed in turn.
    void spread(SpriteData* sprite) {
        std::vector<SpriteData*>& pending = scratch_.pending;
        sprite->DrawPending = 1;
        pending.clear();
        pending.push_back(sprite);
        while (!pending.empty()) {
            const SpriteData* from = pending.back();
            pending.pop_back();
            const int64_t x = from->X, y = from->Y;
            const int32_t w = spriteWidth(from), h = spriteHeight(from);
            const int32_t p = from->Priority;
            scratch_.index.forEachNear(x, y, w, h, [&](const IndexedSprite& item) {
                SpriteData* t = item.sprite;
                if (item.priority > p && spansOverlap(x, w, item.x, item.width) &&
                    spansOverlap(y, h, item.y, item.height) && !t->DrawPending && t->Visible && !t->NeedsRedraw) {
                    t->DrawPending = 1;
                    pending.push_back(t);  // each sprite once: room for all is reserved
                }
            });
        }
    }

    enum class State { Unbuilt, Built, Failed };

    SurfaceData* surface_;
    const PointerArray& list_;
    SceneScratch& scratch_;
    FirstPass counts_;
    bool plain_;
    State state_ = State::Unbuilt;
};

}  // namespace

// Needs the ScreenBuffer.
void markChanges(SurfaceData* surface) {
    const OffscreenImage* screen = surface->ScreenBuffer;
    ChangeWalks walks(surface, updateVisibility(surface, screen->width, screen->height));
    walks.uncover();
    walks.markDrawing();
}
