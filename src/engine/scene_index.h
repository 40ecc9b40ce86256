// SceneIndex: a uniform grid of buckets over a set of sprite rectangles, so that
// the walks of a composition (uncovering, the spreading of DrawPending) look only
// at sprites near a rectangle instead of the whole list.
//
// A query visits every item whose rectangle overlaps the query's under the strict
// rules of spansOverlap, and possibly some more, some more than once: callers test
// the overlap and make their result independent of the order and number of visits.
// Items with an empty or negative side and items covering many cells sit in the
// "everywhere" list that every query visits. The grid covers the items' bounding
// box within a margin of the view; items and queries beyond it are clamped into
// its border cells, which keeps every overlap (clamping is monotone).
//
// The storage grows to the largest scene seen and is kept between builds, so a
// steady state allocates nothing; it is given back when a surface closes. One
// scratch index serves the whole library: the engine uses it only within one
// operation that calls no host routine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sprite/sprite_data.h"

// One sprite's rectangle as the index holds it, with its Priority and its
// position in the sprite list.
struct IndexedSprite {
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
    int32_t priority;
    uint32_t order;
    SpriteData* sprite;
};

class SceneIndex {
public:
    // Forgets the items; reserves room for `capacity` of them. False when the
    // storage cannot be had (the index is then unusable until the next begin).
    bool begin(uint32_t capacity) noexcept;
    // Adds an item; at most `capacity` of them since begin.
    void add(SpriteData* sprite, uint32_t order, int32_t x, int32_t y, int32_t width, int32_t height) noexcept {
        items_.push_back({x, y, width, height, sprite->Priority, order, sprite});
    }
    // Lays out the buckets over the items; the view (surface coordinates) bounds
    // the grid. False when storage ran out: the index must not be queried then.
    bool finish(int64_t viewX, int64_t viewY, int64_t viewWidth, int64_t viewHeight) noexcept;

    uint32_t size() const { return static_cast<uint32_t>(items_.size()); }

    // Calls visit(const IndexedSprite&) for every item that may overlap the
    // rectangle (at least every one that does).
    template <class Visit>
    void forEachNear(int64_t x, int64_t y, int64_t width, int64_t height, Visit&& visit) const {
        if (width < 0 || height < 0) {
            for (const IndexedSprite& item : items_) visit(item);
            return;
        }
        for (uint32_t k : everywhere_) visit(items_[k]);
        const int64_t c0 = column(x), c1 = column(x + (width > 0 ? width : 1) - 1);
        const int64_t r0 = row(y), r1 = row(y + (height > 0 ? height : 1) - 1);
        for (int64_t r = r0; r <= r1; ++r) {
            const uint32_t* starts = cellStart_.data() + r * columns_;
            for (int64_t c = c0; c <= c1; ++c)
                for (uint32_t e = starts[c]; e < starts[c + 1]; ++e) visit(items_[entries_[e]]);
        }
    }

private:
    // Chooses the cell size and the grid's extent for the items.
    void layOutGrid(int64_t viewX, int64_t viewY, int64_t viewWidth, int64_t viewHeight) noexcept;
    // Puts each item in the cells it covers, or in the everywhere list.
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
    std::vector<uint32_t> everywhere_;  // items every query visits
    std::vector<uint32_t> gridded_;     // the others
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

// The library's scratch storage for the scene walks: the index, the erase
// pass's bits and the frame's damage.
struct SceneScratch {
    SceneIndex index;
    std::vector<uint64_t> coverage;  // all zero between uses
    std::vector<DamageRect> damage;  // the composition's erased and wholly drawn rectangles

    // At least n words of zeros in `coverage`; false when they cannot be had.
    bool reserveCoverage(size_t n) noexcept;
    // Room for n rectangles in `damage`, emptied; false when it cannot be had.
    bool reserveDamage(size_t n) noexcept;
    // Gives all the storage back.
    void release() noexcept;
};
SceneScratch& sceneScratch();
