// Change marking, in list order as the plain walks make it. The walks that
// compare sprites with one another (the uncovering, the spreading) ask one
// neighbour query: the rest of the list, or the scene index of the sprites they
// may reach; both set the same flags, every result being a union over pairs.
#include "engine/change_marking.h"

#include "engine/geometry.h"
#include "engine/scene_index.h"
#include "engine/scene_state.h"
#include "raster/offscreen_image.h"

namespace {

// True when a mark spreads from `from` to `other`.
bool spreadsTo(const SpriteData* from, const SpriteData* other) {
    return other->Visible && other->CachedImage != nullptr && other->Priority > from->Priority &&
           other->DrawPending == 0 && rectsOverlap(from, other);
}

// Marks the sprite for drawing, to be followed.
void mark(SpriteData* sprite) {
    sprite->DrawPending = 1;
    sprite->FollowPending = 1;
}

// True when `other`, at a later list position than `from`, is on screen (not
// erased), of the same Priority, overlapping it and not marked: a mark does not
// spread there, so a whole draw of `from` would put it over `other`. A sprite
// marked is drawn after `from`, over it; and every mark a later sprite of
// `from`'s Priority gets comes from a sprite before `from` in a list in priority
// order, so it has come by the time `from` is followed.
bool equalUnder(const SpriteData* from, const SpriteData* other) {
    return other->Priority == from->Priority && !other->DrawPending && other->WasVisible && !other->ErasePending &&
           rectsOverlap(from, other);
}

// Follows every sprite with FollowPending, in list order from index `first`:
// each sprite it spreads to is marked and followed in turn. A mark spreads only
// to strictly higher priorities, which stand later in a list in priority order,
// so one pass follows everything there; a list out of order takes further passes
// from the start until one finds nothing to follow. neighbours(sprite, visit) calls
// visit(other, its list position) for every sprite that the sprite's rectangle
// may overlap (at least every one that does).
//
// In a composition (`composing`) the visits also keep the stacking: a followed
// sprite with a later sprite of its Priority under it (equalUnder) is drawn
// whole, and that sprite may then stand under an earlier one (UnderEarlier).
template <class Near>
void followMarked(const PointerArray& list, uint32_t first, bool composing, Near&& neighbours) {
    for (uint32_t start = first;; start = 0) {
        bool followed = false;
        for (uint32_t i = start; i < list.count; ++i) {
            SpriteData* from = spriteAt(list, i);
            if (!from->FollowPending) continue;
            from->FollowPending = 0;
            followed = true;
            neighbours(from, [from, i, composing](SpriteData* other, uint32_t k) {
                if (spreadsTo(from, other)) {
                    mark(other);
                } else if (composing && k > i && equalUnder(from, other)) {
                    other->UnderEarlier = 1;
                    from->DrawWhole = 1;
                }
            });
        }
        if (start == 0 && !followed) return;
    }
}

// The neighbour query through the list: every sprite.
auto listNear(const PointerArray& list) {
    return [&list](const SpriteData*, auto&& visit) {
        for (uint32_t k = 0; k < list.count; ++k) visit(spriteAt(list, k), k);
    };
}

// The neighbour query through an index: every indexed sprite near the sprite's rectangle.
auto indexNear(const SceneIndex& index) {
    return [&index](const SpriteData* s, auto&& visit) {
        index.forEachNear(s->X, s->Y, spriteWidth(s), spriteHeight(s),
                          [&](const IndexedSprite& item) { visit(item.sprite, item.order); });
    };
}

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
        SpriteData* s = spriteAt(list, i);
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
            if (s->Visible && s->DrawPending) s->FollowPending = 1;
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

// True when the sprite is to be drawn in this composition on its own account:
// visible and new on screen, erased or to be redrawn (DrawPending aside).
bool drawnOnItsOwn(const SpriteData* s) {
    return s->Visible && (!s->WasVisible || s->ErasePending || s->NeedsRedraw);
}

// The walks that compare sprites with one another. Both may go through one
// index: the sprites that were on screen and are not erased, at their drawn
// rectangles. The uncovering looks for those; a mark spreads only to sprites
// not drawn on their own account (those are marked anyway), and every such
// sprite is in the index at its current rectangle: with NeedsRedraw clear it
// has not moved.
class ChangeWalks {
public:
    ChangeWalks(SurfaceData* surface, const FirstPass& counts)
        : surface_(surface), list_(surface->Sprites), scratch_(sceneScratch()), counts_(counts) {}

    // Marks for redrawing in place every sprite whose drawn rectangle an erase
    // paints over; without the index by walking the list for each erase.
    void uncover() {
        if (counts_.erases == 0 || counts_.targets == 0) return;
        const bool indexed = buildIndex();
        for (uint32_t i = 0; i < list_.count; ++i) {
            const SpriteData* e = spriteAt(list_, i);
            if (!e->ErasePending) continue;
            if (!indexed) {
                for (uint32_t k = 0; k < list_.count; ++k) {
                    SpriteData* s = spriteAt(list_, k);
                    if (s->WasVisible && !s->ErasePending && drawnRectsOverlap(e, s)) s->NeedsRedraw = 1;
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

    // Marks every sprite drawn on its own account, then follows those and the
    // ones pending from before. With no target there is nothing to spread to.
    void markDrawing() {
        bool follows = false;
        for (uint32_t i = 0; i < list_.count; ++i) {
            SpriteData* s = spriteAt(list_, i);
            if (!s->DrawPending && drawnOnItsOwn(s)) mark(s);
            follows = follows || s->FollowPending;
        }
        if (!follows) return;
        if (counts_.targets == 0) {
            for (uint32_t i = 0; i < list_.count; ++i) spriteAt(list_, i)->FollowPending = 0;
        } else if (buildIndex()) {
            followMarked(list_, 0, true, indexNear(scratch_.index));
        } else {
            followMarked(list_, 0, true, listNear(list_));
        }
    }

private:
    // Builds the index at its first use; false when the walks are to be plain.
    bool buildIndex() {
        if (state_ == State::Unbuilt) {
            state_ = State::Failed;
            SceneIndex& index = scratch_.index;
            if ((plainPaths(surface_) & kPlainWalks) == 0 && index.begin(counts_.targets)) {
                for (uint32_t k = 0; k < list_.count; ++k) {
                    SpriteData* s = spriteAt(list_, k);
                    if (s->WasVisible && !s->ErasePending)
                        index.add(s, k, s->DrawnX, s->DrawnY, s->DrawnWidth, s->DrawnHeight);
                }
                const OffscreenImage* screen = surface_->ScreenBuffer;
                if (index.finish(surface_->ScrollX, surface_->ScrollY, screen->width, screen->height))
                    state_ = State::Built;
            }
        }
        return state_ == State::Built;
    }

    enum class State { Unbuilt, Built, Failed };

    SurfaceData* surface_;
    const PointerArray& list_;
    SceneScratch& scratch_;
    FirstPass counts_;
    State state_ = State::Unbuilt;
};

}  // namespace

void markChanges(SurfaceData* surface) {
    const OffscreenImage* screen = surface->ScreenBuffer;
    ChangeWalks walks(surface, updateVisibility(surface, screen->width, screen->height));
    walks.uncover();
    walks.markDrawing();
}

void markForDraw(SurfaceData* surface, uint32_t position) {
    const PointerArray& list = surface->Sprites;
    mark(spriteAt(list, position));
    followMarked(list, position, false, listNear(list));
}
