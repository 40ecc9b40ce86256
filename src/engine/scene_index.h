// SceneIndex: a uniform grid of buckets over a surface's sprites at the
// rectangles where they were drawn, kept between compositions, so that the walks
// of a composition (uncovering, the spreading of DrawPending) look only at
// sprites near a rectangle instead of the whole list.
//
// Item k is the sprite at list position k, with its drawn rectangle and its
// Priority; only live items are visited. A query (forEachNear) visits every live
// item whose rectangle overlaps the query's under the strict rules of
// spansOverlap, and possibly some more, each once: callers test the overlap and
// make their result independent of the order of visits. An item in several of
// the cells a query covers is visited from the first of them only.
//
// The grid is laid out at the build over the live items' bounding box within a
// margin of the view; items and queries beyond it are clamped into its border
// cells, which keeps every overlap (clamping is monotone). Items with an empty
// or negative side and items covering many cells sit in the "everywhere" list
// that every query visits. An item that changes moves between cells.
//
// Each live item may also know its neighbours: the other live items whose
// rectangles overlap its own, up to kNeighbours of them. A list is made at its
// first use and kept while the item stands still; a change of another item
// takes it out of the lists of the neighbours it leaves and into those of the
// neighbours it joins.
//
// The storage grows to the largest scene seen and is kept between builds, so a
// steady state allocates nothing.
#pragma once

#include <algorithm>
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
        items_.push_back({x, y, width, height, sprite->Priority, order, sprite});
        places_.push_back({live, Place::kNowhere, kUnknown});
        live_ += live;
    }
    // Lays out the grid over the live items and puts them in it; the view
    // (surface coordinates) bounds the grid. False when storage ran out: the
    // index must not be used then.
    bool finish(int64_t viewX, int64_t viewY, int64_t viewWidth, int64_t viewHeight) noexcept;

    uint32_t size() const { return static_cast<uint32_t>(items_.size()); }
    const IndexedSprite& item(uint32_t order) const { return items_[order]; }
    bool live(uint32_t order) const { return places_[order].live; }
    // True when more than twice as many items are live as the grid was laid out
    // for (a grid has kMinCells cells at least, room for half as many items).
    bool outgrown() const { return live_ > 2 * std::max<uint32_t>(laidOutFor_, kMinCells / 2); }

    // Brings item `order` to the sprite's drawn rectangle, Priority and
    // liveness. False when storage ran out: the index must not be used then.
    bool update(uint32_t order, const SpriteData* sprite, bool live) noexcept {
        IndexedSprite& item = items_[order];
        if (item.x == sprite->DrawnX && item.y == sprite->DrawnY && item.width == sprite->DrawnWidth &&
            item.height == sprite->DrawnHeight && places_[order].live == live) {
            if (item.priority != sprite->Priority) item.priority = sprite->Priority;
            return true;
        }
        item.priority = sprite->Priority;
        return change(order, sprite, live);
    }

    // Calls visit(const IndexedSprite&) for every live item that may overlap the
    // rectangle (at least every one that does), each once.
    template <class Visit>
    void forEachNear(int64_t x, int64_t y, int64_t width, int64_t height, Visit&& visit) const {
        if (width < 0 || height < 0) {
            for (uint32_t k = 0; k < items_.size(); ++k)
                if (places_[k].live) visit(items_[k]);
            return;
        }
        for (uint32_t k : everywhere_) visit(items_[k]);
        const int64_t c0 = column(x), c1 = column(x + (width > 0 ? width : 1) - 1);
        const int64_t r0 = row(y), r1 = row(y + (height > 0 ? height : 1) - 1);
        for (int64_t r = r0; r <= r1; ++r) {
            for (int64_t c = c0; c <= c1; ++c) {
                for (uint32_t k : cells_[static_cast<size_t>(r * columns_ + c)]) {
                    const IndexedSprite& item = items_[k];
                    // Visited from the first cell it shares with the query.
                    if ((c != c0 && column(item.x) < c) || (r != r0 && row(item.y) < r)) continue;
                    visit(item);
                }
            }
        }
    }

    // Calls visit(const IndexedSprite&) for every other live item whose
    // rectangle overlaps the live item's, each once, through its neighbours
    // when it can know them.
    template <class Visit>
    void forEachNeighbour(uint32_t order, Visit&& visit) noexcept {
        if (places_[order].neighbours == kUnknown) learnNeighbours(order, false);
        const uint8_t count = places_[order].neighbours;
        if (count != kTooMany) {
            const uint32_t* list = neighbours_.data() + size_t{order} * kNeighbours;
            for (uint8_t n = 0; n < count; ++n) visit(items_[list[n]]);
            return;
        }
        const IndexedSprite& item = items_[order];
        forEachNear(item.x, item.y, item.width, item.height, [&](const IndexedSprite& other) {
            if (other.order != order && overlap(item, other)) visit(other);
        });
    }

private:
    // The most neighbours an item knows (bench rows "composeFrame 1000_10_moving /
    // SDL2 full redraw" and "composeFrame 1000_10_moving_distinct / SDL2 full redraw").
    static constexpr uint8_t kNeighbours = 24;
    static constexpr uint8_t kUnknown = 255;   // neighbours not yet listed
    static constexpr uint8_t kTooMany = 254;   // more than kNeighbours: found by query
    static constexpr uint32_t kMinCells = 64;  // the fewest cells a grid is laid out with

    // Where an item is found: in the cells its rectangle covers, in the
    // everywhere list, or nowhere (not live).
    struct Place {
        enum : uint8_t { kNowhere, kCells, kEverywhere };
        bool live;
        uint8_t where;
        uint8_t neighbours;  // how many it knows, kUnknown or kTooMany
    };

    static bool overlap(const IndexedSprite& a, const IndexedSprite& b);
    // The slow part of update.
    bool change(uint32_t order, const SpriteData* sprite, bool live) noexcept;
    // Lists the item's neighbours, or marks it kTooMany; when `join`, also adds
    // it to every known list of those neighbours.
    void learnNeighbours(uint32_t order, bool join) noexcept;
    // Puts the item in its cells or the everywhere list, and takes it out.
    bool place(uint32_t order) noexcept;
    void unplace(uint32_t order) noexcept;
    // Takes the item from every known list of its neighbours.
    void leaveNeighbours(uint32_t order) noexcept;
    // Chooses the cell size and the grid's extent for the items.
    void layOutGrid(int64_t viewX, int64_t viewY, int64_t viewWidth, int64_t viewHeight) noexcept;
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
    std::vector<Place> places_;                 // by item
    std::vector<uint32_t> neighbours_;          // kNeighbours slots by item
    std::vector<uint32_t> everywhere_;          // live items every query visits
    std::vector<std::vector<uint32_t>> cells_;  // row-major; the live items each cell holds
    int64_t originX_ = 0;
    int64_t originY_ = 0;
    int shift_ = 0;  // cells are 2^shift_ pixels square
    int64_t columns_ = 1;
    int64_t rows_ = 1;
    uint32_t live_ = 0;        // live items
    uint32_t laidOutFor_ = 0;  // live items with area when the grid was laid out
};

// A screen rectangle [left, right) x [top, bottom), never empty.
struct DamageRect {
    int32_t left, top, right, bottom;
};

// The library's scratch storage for the scene walks: the sprites a composition
// works on, the erase pass's bits and the frame's damage.
struct SceneScratch {
    std::vector<uint32_t> touched;    // list positions, each once
    std::vector<uint64_t> isTouched;  // a bit by list position: set when in touched
    size_t touchedWords = 0;          // the words of isTouched in use
    std::vector<uint64_t> coverage;   // all zero between uses
    std::vector<DamageRect> damage;   // the composition's erased and wholly drawn rectangles

    // At least n words of zeros in `coverage`; false when they cannot be had.
    bool reserveCoverage(size_t n) noexcept;
    // Room for n rectangles in `damage`, emptied; false when it cannot be had.
    bool reserveDamage(size_t n) noexcept;
    // Forgets the touched positions; room for n of them; false when it cannot be had.
    bool reserveTouched(size_t n) noexcept;
    // Adds list position k to the touched ones, once.
    void touch(uint32_t k) noexcept {
        uint64_t& word = isTouched[k >> 6];
        const uint64_t bit = uint64_t{1} << (k & 63);
        if ((word & bit) != 0) return;
        word |= bit;
        touched.push_back(k);  // room for every position was reserved
    }
    bool wasTouched(uint32_t k) const noexcept { return ((isTouched[k >> 6] >> (k & 63)) & 1) != 0; }
    // Puts the touched positions in list order.
    void sortTouched() noexcept;
    // Gives all the storage back.
    void release() noexcept;
};
SceneScratch& sceneScratch();
