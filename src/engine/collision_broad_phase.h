// CollisionBroadPhase: during one collision check, yields for each outer entry i
// of the snapshot the earlier entries whose boxes overlap its own, highest index
// first: exactly the entries whose box test would pass if every earlier entry
// were tested, even while handlers move, re-image or close sprites.
//
// At the start of a check every box is read once into a kept copy. The entries,
// sorted by their left (or, when that sorts poorly, top) edge, are swept once and
// every overlapping pair is listed under its higher entry. The order is kept from
// check to check, so that an insertion sort brings positions that changed a little
// back in order; when no box changed at all, the lists are kept as they are.
//
// Nothing tells the check that a handler wrote a sprite's X or Y, so after a
// handler call every box is read again before it is next used, as the check
// reaches it: each entry at most once between two calls. An entry found changed
// is tested by its new box beside the lists (its listed pairs are ignored) until
// enough have changed for a new sweep to pay. The storage is kept between checks,
// so that a steady state allocates nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "sprite/sprite_data.h"

// A box in surface coordinates, right and bottom exclusive. An entry without a
// box (no image, or an empty one) has the box that overlaps nothing.
struct CollisionBox {
    int64_t left;
    int64_t top;
    int64_t right;
    int64_t bottom;
};

class CollisionBroadPhase {
public:
    // Reads the boxes of entries[0..n) and lists their overlapping pairs; false
    // when the storage cannot be had (the caller then tests every pair itself).
    bool begin(void* const* entries, uint32_t n) noexcept;
    // Starts the turn of entry i, below the previous turn's entry.
    void startTurn(uint32_t i) noexcept;
    // The next entry below i whose box overlaps entry i's, highest first; false
    // when the turn has no more.
    bool next(uint32_t* j) noexcept;
    // A handler ran for the entry that next gave last: any box may have changed.
    void handlerCalled() noexcept;

private:
    // Reads entry k afresh; when its box differs from the copy, updates the copy
    // and marks the entry changed.
    void refresh(uint32_t k);
    // The highest entry at or above lo, below hi, whose box reads otherwise than its
    // copy, plus one; lo when none.
    uint32_t skipUnchanged(uint32_t lo, uint32_t hi) const;
    // The slow part of refresh: a box that changed.
    void noteChange(uint32_t k, uint64_t position, uint64_t size);
    // Records that the turn read every entry from below_ to the top of the stretch.
    void noteRead(bool upper);
    // Brings every box of entries [0, upTo] back to the order of their edges and
    // lists their overlapping pairs; false when the lists cannot be had.
    bool build(uint32_t upTo);
    // Sorts order_ by sortKey_, from the order it has.
    void sortOrder();
    // Reorders order_ for a snapshot other than the previous check's.
    void remapOrder(void* const* entries, uint32_t n);
    // Sweeps the sorted boxes of entries [0, upTo]; false when the pairs exceed the budget.
    bool sweep(uint32_t upTo);
    // Lists the swept pairs under their higher entry, lower entries descending.
    void listPairs(uint32_t upTo);

    void* const* entries_ = nullptr;  // SpriteData*
    uint32_t count_ = 0;

    // The kept copy, by entry: what the box was made from, and the box.
    std::vector<uint64_t> position_;  // X and Y
    std::vector<uint64_t> size_;      // width and height of the image, 0 without one
    std::vector<CollisionBox> boxes_;
    std::vector<int64_t> sortKey_;  // the box's edge on the sweep axis
    std::vector<uint8_t> changed_;  // 1: the box differs from the one the lists were made from
    std::vector<uint32_t> changedList_;

    // The sweep: entries by edge, kept between checks, and the sorted boxes.
    int axis_ = 0;                 // 0: by left edge, 1: by top edge
    double axisCost_[2] = {0, 0};  // sweep tests per listed pair or entry, 0 untried
    double hitRate_ = 0;           // the share of the last sweep's tests that listed a pair
    std::vector<uint32_t> order_;
    std::vector<void*> previous_;  // the previous check's snapshot
    std::vector<uint32_t> remap_;  // scratch of remapOrder
    std::vector<int64_t> sweepLow_, sweepHigh_, crossLow_, crossHigh_;
    std::vector<uint32_t> sweepEntry_;

    // The pairs: swept (higher, lower), then the lower entries of each higher one.
    // The buffers only grow; pairCount_ of them are in use.
    std::vector<uint32_t> pairHigh_, pairLow_, sortedHigh_, sortedLow_;
    size_t pairCount_ = 0;
    std::vector<uint32_t> pairStart_;  // count_ + 1 offsets into listed_
    std::vector<uint32_t> listed_;
    bool listsValid_ = false;
    bool listsComplete_ = false;  // the lists cover every entry of the snapshot
    bool rebuildFailed_ = false;

    // Entries [low_, high_) have been read since the last handler call (or the
    // start of the check); the others must be read before they are used.
    uint32_t low_ = 0;
    uint32_t high_ = 0;

    // The turn.
    uint32_t turn_ = 0;
    CollisionBox turnBox_{};
    uint64_t turnPosition_ = 0;  // what turnBox_ was made from
    uint64_t turnSize_ = 0;
    bool boxTest_ = false;              // the turn's entry has no usable list: test every box
    const uint32_t* cursor_ = nullptr;  // the next of the turn's listed lower entries
    const uint32_t* end_ = nullptr;
    std::vector<uint32_t> extra_;  // changed entries overlapping the turn's, descending
    size_t extraAt_ = 0;
    uint32_t below_ = 0;  // every entry from below_ up has been dealt with in this turn
    uint32_t last_ = 0;   // the entry next gave last
};
