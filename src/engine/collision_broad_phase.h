// CollisionBroadPhase: during one collision check, yields for each turn the
// earlier entries whose boxes overlap the turn's, highest index first: exactly the
// entries whose box test would pass if every earlier entry were tested, even while
// handlers move, re-image or close sprites. It also remembers the pixel tests of
// listed pairs.
//
// Terms. An entry is a place in the check's snapshot of the member list. The
// check's nested loops take each entry i in turn, from the last down, as the
// outer sprite A; the turn of A tests the entries below i, the inner sprites B. A
// box is a sprite's rectangle in surface coordinates. The lists hold, for each
// entry, the lower entries whose boxes overlapped its own when they were made. An
// entry is changed when its box differs from the one the lists were made from.
//
// Between checks. Every box is read once at the start of a check into a kept
// copy. The entries stay sorted by their left (or, when that sorts poorly, top)
// edge from check to check: an insertion sort brings positions that changed a
// little back in order, and a sweep of the sorted boxes lists every overlapping
// pair under its higher entry. While the snapshot is the previous check's and few
// boxes changed, the lists are kept and the changed entries marked; past that
// they are made again.
//
// During a check. Nothing tells the check that a handler wrote a sprite's X or Y,
// so after a handler call every box is read again before it is next used, as the
// check reaches it: each entry at most once between two calls. Only the position
// is read while no image has changed hands since the check began (the picture
// cache counts hand-overs); after one has, the image's size and serial too. A
// changed entry is tested by its box beside the lists (its listed pairs are
// ignored) until enough have changed for a new sweep to pay.
//
// Remembered tests. Each listed pair keeps the result of its last pixel test
// with the tick it was made at; a tick is counted at every change of an entry's
// position, image or image size, so a result stands while neither entry has
// changed since. Images are told apart by their serial, so that one made at a
// freed one's address is not taken for it. The results take as much room as the
// lists, which a budget bounds. The storage is kept between checks, so that a
// steady state allocates nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sprite/sprite_data.h"

// Entry k of a snapshot of sprites.
inline SpriteData* snapshotSprite(void* const* entries, uint32_t k) {
    return static_cast<SpriteData*>(entries[k]);
}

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
    // The next entry below the turn's whose box overlaps A's, highest first, but for
    // those remembered not to collide with A; false when the turn has no more.
    bool next(uint32_t* j) noexcept;
    // True when A and the entry next gave last are remembered to collide: a pixel
    // test of the two made since either changed found so. Otherwise it must be made.
    bool knownToCollide() const noexcept { return turn_.knownToCollide; }
    // Keeps the result of the pixel test just made of A and that entry.
    void remember(bool collide) noexcept;
    // A handler ran for the entry that next gave last: any box may have changed.
    void handlerCalled() noexcept;

private:
    // The kept copy, by entry: what each box was made from, and the box.
    struct KeptBoxes {
        std::vector<uint64_t> position;  // X and Y
        std::vector<uint64_t> size;      // width and height of the image, 0 without one
        std::vector<uint64_t> serial;    // the image's serial, 0 without one
        std::vector<CollisionBox> box;
        std::vector<int64_t> sortKey;       // the box's edge on the sweep axis
        std::vector<uint8_t> changed;       // 1: the box differs from the one the lists were made from
        std::vector<uint32_t> changedList;  // the changed entries, each once
        std::vector<uint32_t> changedAt;    // the tick of the entry's last change
    };

    // The sweep: the entries in the order of their boxes' edges on one axis, kept
    // between checks, and the boxes of one sweep in that order.
    struct Sweep {
        int axis = 0;                   // 0: by left edge, 1: by top edge
        double axisCost[2] = {0, 0};    // sweep tests per listed pair or entry, 0 untried
        double hitRate = 0;             // the share of the last sweep's tests that listed a pair
        std::vector<uint32_t> order;    // the entries by sortKey
        std::vector<void*> previous;    // the previous check's snapshot, which order refers to
        std::vector<uint32_t> remap;    // scratch of remapOrder: previous entry to new entry
        std::vector<int64_t> low;       // by sorted position: the box's edges on the sweep axis
        std::vector<int64_t> high;      //
        std::vector<int64_t> crossLow;  // and across it
        std::vector<int64_t> crossHigh;
        std::vector<uint32_t> entry;  // by sorted position: the entry; also scratch of remapOrder
    };

    // A listed pair: the lower entry, and 0 or the tick of the pair's last pixel
    // test times 2, plus 1 if it found a collision.
    struct ListedPair {
        uint32_t lower;
        uint32_t result;
    };

    // The pairs: swept as (higher, lower), then listed as the lower entries of each
    // higher one, descending, each with its remembered test. The buffers only grow;
    // count of them are in use.
    struct PairLists {
        std::vector<uint32_t> high;
        std::vector<uint32_t> low;
        std::vector<uint32_t> sortedHigh;  // scratch of listPairs
        std::vector<uint32_t> sortedLow;
        size_t count = 0;
        std::vector<uint32_t> start;  // by entry, n + 1 offsets into listed
        std::vector<ListedPair> listed;
        // The lists before the last rebuild, whose results it carries over.
        std::vector<uint32_t> oldStart;
        std::vector<ListedPair> oldListed;
        bool valid = false;          // the lists may be used
        bool complete = false;       // they cover every entry of the snapshot
        bool rebuildFailed = false;  // a rebuild during this check found no storage
    };

    // The entries read since the last handler call (or the start of the check):
    // [low, high). The others must be read before they are used.
    struct ReadStretch {
        uint32_t low = 0;
        uint32_t high = 0;
    };

    // The turn of A.
    struct Turn {
        uint32_t entry = 0;     // A's entry
        CollisionBox box{};     // A's box
        uint64_t position = 0;  // what box was made from
        uint64_t size = 0;
        bool boxTest = false;                // A has no usable list: test every lower box
        const ListedPair* cursor = nullptr;  // the next of A's listed pairs
        const ListedPair* end = nullptr;
        std::vector<uint32_t> extra;  // changed entries whose kept boxes overlap A's, descending
        size_t extraAt = 0;
        uint32_t below = 0;  // every entry from below up has been dealt with in this turn
        uint32_t last = 0;   // the entry next gave last
        uint32_t slot = 0;   // its place in A's list, or kNoSlot
        bool knownToCollide = false;
    };
    static constexpr uint32_t kNoSlot = UINT32_MAX;

    // Sizes the kept copy for a snapshot other than the previous check's and brings
    // the sorted order over; false when the storage cannot be had.
    bool takeSnapshot(void* const* entries, uint32_t n);
    // True when complete lists kept from before may serve this check: the changed
    // entries are few, and every one changed again since tick readFrom.
    bool listsStand(uint32_t readFrom) const;
    // Reads every entry's box and image serial into the kept copy; entries that
    // differ from it are noted changed when `mark`.
    void readBoxes(bool mark);
    // Reads entry k afresh; when its box differs from the copy, updates the copy
    // and marks the entry changed.
    void refresh(uint32_t k);
    // The highest entry at or above lo, below hi, whose position (or, once images
    // changed hands, whose box) reads otherwise than its copy, plus one; lo when none.
    uint32_t skipUnchanged(uint32_t lo, uint32_t hi) const;
    // The same once images changed hands: position and size compared.
    uint32_t skipUnchangedBoxes(uint32_t lo, uint32_t hi) const;
    // The slow part of refresh: entry k reads otherwise; the copy takes what it
    // reads, the entry is marked changed and a tick counted.
    void noteChange(uint32_t k, uint64_t position, uint64_t size);
    // True when entry k's image is the one its copy was read from; when not (an
    // image made at a freed one's address), the entry is noted changed.
    bool sameImage(uint32_t k);
    // True when a listed pair's result, of A and entry k, still stands.
    bool resultStands(uint32_t result, uint32_t k);
    // Records that the turn read every entry from below to the top of the stretch.
    void noteRead(bool upper);

    // The four ways next finds the turn's next candidate below turn_.below: in a
    // stretch not read since the last handler call (the one above the read entries
    // when upper) or among the read entries, by box or through the lists. Each
    // gives the candidate in k, or false when the stretch has none.
    bool nextUnreadByBox(bool upper, uint32_t& k);
    bool nextUnreadListed(bool upper, uint32_t& k);
    bool nextReadByBox(uint32_t& k);
    bool nextReadListed(uint32_t& k);

    // Brings every box of entries [0, upTo] back to the order of their edges and
    // lists their overlapping pairs, carrying the remembered tests over; false when
    // the lists cannot be had.
    bool build(uint32_t upTo);
    // Sorts the order by sortKey, from the order it has.
    void sortOrder();
    // Reorders the order for a snapshot other than the previous check's.
    void remapOrder(void* const* entries, uint32_t n);
    // Sweeps the sorted boxes of entries [0, upTo]; false when the pairs exceed the budget.
    bool sweep(uint32_t upTo);
    // Lays the boxes of entries [0, upTo] out in sorted order; returns how many have a box.
    size_t gatherSorted(uint32_t upTo);
    // Makes room for at least `needed` pairs, at least doubling; false past the budget.
    bool growPairs(size_t needed, size_t budget);
    // The two sweeps of m sorted boxes, adding the sweep tests made to `tests`:
    // one that writes every pair it meets and keeps those that overlap (for dense
    // scenes, whose overlap test cannot be predicted), one that branches.
    bool sweepWritingEvery(size_t m, size_t budget, uint64_t& tests);
    bool sweepBranching(size_t m, size_t budget, uint64_t& tests);
    // Lists the swept pairs under their higher entry, lower entries descending.
    void listPairs(uint32_t upTo);
    // Gives each listed pair the result its old list held for it, if any.
    void carryResults(uint32_t upTo);
    // Forgets every remembered test and starts the ticks again.
    void forgetResults();

    void* const* entries_ = nullptr;  // SpriteData*
    uint32_t count_ = 0;
    uint32_t tick_ = 1;               // counts the entries' changes
    uint32_t changesSinceBuild_ = 0;  // changes noted since the lists were made
    bool carry_ = false;              // the old lists' entries are the new ones'
    uint64_t handOvers_ = 0;          // the images handed over when the boxes were read
    bool imagesMoved_ = false;        // more have been since: images and sizes are read too
    KeptBoxes kept_;
    Sweep sweep_;
    PairLists pairs_;
    ReadStretch read_;
    Turn turn_;
};
