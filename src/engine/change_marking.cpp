// Change marking, in list order as the plain walks make it. The walks that
// compare sprites with one another (the uncovering, the spreading) ask one
// neighbour query: the rest of the list, or the surface's scene index of the
// sprites they may reach; both set the same flags, every result being a union
// over pairs. Through the index, a composition reads every sprite once and then
// works only on the sprites near what changed.
#include "engine/change_marking.h"

#include <algorithm>
#include <bit>
#include <vector>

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

// Visits `other`, at list position k, from the followed sprite `from` at
// position i: marks it when the mark spreads there (true then, and it is to be
// followed). In a composition (`composing`) the visits also keep the stacking:
// a followed sprite with a later sprite of its Priority under it (equalUnder)
// is drawn whole, and that sprite may then stand under an earlier one
// (UnderEarlier).
bool followTo(SpriteData* from, uint32_t i, SpriteData* other, uint32_t k, bool composing) {
    if (spreadsTo(from, other)) {
        mark(other);
        return true;
    }
    if (composing && k > i && equalUnder(from, other)) {
        other->UnderEarlier = 1;
        from->DrawWhole = 1;
    }
    return false;
}

// Follows every sprite with FollowPending, in list order from index `first`:
// each sprite it spreads to is marked and followed in turn. A mark spreads only
// to strictly higher priorities, which stand later in a list in priority order,
// so one pass follows everything there; a list out of order takes further passes
// from the start until one finds nothing to follow. neighbours(sprite, visit) calls
// visit(other, its list position) for every sprite that the sprite's rectangle
// may overlap (at least every one that does).
template <class Near>
void followMarked(const PointerArray& list, uint32_t first, bool composing, Near&& neighbours) {
    for (uint32_t start = first;; start = 0) {
        bool followed = false;
        for (uint32_t i = start; i < list.count; ++i) {
            SpriteData* from = spriteAt(list, i);
            if (!from->FollowPending) continue;
            from->FollowPending = 0;
            followed = true;
            neighbours(from,
                       [from, i, composing](SpriteData* other, uint32_t k) { followTo(from, i, other, k, composing); });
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

// The neighbour query through the index: the indexed sprites whose rectangle
// overlaps the sprite's and whose Priority is not below its own. A visit acts
// only on such a sprite, and only on one that has not moved since it was drawn
// (one that moved is marked already, or not visible), whose current rectangle
// is the indexed one.
auto indexNear(const SceneIndex& index) {
    return [&index](const SpriteData* s, auto&& visit) {
        const int64_t x = s->X, y = s->Y;
        const int32_t w = spriteWidth(s), h = spriteHeight(s), p = s->Priority;
        index.forEachNear(x, y, w, h, [&](const IndexedSprite& item) {
            if (item.priority >= p && spansOverlap(x, w, item.x, item.width) && spansOverlap(y, h, item.y, item.height))
                visit(item.sprite, item.order);
        });
    };
}

// Counts of the first pass.
struct FirstPass {
    uint32_t erases = 0;   // sprites with ErasePending
    uint32_t targets = 0;  // sprites an erase may uncover: on screen, not erased
};

// The view and screen the first pass decides visibility against.
struct Screen {
    int64_t scrollX, scrollY, width, height;
};

// True when the sprite at its current position and size reaches the screen.
bool reaches(const SpriteData* s, const OffscreenImage* image, const Screen& screen) {
    return spanReaches(s->X - screen.scrollX, image->width, screen.width) &&
           spanReaches(s->Y - screen.scrollY, image->height, screen.height);
}

// The first pass's work on one sprite: saves Visible and recomputes it, notices
// moves and size changes, and decides the erase. A sprite without an image is
// not visible; the erase decision still sees WasVisible, so one that lost its
// image while on screen is erased once. A visible sprite already pending
// (marked by a scroll or a tile repaint) is set to be followed: it may have
// moved since, and the sprites above its new place must be drawn again over it.
void updateSprite(SpriteData* s, const Screen& screen, FirstPass& counts) {
    s->WasVisible = s->Visible;
    if (const OffscreenImage* image = s->CachedImage; image == nullptr) {
        s->Visible = 0;
    } else {
        s->Visible = reaches(s, image, screen);
        if (!s->NeedsRedraw && (s->X != s->DrawnX || s->Y != s->DrawnY || image->width != s->DrawnWidth ||
                                image->height != s->DrawnHeight))
            s->NeedsRedraw = 1;
        if (s->Visible && s->DrawPending) s->FollowPending = 1;
    }
    if (!s->WasVisible) return;
    if (s->NeedsRedraw) {
        s->ErasePending = 1;
        ++counts.erases;
    } else {
        ++counts.targets;
    }
}

// True when updateSprite would change nothing of the sprite and nothing is
// pending on it: it was and stays as visible as it is, and, when visible, stands
// unchanged where it was drawn; a sprite off the screen keeps its NeedsRedraw
// unless it has moved without one.
bool settled(const SpriteData* s, const Screen& screen) {
    if (s->DrawPending || s->WasVisible != s->Visible) return false;
    const OffscreenImage* image = s->CachedImage;
    if (image == nullptr) return !s->Visible;
    if (reaches(s, image, screen) != (s->Visible != 0)) return false;
    const bool unchanged =
        s->X == s->DrawnX && s->Y == s->DrawnY && image->width == s->DrawnWidth && image->height == s->DrawnHeight;
    return s->Visible ? !s->NeedsRedraw && unchanged : s->NeedsRedraw || unchanged;
}

// True when the sprite is to be drawn in this composition on its own account:
// visible and new on screen, erased or to be redrawn (DrawPending aside).
bool drawnOnItsOwn(const SpriteData* s) {
    return s->Visible && (!s->WasVisible || s->ErasePending || s->NeedsRedraw);
}

// The plain walks after the first pass: each erase compared with the whole
// list, the marks followed through the list.
void plainWalks(const PointerArray& list, const FirstPass& counts) {
    if (counts.erases != 0 && counts.targets != 0) {
        for (uint32_t i = 0; i < list.count; ++i) {
            const SpriteData* e = spriteAt(list, i);
            if (!e->ErasePending) continue;
            for (uint32_t k = 0; k < list.count; ++k) {
                SpriteData* s = spriteAt(list, k);
                if (s->WasVisible && !s->ErasePending && drawnRectsOverlap(e, s)) s->NeedsRedraw = 1;
            }
        }
    }
    bool follows = false;
    for (uint32_t i = 0; i < list.count; ++i) {
        SpriteData* s = spriteAt(list, i);
        if (!s->DrawPending && drawnOnItsOwn(s)) mark(s);
        follows = follows || s->FollowPending;
    }
    if (!follows) return;
    if (counts.targets == 0) {
        for (uint32_t i = 0; i < list.count; ++i) spriteAt(list, i)->FollowPending = 0;
    } else {
        followMarked(list, 0, true, listNear(list));
    }
}

// The plain first pass: every sprite updated.
FirstPass plainFirstPass(const PointerArray& list, const Screen& screen) {
    FirstPass counts;
    for (uint32_t i = 0; i < list.count; ++i) {
        SpriteData* s = spriteAt(list, i);
        s->DrawWhole = s->DrawPending;
        updateSprite(s, screen, counts);
    }
    return counts;
}

// The walks of a composition that follow what changed: the first pass reads
// every sprite once and keeps the surface's scene index up to date; the
// uncovering and the spreading go through the index and reach only the sprites
// near a change. Every sprite they give a flag is touched: the composition
// works on those alone. The index holds every sprite at its drawn rectangle,
// live while an erase may uncover it: on screen and not erased (WasVisible and
// not ErasePending after the first pass).
class KeptWalks {
public:
    KeptWalks(const PointerArray& list, SceneState& state, const Screen& screen)
        : list_(list), scratch_(sceneScratch()), index_(state.index), state_(state), screen_(screen) {}

    // The first pass; false when the index cannot be had (the flags are then as
    // the plain first pass leaves them, and the rest must be walked the plain way).
    bool firstPass() {
        const int64_t margin = std::max(screen_.width, screen_.height);
        bool reuse = state_.indexBuilt && index_.size() == list_.count &&
                     withinMargin(state_.indexViewX, screen_.scrollX, margin) &&
                     withinMargin(state_.indexViewY, screen_.scrollY, margin);
        int32_t previous = INT32_MIN;
        for (uint32_t i = 0; i < list_.count; ++i) {
            SpriteData* s = spriteAt(list_, i);
            sorted_ = sorted_ && s->Priority >= previous;
            previous = s->Priority;
            if (settled(s, screen_)) {
                counts_.targets += s->Visible;
            } else {
                touch(i);
                s->DrawWhole = s->DrawPending;
                updateSprite(s, screen_, counts_);
            }
            reuse = reuse && index_.item(i).sprite == s && index_.update(i, s, target(s));
        }
        changed_ = scratch_.touched.size();
        return (reuse && !index_.outgrown()) || build();
    }

    // Marks for redrawing in place every sprite on screen, not erased, whose
    // drawn rectangle an erase paints over.
    void uncover() {
        if (counts_.erases == 0 || counts_.targets == 0) return;
        for (size_t t = 0; t < changed_; ++t) {
            const SpriteData* e = spriteAt(list_, scratch_.touched[t]);
            if (!e->ErasePending) continue;
            const int64_t x = e->DrawnX, y = e->DrawnY;
            const int32_t w = e->DrawnWidth, h = e->DrawnHeight;
            index_.forEachNear(x, y, w, h, [&](const IndexedSprite& item) {
                if (!spansOverlap(x, w, item.x, item.width) || !spansOverlap(y, h, item.y, item.height)) return;
                item.sprite->NeedsRedraw = 1;
                touch(item.order);
            });
        }
    }

    // Marks every sprite drawn on its own account, then follows those and the
    // ones pending from before, in list order. With no target there is nothing
    // to spread to. A list out of priority order is followed the plain way, and
    // the composition then works on the whole list. Returns the sprites to work on.
    MarkedSprites markDrawing() {
        bool follows = false;
        for (uint32_t k : scratch_.touched) {
            SpriteData* s = spriteAt(list_, k);
            if (!s->DrawPending && drawnOnItsOwn(s)) mark(s);
            follows = follows || s->FollowPending;
        }
        if (follows && counts_.targets == 0) {
            for (uint32_t k : scratch_.touched) spriteAt(list_, k)->FollowPending = 0;
        } else if (follows && !sorted_) {
            followMarked(list_, 0, true, indexNear(index_));
            return {nullptr, 0};
        } else if (follows) {
            follow();
        }
        scratch_.sortTouched();
        return {scratch_.touched.data(), static_cast<uint32_t>(scratch_.touched.size())};
    }

    const FirstPass& counts() const { return counts_; }

private:
    // The grid reaches a screen's size beyond the view it was laid out at.
    static bool withinMargin(int32_t built, int64_t view, int64_t margin) {
        const int64_t d = view - built;
        return d >= -margin && d <= margin;
    }

    // True when an erase may uncover the sprite.
    static bool target(const SpriteData* s) { return s->WasVisible && !s->ErasePending; }

    void touch(uint32_t k) { scratch_.touch(k); }

    // Builds the index afresh from the list; false when it cannot be had.
    bool build() {
        state_.indexBuilt = false;
        if (!index_.begin(list_.count)) return false;
        for (uint32_t k = 0; k < list_.count; ++k) {
            SpriteData* s = spriteAt(list_, k);
            index_.add(s, s->DrawnX, s->DrawnY, s->DrawnWidth, s->DrawnHeight, target(s));
        }
        if (!index_.finish(screen_.scrollX, screen_.scrollY, screen_.width, screen_.height)) return false;
        state_.indexBuilt = true;
        state_.indexViewX = static_cast<int32_t>(screen_.scrollX);
        state_.indexViewY = static_cast<int32_t>(screen_.scrollY);
        return true;
    }

    // Calls visit(item) for the indexed sprites whose rectangle may overlap the
    // sprite's at position i and whose Priority is not below its own: through
    // the sprite's neighbours when it is indexed where it stands, else by query.
    template <class Visit>
    void forEachAbove(const SpriteData* s, uint32_t i, Visit&& visit) {
        const IndexedSprite& own = index_.item(i);
        const int64_t x = s->X, y = s->Y;
        const int32_t w = spriteWidth(s), h = spriteHeight(s), p = s->Priority;
        if (index_.live(i) && own.x == x && own.y == y && own.width == w && own.height == h) {
            index_.forEachNeighbour(i, [&](const IndexedSprite& item) {
                if (item.priority >= p) visit(item);
            });
            return;
        }
        index_.forEachNear(x, y, w, h, [&](const IndexedSprite& item) {
            if (item.priority >= p) visit(item);
        });
    }

    // Follows the marked sprites in list order, through the touched positions
    // (every marked sprite is touched). A mark goes only to a higher Priority,
    // later in the list, so each word of positions is read again after every
    // sprite followed, and every sprite is followed after all the ones before
    // it, as in one pass through the list.
    void follow() {
        const uint64_t* words = scratch_.isTouched.data();
        for (size_t w = 0; w < scratch_.touchedWords; ++w) {
            uint64_t done = 0;  // the word's positions looked at
            for (uint64_t bits; (bits = words[w] & ~done) != 0;) {
                const uint64_t lowest = bits & (~bits + 1);
                done |= lowest;
                const auto i = static_cast<uint32_t>(w * 64 + std::countr_zero(lowest));
                SpriteData* from = spriteAt(list_, i);
                if (from->FollowPending) followFrom(from, i);
            }
        }
    }

    // Follows one marked sprite: marks and touches what the mark spreads to.
    void followFrom(SpriteData* from, uint32_t i) {
        from->FollowPending = 0;
        const int64_t x = from->X, y = from->Y;
        const int32_t w = spriteWidth(from), h = spriteHeight(from), p = from->Priority;
        forEachAbove(from, i, [&](const IndexedSprite& item) {
            const uint32_t k = item.order;
            if (!spansOverlap(x, w, item.x, item.width) || !spansOverlap(y, h, item.y, item.height)) return;
            if (scratch_.wasTouched(k)) {
                if (followTo(from, i, item.sprite, k, true)) touch(k);
            } else if (item.priority > p) {
                // Untouched and live: visible, unmarked, standing at its indexed
                // rectangle; followTo would mark it, or take it as equalUnder.
                mark(item.sprite);
                touch(k);
            } else if (k > i) {
                item.sprite->UnderEarlier = 1;
                from->DrawWhole = 1;
            }
        });
    }

    const PointerArray& list_;
    SceneScratch& scratch_;
    SceneIndex& index_;
    SceneState& state_;
    Screen screen_;
    FirstPass counts_;
    size_t changed_ = 0;  // the touched positions the first pass gave
    bool sorted_ = true;  // the list is in priority order
};

}  // namespace

MarkedSprites markChanges(SurfaceData* surface) {
    const OffscreenImage* image = surface->ScreenBuffer;
    const Screen screen{surface->ScrollX, surface->ScrollY, image->width, image->height};
    const PointerArray& list = surface->Sprites;
    SceneState* state = (plainPaths(surface) & kPlainWalks) == 0 ? sceneState(surface) : nullptr;
    if (state == nullptr || !sceneScratch().reserveTouched(list.count)) {
        plainWalks(list, plainFirstPass(list, screen));
        return {nullptr, 0};
    }
    KeptWalks walks(list, *state, screen);
    if (!walks.firstPass()) {
        // The flags are those the plain first pass leaves; the rest goes the plain way.
        plainWalks(list, walks.counts());
        return {nullptr, 0};
    }
    walks.uncover();
    return walks.markDrawing();
}

void markForDraw(SurfaceData* surface, uint32_t position) {
    const PointerArray& list = surface->Sprites;
    mark(spriteAt(list, position));
    followMarked(list, position, false, listNear(list));
}
