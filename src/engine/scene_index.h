// SceneIndex: a uniform grid of buckets over a surface's sprites at the
// rectangles where they were drawn, so that the walks of a composition
// (uncovering, the spreading of DrawPending) look only at sprites near a
// rectangle instead of the whole list. It is kept between compositions.
//
// Item k is the sprite at list position k, with its drawn rectangle and its
// Priority; only live items (the sprites on screen) are visited. A query visits
// every live item whose rectangle overlaps the query's under the strict rules of
// spansOverlap, and possibly some more, some more than once: callers test the
// overlap and make their result independent of the order and number of visits.
//
// Built, the grid covers the live items' bounding box within a margin of the
// view; items and queries beyond it are clamped into its border cells, which
// keeps every overlap (clamping is monotone). Items with an empty or negative
// side and items covering many cells sit in the "everywhere" list that every
// query visits. An item changed since the build (update) joins the "moved" list,
// which every query visits too, and stays in the cells it was built into, where
// a visit finds it at its new rectangle; the owner builds again when the moved
// list grows long.
//
// The storage grows to the largest scene seen and is kept between builds, so a
// steady state allocates nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sprite/sprite_data.h"

// One sprite's drawn rectangle as the index holds it, with its Priority and its
// position in the sprite list.
struct IndexedSprite {
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
    int32_t priority;
    uint32_t order;
    SpriteData* sprite;
    uint8_t live;   // visited by queries
    uint8_t moved;  // in the moved list
};

class SceneIndex {
public:
    // Forgets the items; reserves room for `capacity` of them. False when the
    // storage cannot be had (the index is then unusable until the next begin).
    bool begin(uint32_t capacity) noexcept;
    // Adds the item for the next list position (its order is size()); at most
    // `capacity` of them since begin.
    void add(SpriteData* sprite, int32_t x, int32_t y, int32_t width, int32_t height, bool live = true) noexcept {
        const auto order = static_cast<uint32_t>(items_.size());
        items_.push_back({x, y, width, height, sprite->Priority, order, sprite, live, 0});
    }
    // Lays out the buckets over the live items; the view (surface coordinates)
    // bounds the grid. False when storage ran out: the index must not be queried then.
    bool finish(int64_t viewX, int64_t viewY, int64_t viewWidth, int64_t viewHeight) noexcept;

    uint32_t size() const { return static_cast<uint32_t>(items_.size()); }
    const IndexedSprite& item(uint32_t order) const { return items_[order]; }
    // The items changed since the build.
    size_t movedCount() const { return moved_.size(); }

    // Brings item `order` to the sprite's drawn rectangle, Priority and liveness.
    void update(uint32_t order, const SpriteData* sprite, bool live) noexcept {
        IndexedSprite& item = items_[order];
        const bool same = item.x == sprite->DrawnX && item.y == sprite->DrawnY && item.width == sprite->DrawnWidth &&
                          item.height == sprite->DrawnHeight;
        item.priority = sprite->Priority;
        if (same && item.live == live) return;
        item.live = live;
        item.x = sprite->DrawnX;
        item.y = sprite->DrawnY;
        item.width = sprite->DrawnWidth;
        item.height = sprite->DrawnHeight;
        // An item may lie in no cell (it was not live at the build) or in others.
        if (live && !item.moved) {
            item.moved = 1;
            moved_.push_back(order);  // room for every item was reserved
        }
    }

    // Calls visit(const IndexedSprite&) for every live item that may overlap the
    // rectangle (at least every one that does).
    template <class Visit>
    void forEachNear(int64_t x, int64_t y, int64_t width, int64_t height, Visit&& visit) const {
        const auto visitLive = [&](uint32_t k) {
            if (items_[k].live) visit(items_[k]);
        };
        if (width < 0 || height < 0) {
            for (uint32_t k = 0; k < items_.size(); ++k) visitLive(k);
            return;
        }
        for (uint32_t k : everywhere_) visitLive(k);
        for (uint32_t k : moved_) visitLive(k);
        const int64_t c0 = column(x), c1 = column(x + (width > 0 ? width : 1) - 1);
        const int64_t r0 = row(y), r1 = row(y + (height > 0 ? height : 1) - 1);
        for (int64_t r = r0; r <= r1; ++r) {
            const uint32_t* starts = cellStart_.data() + r * columns_;
            for (int64_t c = c0; c <= c1; ++c)
                for (uint32_t e = starts[c]; e < starts[c + 1]; ++e) visitLive(entries_[e]);
        }
    }

private:
    // Chooses the cell size and the grid's extent for the items.
    void layOutGrid(int64_t viewX, int64_t viewY, int64_t viewWidth, int64_t viewHeight) noexcept;
    // Puts each live item in the cells it covers, or in the everywhere list.
    bool bucketItems() noexcept;
    // The clamped column and row of a surface coordinate.
    int64_t column(int64_t x) const {
        const int64_t c = (x - originX_) >> shift_;
        return c < 0 ? 0 : (c >= columns_ ? columns_ - 1 : c);
    }
    int64_t row(int64_t y) const {
        const int64_t r = (y - originY_) >> shift_;
        return r < 0 ? 0 : (r >= rows_ ? rows_ - 1 : r);
    }

    std::vector<IndexedSprite> items_;
    std::vector<uint32_t> everywhere_;  // live items every query visits
    std::vector<uint32_t> moved_;       // items changed since the build
    std::vector<uint32_t> gridded_;     // the others live at the build
    // Cell c (row-major) holds entries_[cellStart_[c], cellStart_[c + 1]). The
    // array has one slot more than the grid has cells.
    std::vector<uint32_t> cellStart_;
    std::vector<uint32_t> entries_;
    int64_t originX_ = 0;
    int64_t originY_ = 0;
    int shift_ = 0;  // cells are 2^shift_ pixels square
    int64_t columns_ = 1;
    int64_t rows_ = 1;
};

// A screen rectangle [left, right) x [top, bottom), never empty.
struct DamageRect {
    int32_t left, top, right, bottom;
};

// The library's scratch storage for the scene walks: the sprites a composition
// works on, the erase pass's bits and the frame's damage.
struct SceneScratch {
    std::vector<uint32_t> touched;   // list positions, each once
    std::vector<uint8_t> isTouched;  // by list position: 1 when in touched
    std::vector<uint32_t> following; // a heap of list positions to follow
    std::vector<uint64_t> coverage;  // all zero between uses
    std::vector<DamageRect> damage;  // the composition's erased and wholly drawn rectangles

    // At least n words of zeros in `coverage`; false when they cannot be had.
    bool reserveCoverage(size_t n) noexcept;
    // Room for n rectangles in `damage`, emptied; false when it cannot be had.
    bool reserveDamage(size_t n) noexcept;
    // Forgets the touched positions; room for n of them; false when it cannot be had.
    bool reserveTouched(size_t n) noexcept;
    // Gives all the storage back.
    void release() noexcept;
};
SceneScratch& sceneScratch();
