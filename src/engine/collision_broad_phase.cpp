// CollisionBroadPhase: the sweep of the snapshot's boxes, the pair lists, and the
// re-reading of boxes after handler calls.
#include "engine/collision_broad_phase.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <functional>
#include <limits>

#include "raster/offscreen_image.h"

namespace {

// The box of an entry without one: every overlap test with it fails.
constexpr CollisionBox kNoBox{std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::max(),
                              std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::min()};

// A sweep that tests more than this many boxes per entry or listed pair makes the
// next check try the other axis.
constexpr double kPoorAxis = 16.0;  // "checkCollisions column_moving/1000 / plain loops": 0.21 with, 0.44 without

// Boxes that share at least one pixel.
inline bool overlap(const CollisionBox& a, const CollisionBox& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

static_assert(offsetof(SpriteData, Y) == offsetof(SpriteData, X) + 4);

// X and Y of a sprite as one value, read at once.
inline uint64_t positionOf(const SpriteData* sprite) {
    uint64_t position;
    std::memcpy(&position, &sprite->X, sizeof position);
    return position;
}

// Width and height of an image as one value; 0 without an image.
inline uint64_t sizeOf(const OffscreenImage* image) {
    if (image == nullptr) return 0;
    return uint64_t{static_cast<uint32_t>(image->width)} | uint64_t{static_cast<uint32_t>(image->height)} << 32;
}

// The box made from a position and a size, at full width.
inline CollisionBox boxOf(uint64_t position, uint64_t size) {
    const int32_t width = static_cast<int32_t>(static_cast<uint32_t>(size));
    const int32_t height = static_cast<int32_t>(static_cast<uint32_t>(size >> 32));
    if (width <= 0 || height <= 0) return kNoBox;
    int32_t xy[2];
    std::memcpy(xy, &position, sizeof xy);
    const int64_t x = xy[0], y = xy[1];
    return {x, y, x + width, y + height};
}

}  // namespace

bool CollisionBroadPhase::begin(void* const* entries, uint32_t n) noexcept {
    // The lists of the previous check still stand when they covered every entry,
    // no box had changed from them by its end, and the same sprites read the same.
    bool same = listsComplete_ && changedList_.empty() && previous_.size() == n &&
                std::equal(previous_.begin(), previous_.end(), entries);
    entries_ = entries;
    count_ = n;
    turn_ = n;
    below_ = 0;
    low_ = 0;
    high_ = n;
    listsValid_ = false;
    listsComplete_ = false;
    rebuildFailed_ = false;
    if (axisCost_[axis_] > kPoorAxis) {
        const int other = 1 - axis_;
        if (axisCost_[other] == 0 || 2 * axisCost_[other] < axisCost_[axis_]) {
            axis_ = other;
            same = false;
        }
    }
    try {
        position_.resize(n);
        size_.resize(n);
        boxes_.resize(n);
        sortKey_.resize(n);
        changed_.assign(n, 0);
        changedList_.clear();
        changedList_.reserve(n);
        extra_.reserve(n);
        pairStart_.resize(size_t{n} + 1);
        remapOrder(entries, n);
        previous_.assign(entries, entries + n);
    } catch (...) {
        previous_.clear();  // the kept order no longer matches any snapshot
        order_.clear();
        return false;
    }
    for (uint32_t k = 0; k < n; ++k) {
        const auto* sprite = static_cast<const SpriteData*>(entries[k]);
        const uint64_t position = positionOf(sprite), size = sizeOf(sprite->CachedImage);
        if (position != position_[k] || size != size_[k]) same = false;
        position_[k] = position;
        size_[k] = size;
        boxes_[k] = boxOf(position, size);
        sortKey_[k] = axis_ == 0 ? boxes_[k].left : boxes_[k].top;
    }
    if (n == 0) return true;
    listsValid_ = same || build(n - 1);
    listsComplete_ = listsValid_;
    return true;
}

void CollisionBroadPhase::remapOrder(void* const* entries, uint32_t n) {
    const size_t old = previous_.size();
    if (old == n && order_.size() == n && std::equal(previous_.begin(), previous_.end(), entries)) return;
    // Members keep their order and new ones come last, so the entries of the old
    // snapshot that are still there are matched in one pass; [matched, n) are new.
    remap_.assign(old, UINT32_MAX);
    uint32_t matched = 0;
    for (size_t k = 0; k < old && matched < n; ++k)
        if (previous_[k] == entries[matched]) remap_[k] = matched++;
    sweepEntry_.clear();
    sweepEntry_.reserve(n);
    if (order_.size() == old)
        for (uint32_t k : order_)
            if (remap_[k] != UINT32_MAX) sweepEntry_.push_back(remap_[k]);
    if (sweepEntry_.size() != matched) {  // no usable order: start from the snapshot's
        sweepEntry_.clear();
        matched = 0;
    }
    for (uint32_t k = matched; k < n; ++k) sweepEntry_.push_back(k);
    order_.swap(sweepEntry_);
}

void CollisionBroadPhase::sortOrder() {
    uint32_t* order = order_.data();
    const int64_t* key = sortKey_.data();
    const size_t n = order_.size();
    // Insertion sort while the order is nearly right; a full sort past the budget.
    uint64_t budget = 4 * uint64_t{n} + 64;
    for (size_t p = 1; p < n; ++p) {
        const uint32_t entry = order[p];
        const int64_t value = key[entry];
        size_t q = p;
        for (; q > 0 && key[order[q - 1]] > value; --q) {
            order[q] = order[q - 1];
            if (--budget == 0) {
                order[q - 1] = entry;
                std::sort(order, order + n, [key](uint32_t a, uint32_t b) { return key[a] < key[b]; });
                return;
            }
        }
        order[q] = entry;
    }
}

bool CollisionBroadPhase::build(uint32_t upTo) {
    sortOrder();
    for (uint32_t k : changedList_) changed_[k] = 0;
    changedList_.clear();
    try {
        if (!sweep(upTo)) return false;
        listPairs(upTo);
    } catch (...) {
        return false;
    }
    return true;
}

bool CollisionBroadPhase::sweep(uint32_t upTo) {
    sweepLow_.resize(count_);
    sweepHigh_.resize(count_);
    crossLow_.resize(count_);
    crossHigh_.resize(count_);
    sweepEntry_.resize(count_);
    size_t m = 0;
    for (uint32_t k : order_) {
        if (sortKey_[k] == kNoBox.left) break;  // the entries without a box come last
        if (k > upTo) continue;
        const CollisionBox& b = boxes_[k];
        sweepLow_[m] = axis_ == 0 ? b.left : b.top;
        sweepHigh_[m] = axis_ == 0 ? b.right : b.bottom;
        crossLow_[m] = axis_ == 0 ? b.top : b.left;
        crossHigh_[m] = axis_ == 0 ? b.bottom : b.right;
        sweepEntry_[m] = k;
        ++m;
    }
    // Room for several pairs per entry and for twice the pairs of the last sweep,
    // which a scene in motion rarely passes. The buffers only grow.
    const size_t room = std::max(2 * pairCount_ + 64, 8 * size_t{count_});
    if (pairHigh_.size() < room || pairLow_.size() < room) {
        pairHigh_.resize(2 * room);
        pairLow_.resize(2 * room);
    }
    const size_t budget = std::max(64 * size_t{count_} + 65536, room);
    uint64_t tests = 0;
    const int64_t* low = sweepLow_.data();
    const int64_t* crossLow = crossLow_.data();
    const int64_t* crossHigh = crossHigh_.data();
    size_t pairs = 0;
    pairCount_ = 0;
    uint32_t* highs = pairHigh_.data();
    uint32_t* lows = pairLow_.data();
    size_t capacity = std::min(pairHigh_.size(), pairLow_.size());  // one may have failed to grow
    const uint32_t* entries = sweepEntry_.data();
    const int64_t* highEdge = sweepHigh_.data();
    // When the last sweep kept many of the boxes it met, keeping is hard to predict
    // ("dense_moving/1000 / plain loops": 0.34 with, 0.40 never; sparse_moving 0.13, 0.14 always).
    const bool branchless = hitRate_ > 0.08;
    for (size_t p = 0; p < m; ++p) {
        const int64_t high = highEdge[p], top = crossLow[p], bottom = crossHigh[p];
        const uint32_t entry = entries[p];
        size_t q = p + 1;
        if (branchless) {
            // Room for every box this entry can meet, so that each pair is written
            // unconditionally and kept when the boxes overlap: a dense scene cannot
            // predict that branch.
            size_t reach = q;
            while (reach < m && low[reach] < high) ++reach;
            if (capacity - pairs < reach - p) {
                if (pairs + (reach - p) > budget) return false;
                const size_t grown = std::max(2 * capacity, pairs + (reach - p));
                pairHigh_.resize(grown);
                pairLow_.resize(grown);
                highs = pairHigh_.data();
                lows = pairLow_.data();
                capacity = grown;
            }
            for (; q < reach; ++q) {
                const uint32_t other = entries[q];
                highs[pairs] = std::max(entry, other);
                lows[pairs] = std::min(entry, other);
                pairs += static_cast<size_t>(crossLow[q] < bottom) & static_cast<size_t>(top < crossHigh[q]);
            }
        } else {
            for (; q < m && low[q] < high; ++q) {
                if (!(crossLow[q] < bottom && top < crossHigh[q])) continue;
                if (pairs == capacity) {
                    if (pairs >= budget) return false;
                    pairHigh_.resize(2 * pairs);
                    pairLow_.resize(2 * pairs);
                    highs = pairHigh_.data();
                    lows = pairLow_.data();
                    capacity = pairs * 2;
                }
                const uint32_t other = entries[q];
                highs[pairs] = std::max(entry, other);
                lows[pairs] = std::min(entry, other);
                ++pairs;
            }
        }
        tests += q - p - 1;
    }
    pairCount_ = pairs;
    hitRate_ = static_cast<double>(pairs) / static_cast<double>(tests + 1);
    axisCost_[axis_] = 1e-9 + static_cast<double>(tests) / static_cast<double>(m + pairs + 1);
    return true;
}

void CollisionBroadPhase::listPairs(uint32_t upTo) {
    const size_t pairs = pairCount_;
    // Room as the swept pairs have it: pairs that vary a little allocate nothing.
    for (std::vector<uint32_t>* v : {&sortedHigh_, &sortedLow_, &listed_}) {
        if (v->size() < pairHigh_.size()) v->resize(pairHigh_.size());
    }
    uint32_t* count = pairStart_.data();  // count_ + 1 entries
    const uint32_t n = std::min(count_, upTo + 1);
    // A counting sort by lower entry, highest first, then a stable one by higher entry.
    std::fill(count, count + count_ + 1, 0);
    for (size_t p = 0; p < pairs; ++p) ++count[pairLow_[p]];
    uint32_t offset = 0;
    for (uint32_t k = n; k-- > 0;) {
        const uint32_t c = count[k];
        count[k] = offset;
        offset += c;
    }
    for (size_t p = 0; p < pairs; ++p) {
        const uint32_t slot = count[pairLow_[p]]++;
        sortedHigh_[slot] = pairHigh_[p];
        sortedLow_[slot] = pairLow_[p];
    }
    std::fill(count, count + count_ + 1, 0);
    for (size_t p = 0; p < pairs; ++p) ++count[sortedHigh_[p]];
    offset = 0;
    for (uint32_t k = 0; k <= count_; ++k) {
        const uint32_t c = count[k];
        count[k] = offset;
        offset += c;
    }
    for (size_t p = 0; p < pairs; ++p) listed_[count[sortedHigh_[p]]++] = sortedLow_[p];
    // Each count now stands at the end of its entry's list, which is where the next begins.
    for (uint32_t k = count_; k > 0; --k) count[k] = count[k - 1];
    count[0] = 0;
}

inline void CollisionBroadPhase::refresh(uint32_t k) {
    const auto* sprite = static_cast<const SpriteData*>(entries_[k]);
    const uint64_t position = positionOf(sprite);
    const uint64_t size = sizeOf(sprite->CachedImage);
    if (position != position_[k] || size != size_[k]) noteChange(k, position, size);
}

uint32_t CollisionBroadPhase::skipUnchanged(uint32_t lo, uint32_t hi) const {
    void* const* entries = entries_;
    const uint64_t* position = position_.data();
    const uint64_t* size = size_.data();
    while (hi > lo) {
        const uint32_t k = hi - 1;
        const auto* sprite = static_cast<const SpriteData*>(entries[k]);
        // Both words compared without a branch between them.
        if (((positionOf(sprite) ^ position[k]) | (sizeOf(sprite->CachedImage) ^ size[k])) != 0) break;
        hi = k;
    }
    return hi;
}

void CollisionBroadPhase::noteChange(uint32_t k, uint64_t position, uint64_t size) {
    position_[k] = position;
    size_[k] = size;
    boxes_[k] = boxOf(position, size);
    sortKey_[k] = axis_ == 0 ? boxes_[k].left : boxes_[k].top;
    if (changed_[k]) return;
    changed_[k] = 1;
    changedList_.push_back(k);  // each entry once: room for all was reserved
}

void CollisionBroadPhase::startTurn(uint32_t i) noexcept {
    turn_ = i;
    if (i < low_ || i >= high_) refresh(i);
    // Every turn tests each changed entry by itself: past a share of the entries
    // left, sorting and sweeping them again costs less.
    if (listsValid_ && !rebuildFailed_ && changedList_.size() > 16 + i / 8) {
        listsValid_ = build(i);
        listsComplete_ = false;  // the lists end at i
        rebuildFailed_ = !listsValid_;
    }
    turnBox_ = boxes_[i];
    turnPosition_ = position_[i];
    turnSize_ = size_[i];
    boxTest_ = !listsValid_ || changed_[i];
    below_ = i;
    extra_.clear();
    extraAt_ = 0;
    if (boxTest_) return;
    cursor_ = listed_.data() + pairStart_[i];
    end_ = listed_.data() + pairStart_[i + 1];
    // The changed entries whose kept boxes overlap: candidates wherever their boxes
    // still read as kept (room for every entry was reserved).
    for (uint32_t k : changedList_)
        if (k < i && overlap(boxes_[k], turnBox_)) extra_.push_back(k);
    std::sort(extra_.begin(), extra_.end(), std::greater<>());
}

bool CollisionBroadPhase::next(uint32_t* j) noexcept {
    for (;;) {
        if (below_ == 0) return false;
        const uint32_t top = below_ - 1;
        while (cursor_ != end_ && *cursor_ > top) ++cursor_;
        while (extraAt_ < extra_.size() && extra_[extraAt_] > top) ++extraAt_;
        uint32_t k;
        if (top < low_ || top >= high_) {
            // A stretch not read since the last handler call: every entry is read as
            // it is passed. One that reads as its copy is a candidate when listed and
            // unchanged since the lists, or changed before and overlapping; one that
            // reads otherwise when its new box overlaps.
            const bool upper = top >= high_;
            const uint32_t floor = upper ? high_ : 0;
            if (boxTest_) {
                bool found = false;
                while (below_ > floor && !found) {
                    k = --below_;
                    refresh(k);
                    found = overlap(boxes_[k], turnBox_);
                }
                noteRead(upper);
                if (!found) continue;
                last_ = *j = k;
                return true;
            } else {  // the lists also here: "dense/1000 / plain loops" 0.26, 0.60 box-testing instead
                const uint32_t listed = cursor_ != end_ && *cursor_ >= floor ? *cursor_ + 1 : 0;
                const uint32_t extra = extraAt_ < extra_.size() && extra_[extraAt_] >= floor ? extra_[extraAt_] + 1 : 0;
                const uint32_t stop = std::max(listed, extra);  // the next of them, plus one; 0: none
                const uint32_t stretch = std::max(stop, floor);
                below_ = skipUnchanged(stretch, below_);
                if (below_ > stretch) {
                    k = --below_;  // reads otherwise
                } else if (stop != 0) {
                    k = stop - 1;
                    below_ = k;
                } else {
                    noteRead(upper);
                    continue;
                }
            }
            refresh(k);
            noteRead(upper);
            if (changed_[k] && !overlap(boxes_[k], turnBox_)) continue;
        } else if (boxTest_) {
            // Boxes read since the last call: test each kept box.
            bool found = false;
            while (below_ > low_ && !found) {
                k = --below_;
                found = overlap(boxes_[k], turnBox_);
            }
            if (!found) continue;
        } else {
            // Boxes read since the last call: the listed entries that did not change,
            // and the changed ones that overlap.
            while (cursor_ != end_ && *cursor_ >= low_ && changed_[*cursor_]) ++cursor_;
            const bool listed = cursor_ != end_ && *cursor_ >= low_;
            const bool extra = extraAt_ < extra_.size() && extra_[extraAt_] >= low_;
            if (!listed && !extra) {
                below_ = low_;
                continue;
            }
            k = listed && (!extra || *cursor_ > extra_[extraAt_]) ? *cursor_ : extra_[extraAt_];
            below_ = k;
        }
        last_ = *j = k;
        return true;
    }
}

void CollisionBroadPhase::noteRead(bool upper) {
    if (!upper)
        low_ = below_;
    else if (below_ == high_)
        high_ = turn_;  // the stretch up to the turn's entry is read
}

void CollisionBroadPhase::handlerCalled() noexcept {
    // Any box may have changed: none counts as read any more, A's own is read now.
    low_ = high_ = below_ = last_;
    const auto* a = static_cast<const SpriteData*>(entries_[turn_]);
    const uint64_t position = positionOf(a), size = sizeOf(a->CachedImage);
    if (position == turnPosition_ && size == turnSize_) return;
    turnPosition_ = position;
    turnSize_ = size;
    turnBox_ = boxOf(position, size);
    boxTest_ = true;  // A moved: its listed pairs no longer tell
}
