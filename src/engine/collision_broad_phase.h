// CollisionBroadPhase: during one collision check, finds for a sprite of the
// snapshot the earlier entries whose boxes overlap its own, so that the check
// tests only those instead of every earlier entry.
//
// Boxes are read from the sprites at the start of the check and again after every
// handler call, so that they are always the sprites' current boxes. Entries sit in
// a uniform grid of square cells (sized by the median extent), kept in a hash
// table by cell; an entry that moved, appeared or is too large for the grid is
// kept in the loose list instead and tested against every query. The storage is
// kept between checks, so that a steady state allocates nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "sprite/sprite_data.h"

// A box in surface coordinates, right and bottom exclusive, never empty.
struct CollisionBox {
    int64_t left;
    int64_t top;
    int64_t right;
    int64_t bottom;
};

class CollisionBroadPhase {
public:
    enum class Refresh { Unchanged, Changed, Failed };

    // Reads the boxes of entries[0..n) and sorts them into the grid; false when the
    // storage cannot be had (the caller then tests every pair).
    bool begin(void* const* entries, uint32_t n) noexcept;
    // Re-reads entries [0, upTo) (the later ones are never asked for again in this
    // check): Changed when a box appeared or moved (earlier candidate lists may be
    // stale), Failed when storage ran out (stop using this check).
    Refresh refresh(uint32_t upTo) noexcept;
    // The entries below `limit` whose boxes overlap entry i's box, highest index
    // first, each once. Valid until the next call.
    const uint32_t* candidates(uint32_t i, uint32_t limit, uint32_t* count) noexcept;

private:
    // A cell of the grid in the open-addressing table: its entries are
    // cellEntries_[start, start + count), highest index first. count 0: empty slot.
    struct Cell {
        uint64_t key;
        uint32_t start;
        uint32_t count;
    };

    // The slot of a cell; with insert, an empty slot is claimed for it.
    Cell* findCell(uint64_t key, bool insert);
    // The grid from the current boxes; the loose list then holds the large entries only.
    void buildGrid();
    // The box of a sprite now; false when it has no image or an empty one.
    static bool currentBox(const SpriteData* sprite, CollisionBox* box);
    // Puts entry k in the loose list (its grid cells are ignored from then on).
    void makeLoose(uint32_t k);
    // Adds k to the candidates unless it is there already.
    void take(uint32_t k);

    void* const* entries_ = nullptr;  // SpriteData*
    uint32_t count_ = 0;
    int shift_ = 0;  // cells are 2^shift_ pixels square
    std::vector<CollisionBox> boxes_;
    std::vector<uint8_t> present_;  // 1 where the entry has a non-empty box
    std::vector<uint8_t> loose_;    // 1 where the entry is tested from the loose list
    std::vector<uint32_t> looseList_;
    uint32_t movedLoose_ = 0;  // entries made loose since the grid was built
    std::vector<Cell> cells_;           // a power of two in size, at least half empty
    std::vector<uint32_t> cellEntries_;  // every cell's entries, cell after cell
    std::vector<int64_t> extents_;   // scratch of buildGrid
    std::vector<uint32_t> stamp_;   // query number at which an entry was last taken
    uint32_t query_ = 0;
    std::vector<uint32_t> found_;
};
