// CollisionBroadPhase: the grid of snapshot boxes and its queries.
#include "engine/collision_broad_phase.h"

#include <algorithm>
#include <functional>

#include "raster/offscreen_image.h"

namespace {

// An entry covering more cells than this is kept in the loose list instead.
constexpr int64_t kMaxCellsPerEntry = 16;
// A query box covering more cells than this scans the entries instead.
constexpr int64_t kMaxCellsPerQuery = 64;
// Cells are at least 16 and at most 2^30 pixels square.
constexpr int kMinShift = 4;
constexpr int kMaxShift = 30;

// Boxes that share at least one pixel.
inline bool overlap(const CollisionBox& a, const CollisionBox& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// The key of cell (cx, cy); cell numbers of 32-bit coordinates fit in 32 bits.
inline uint64_t cellKey(int64_t cx, int64_t cy) {
    return (uint64_t{static_cast<uint32_t>(cx)} << 32) | static_cast<uint32_t>(cy);
}

// The cells a box covers, as inclusive ranges.
struct CellRange {
    int64_t x0, y0, x1, y1;
    int64_t count() const { return (x1 - x0 + 1) * (y1 - y0 + 1); }
};
inline CellRange cellsOf(const CollisionBox& box, int shift) {
    return {box.left >> shift, box.top >> shift, (box.right - 1) >> shift, (box.bottom - 1) >> shift};
}

}  // namespace

bool CollisionBroadPhase::currentBox(const SpriteData* sprite, CollisionBox* box) {
    const OffscreenImage* image = sprite->CachedImage;
    if (image == nullptr || image->width <= 0 || image->height <= 0) return false;
    *box = {sprite->X, sprite->Y, int64_t{sprite->X} + image->width, int64_t{sprite->Y} + image->height};
    return true;
}

bool CollisionBroadPhase::begin(void* const* entries, uint32_t n) noexcept {
    entries_ = entries;
    count_ = n;
    try {
        boxes_.resize(n);
        present_.assign(n, 0);
        loose_.assign(n, 0);
        stamp_.assign(n, 0);
        extents_.reserve(n);
        looseList_.reserve(n);
        found_.reserve(n);
        query_ = 0;
        for (uint32_t k = 0; k < n; ++k)
            present_[k] = currentBox(static_cast<const SpriteData*>(entries[k]), &boxes_[k]) ? 1 : 0;
        buildGrid();
    } catch (...) {
        return false;
    }
    return true;
}

void CollisionBroadPhase::buildGrid() {
    // The cell size follows the entries' median extent, so that most cover one to
    // four cells whatever a few large ones do.
    extents_.clear();
    for (uint32_t k = 0; k < count_; ++k) {
        if (!present_[k]) continue;
        const CollisionBox& b = boxes_[k];
        extents_.push_back(std::max(b.right - b.left, b.bottom - b.top));
    }
    int64_t median = 0;
    if (!extents_.empty()) {
        auto middle = extents_.begin() + static_cast<std::ptrdiff_t>(extents_.size() / 2);
        std::nth_element(extents_.begin(), middle, extents_.end());
        median = *middle;
    }
    shift_ = kMinShift;
    while (shift_ < kMaxShift && (int64_t{1} << shift_) < median) ++shift_;

    looseList_.clear();
    std::fill(loose_.begin(), loose_.end(), 0);
    movedLoose_ = 0;
    size_t memberships = 0;
    for (uint32_t k = 0; k < count_; ++k) {
        if (!present_[k]) continue;
        const int64_t cells = cellsOf(boxes_[k], shift_).count();
        if (cells > kMaxCellsPerEntry) makeLoose(k);
        else memberships += static_cast<size_t>(cells);
    }
    size_t slots = 16;
    while (slots < 2 * memberships) slots *= 2;
    cells_.assign(slots, Cell{0, 0, 0});
    cellEntries_.resize(memberships);

    // Count each cell's entries, give each cell its range, then fill the ranges
    // from their ends with ascending entries, so that each reads highest first.
    for (uint32_t k = 0; k < count_; ++k) {
        if (!present_[k] || loose_[k]) continue;
        const CellRange r = cellsOf(boxes_[k], shift_);
        for (int64_t cy = r.y0; cy <= r.y1; ++cy)
            for (int64_t cx = r.x0; cx <= r.x1; ++cx) ++findCell(cellKey(cx, cy), true)->count;
    }
    uint32_t end = 0;
    for (Cell& cell : cells_) {
        end += cell.count;
        cell.start = end;
    }
    for (uint32_t k = 0; k < count_; ++k) {
        if (!present_[k] || loose_[k]) continue;
        const CellRange r = cellsOf(boxes_[k], shift_);
        for (int64_t cy = r.y0; cy <= r.y1; ++cy)
            for (int64_t cx = r.x0; cx <= r.x1; ++cx) cellEntries_[--findCell(cellKey(cx, cy), false)->start] = k;
    }
}

CollisionBroadPhase::Cell* CollisionBroadPhase::findCell(uint64_t key, bool insert) {
    const size_t mask = cells_.size() - 1;
    size_t slot = static_cast<size_t>((key * 0x9E3779B97F4A7C15u) >> 32) & mask;
    for (;; slot = (slot + 1) & mask) {
        Cell& cell = cells_[slot];
        if (cell.count == 0) {
            if (!insert) return nullptr;
            cell.key = key;
            return &cell;
        }
        if (cell.key == key) return &cell;
    }
}

void CollisionBroadPhase::makeLoose(uint32_t k) {
    loose_[k] = 1;
    looseList_.push_back(k);  // room for every entry was reserved in begin
}

CollisionBroadPhase::Refresh CollisionBroadPhase::refresh(uint32_t upTo) noexcept {
    bool changed = false;
    for (uint32_t k = 0; k < upTo && k < count_; ++k) {
        CollisionBox box;
        if (!currentBox(static_cast<const SpriteData*>(entries_[k]), &box)) {
            present_[k] = 0;  // the check skips it from now on; no query needs redoing
            continue;
        }
        const CollisionBox& old = boxes_[k];
        if (present_[k] && old.left == box.left && old.top == box.top && old.right == box.right &&
            old.bottom == box.bottom)
            continue;
        boxes_[k] = box;
        present_[k] = 1;
        changed = true;
        if (!loose_[k]) {
            makeLoose(k);
            ++movedLoose_;
        }
    }
    // Many moved entries make every query slow: sort them into a new grid.
    if (movedLoose_ > 32 + count_ / 8) {
        try {
            buildGrid();
        } catch (...) {
            return Refresh::Failed;
        }
    }
    return changed ? Refresh::Changed : Refresh::Unchanged;
}

void CollisionBroadPhase::take(uint32_t k) {
    if (stamp_[k] == query_) return;
    stamp_[k] = query_;
    found_.push_back(k);  // each entry at most once: room for all was reserved
}

const uint32_t* CollisionBroadPhase::candidates(uint32_t i, uint32_t limit, uint32_t* count) noexcept {
    found_.clear();
    *count = 0;
    if (!present_[i]) return found_.data();
    if (++query_ == 0) {
        std::fill(stamp_.begin(), stamp_.end(), 0);
        query_ = 1;
    }
    const CollisionBox& box = boxes_[i];
    const CellRange cells = cellsOf(box, shift_);
    if (cells.count() > kMaxCellsPerQuery) {
        // A large box: every earlier entry, already in descending order.
        for (uint32_t k = limit; k-- > 0;)
            if (present_[k] && overlap(box, boxes_[k])) found_.push_back(k);
        *count = static_cast<uint32_t>(found_.size());
        return found_.data();
    }
    for (int64_t cy = cells.y0; cy <= cells.y1; ++cy) {
        for (int64_t cx = cells.x0; cx <= cells.x1; ++cx) {
            const Cell* cell = findCell(cellKey(cx, cy), false);
            if (cell == nullptr) continue;
            const uint32_t* first = cellEntries_.data() + cell->start;
            const uint32_t* last = first + cell->count;
            // Within a cell the entries descend: skip those at or above the limit.
            first = std::partition_point(first, last, [limit](uint32_t k) { return k >= limit; });
            for (; first != last; ++first) {
                const uint32_t k = *first;
                if (!loose_[k] && present_[k] && overlap(box, boxes_[k])) take(k);
            }
        }
    }
    for (uint32_t k : looseList_)
        if (k < limit && present_[k] && overlap(box, boxes_[k])) take(k);
    if (cells.count() > 1 || !looseList_.empty()) std::sort(found_.begin(), found_.end(), std::greater<>());
    *count = static_cast<uint32_t>(found_.size());
    return found_.data();
}
