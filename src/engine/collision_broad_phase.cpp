// CollisionBroadPhase: the sweep of the snapshot's boxes, the pair lists, and the
// re-reading of boxes after handler calls.
#include "engine/collision_broad_phase.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>

#include "engine/picture_cache.h"
#include "raster/offscreen_image.h"

namespace {

// The box of an entry without one: every overlap test with it fails.
constexpr CollisionBox kNoBox{std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::max(),
                              std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::min()};

// A sweep that tests more than this many boxes per entry or listed pair makes the
// next check try the other axis: boxes squeezed into a column sort poorly by
// their left edges ("checkCollisions column_moving/1000 / plain loops").
constexpr double kPoorAxis = 16.0;

// A sweep after one that kept more than this share of the boxes it met writes
// every pair: keeping is then hard to predict ("checkCollisions dense_moving/1000
// / plain loops"; sparse_moving shows the branching sweep's gain).
constexpr double kDenseHitRate = 0.08;

// Between checks the lists are kept while at most this many entries, and one in
// 32 of the others, are changed.
constexpr uint32_t kKeptChanges = 16;

// Ticks stay below this, so that a tick times 2 plus 1 fits a result.
constexpr uint32_t kLastTick = UINT32_MAX / 2 - 1;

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

// The serial of an image; 0 without one.
inline uint64_t serialOf(const OffscreenImage* image) {
    return image != nullptr ? image->serial : 0;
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
    const bool sameSnapshot = sweep_.previous.size() == n && sweep_.order.size() == n &&
                              std::equal(sweep_.previous.begin(), sweep_.previous.end(), entries);
    entries_ = entries;
    count_ = n;
    turn_.entry = n;
    turn_.below = 0;
    read_ = {0, n};
    pairs_.rebuildFailed = false;
    carry_ = sameSnapshot;
    bool keep = sameSnapshot && pairs_.complete;
    if (sweep_.axisCost[sweep_.axis] > kPoorAxis) {
        const int other = 1 - sweep_.axis;
        if (sweep_.axisCost[other] == 0 || 2 * sweep_.axisCost[other] < sweep_.axisCost[sweep_.axis]) {
            sweep_.axis = other;
            keep = false;
        }
    }
    if (!sameSnapshot && !takeSnapshot(entries, n)) return false;
    const uint32_t readFrom = tick_;
    readBoxes(sameSnapshot);
    handOvers_ = imageHandOvers();
    imagesMoved_ = false;
    if (!keep)
        for (uint32_t k = 0; k < n; ++k) kept_.sortKey[k] = sweep_.axis == 0 ? kept_.box[k].left : kept_.box[k].top;
    if (n == 0 || (keep && listsStand(readFrom))) return true;
    pairs_.valid = build(n - 1);
    return true;
}

bool CollisionBroadPhase::takeSnapshot(void* const* entries, uint32_t n) {
    try {
        for (auto* v : {&kept_.position, &kept_.size, &kept_.serial}) v->resize(n);
        kept_.box.resize(n);
        kept_.sortKey.resize(n);
        kept_.changed.assign(n, 0);
        kept_.changedList.clear();
        kept_.changedList.reserve(n);
        kept_.changedAt.assign(n, 0);
        turn_.extra.reserve(n);
        pairs_.start.resize(size_t{n} + 1);
        remapOrder(entries, n);
        sweep_.previous.assign(entries, entries + n);
    } catch (...) {
        sweep_.previous.clear();  // the kept order no longer matches any snapshot
        sweep_.order.clear();
        pairs_.valid = pairs_.complete = false;
        return false;
    }
    return true;
}

bool CollisionBroadPhase::listsStand(uint32_t readFrom) const {
    // Each turn tests every changed entry by its box, and their pixel tests are not
    // remembered: a few that keep moving cost less than a sweep, and one come to
    // rest is listed again.
    const std::vector<uint32_t>& changed = kept_.changedList;
    return changed.size() <= kKeptChanges + count_ / 32 &&
           std::all_of(changed.begin(), changed.end(), [&](uint32_t k) { return kept_.changedAt[k] > readFrom; });
}

void CollisionBroadPhase::readBoxes(bool mark) {
    for (uint32_t k = 0; k < count_; ++k) {
        const SpriteData* sprite = snapshotSprite(entries_, k);
        const uint64_t position = positionOf(sprite), size = sizeOf(sprite->CachedImage);
        if (mark) {
            if (position != kept_.position[k] || size != kept_.size[k] ||
                serialOf(sprite->CachedImage) != kept_.serial[k])
                noteChange(k, position, size);
            continue;
        }
        kept_.position[k] = position;
        kept_.size[k] = size;
        kept_.serial[k] = serialOf(sprite->CachedImage);
        kept_.box[k] = boxOf(position, size);
    }
}

void CollisionBroadPhase::remapOrder(void* const* entries, uint32_t n) {
    const std::vector<void*>& previous = sweep_.previous;
    std::vector<uint32_t>& order = sweep_.order;
    const size_t old = previous.size();
    if (old == n && order.size() == n && std::equal(previous.begin(), previous.end(), entries)) return;
    // Members keep their order and new ones come last, so the entries of the old
    // snapshot that are still there are matched in one pass; [matched, n) are new.
    std::vector<uint32_t>& remap = sweep_.remap;
    remap.assign(old, UINT32_MAX);
    uint32_t matched = 0;
    for (size_t k = 0; k < old && matched < n; ++k)
        if (previous[k] == entries[matched]) remap[k] = matched++;
    std::vector<uint32_t>& next = sweep_.entry;
    next.clear();
    next.reserve(n);
    if (order.size() == old)
        for (uint32_t k : order)
            if (remap[k] != UINT32_MAX) next.push_back(remap[k]);
    if (next.size() != matched) {  // no usable order: start from the snapshot's
        next.clear();
        matched = 0;
    }
    for (uint32_t k = matched; k < n; ++k) next.push_back(k);
    order.swap(next);
}

void CollisionBroadPhase::sortOrder() {
    uint32_t* order = sweep_.order.data();
    const int64_t* key = kept_.sortKey.data();
    const size_t n = sweep_.order.size();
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
    // Results are carried over from lists of the same entries when some entry may
    // have stayed as it was since they were made.
    const bool carry = carry_ && pairs_.valid && changesSinceBuild_ < count_;
    pairs_.valid = pairs_.complete = false;
    sortOrder();
    for (uint32_t k : kept_.changedList) kept_.changed[k] = 0;
    kept_.changedList.clear();
    changesSinceBuild_ = 0;
    try {
        if (!sweep(upTo)) return false;
        if (carry) {
            pairs_.start.swap(pairs_.oldStart);
            pairs_.listed.swap(pairs_.oldListed);
        }
        listPairs(upTo);
        if (carry) carryResults(upTo);
    } catch (...) {
        return false;
    }
    pairs_.complete = upTo + 1 == count_;
    carry_ = true;  // the lists are of this snapshot's entries
    return true;
}

size_t CollisionBroadPhase::gatherSorted(uint32_t upTo) {
    Sweep& s = sweep_;
    s.low.resize(count_);
    s.high.resize(count_);
    s.crossLow.resize(count_);
    s.crossHigh.resize(count_);
    s.entry.resize(count_);
    size_t m = 0;
    for (uint32_t k : s.order) {
        if (kept_.sortKey[k] == kNoBox.left) break;  // the entries without a box come last
        if (k > upTo) continue;
        const CollisionBox& b = kept_.box[k];
        s.low[m] = s.axis == 0 ? b.left : b.top;
        s.high[m] = s.axis == 0 ? b.right : b.bottom;
        s.crossLow[m] = s.axis == 0 ? b.top : b.left;
        s.crossHigh[m] = s.axis == 0 ? b.bottom : b.right;
        s.entry[m] = k;
        ++m;
    }
    return m;
}

bool CollisionBroadPhase::growPairs(size_t needed, size_t budget) {
    const size_t capacity = std::min(pairs_.high.size(), pairs_.low.size());  // one may have failed to grow
    if (needed <= capacity) return true;
    if (needed > budget) return false;
    const size_t grown = std::max(2 * capacity, needed);
    pairs_.high.resize(grown);
    pairs_.low.resize(grown);
    return true;
}

bool CollisionBroadPhase::sweep(uint32_t upTo) {
    const size_t m = gatherSorted(upTo);
    // Room for several pairs per entry and for twice the pairs of the last sweep,
    // which a scene in motion rarely passes.
    const size_t room = std::max(2 * pairs_.count + 64, 8 * size_t{count_});
    if (pairs_.high.size() < room || pairs_.low.size() < room) {
        pairs_.high.resize(2 * room);
        pairs_.low.resize(2 * room);
    }
    const size_t budget = std::max(64 * size_t{count_} + 65536, room);
    pairs_.count = 0;
    uint64_t tests = 0;
    const bool swept =
        sweep_.hitRate > kDenseHitRate ? sweepWritingEvery(m, budget, tests) : sweepBranching(m, budget, tests);
    if (!swept) return false;
    sweep_.hitRate = static_cast<double>(pairs_.count) / static_cast<double>(tests + 1);
    sweep_.axisCost[sweep_.axis] = 1e-9 + static_cast<double>(tests) / static_cast<double>(m + pairs_.count + 1);
    return true;
}

bool CollisionBroadPhase::sweepWritingEvery(size_t m, size_t budget, uint64_t& tests) {
    const int64_t* low = sweep_.low.data();
    const int64_t* highEdge = sweep_.high.data();
    const int64_t* crossLow = sweep_.crossLow.data();
    const int64_t* crossHigh = sweep_.crossHigh.data();
    const uint32_t* entries = sweep_.entry.data();
    size_t pairs = 0;
    for (size_t p = 0; p < m; ++p) {
        const int64_t high = highEdge[p], top = crossLow[p], bottom = crossHigh[p];
        const uint32_t entry = entries[p];
        // Room for every box this entry can meet, so that each pair is written
        // unconditionally and kept when the boxes overlap.
        size_t reach = p + 1;
        while (reach < m && low[reach] < high) ++reach;
        if (!growPairs(pairs + (reach - p), budget)) return false;
        uint32_t* highs = pairs_.high.data();
        uint32_t* lows = pairs_.low.data();
        for (size_t q = p + 1; q < reach; ++q) {
            const uint32_t other = entries[q];
            highs[pairs] = std::max(entry, other);
            lows[pairs] = std::min(entry, other);
            pairs += static_cast<size_t>(crossLow[q] < bottom) & static_cast<size_t>(top < crossHigh[q]);
        }
        tests += reach - p - 1;
    }
    pairs_.count = pairs;
    return true;
}

bool CollisionBroadPhase::sweepBranching(size_t m, size_t budget, uint64_t& tests) {
    const int64_t* low = sweep_.low.data();
    const int64_t* highEdge = sweep_.high.data();
    const int64_t* crossLow = sweep_.crossLow.data();
    const int64_t* crossHigh = sweep_.crossHigh.data();
    const uint32_t* entries = sweep_.entry.data();
    size_t pairs = 0;
    size_t capacity = std::min(pairs_.high.size(), pairs_.low.size());
    uint32_t* highs = pairs_.high.data();
    uint32_t* lows = pairs_.low.data();
    for (size_t p = 0; p < m; ++p) {
        const int64_t high = highEdge[p], top = crossLow[p], bottom = crossHigh[p];
        const uint32_t entry = entries[p];
        size_t q = p + 1;
        for (; q < m && low[q] < high; ++q) {
            if (!(crossLow[q] < bottom && top < crossHigh[q])) continue;
            if (pairs == capacity) {
                if (!growPairs(pairs + 1, budget)) return false;
                highs = pairs_.high.data();
                lows = pairs_.low.data();
                capacity = std::min(pairs_.high.size(), pairs_.low.size());
            }
            const uint32_t other = entries[q];
            highs[pairs] = std::max(entry, other);
            lows[pairs] = std::min(entry, other);
            ++pairs;
        }
        tests += q - p - 1;
    }
    pairs_.count = pairs;
    return true;
}

void CollisionBroadPhase::listPairs(uint32_t upTo) {
    PairLists& l = pairs_;
    const size_t pairs = l.count;
    // Room as the swept pairs have it: pairs that vary a little allocate nothing.
    for (std::vector<uint32_t>* v : {&l.sortedHigh, &l.sortedLow}) {
        if (v->size() < l.high.size()) v->resize(l.high.size());
    }
    if (l.listed.size() < l.high.size()) l.listed.resize(l.high.size());
    l.start.resize(size_t{count_} + 1);
    uint32_t* count = l.start.data();
    const uint32_t n = std::min(count_, upTo + 1);
    // A counting sort by lower entry, highest first, then a stable one by higher entry.
    std::fill(count, count + count_ + 1, 0);
    for (size_t p = 0; p < pairs; ++p) ++count[l.low[p]];
    uint32_t offset = 0;
    for (uint32_t k = n; k-- > 0;) {
        const uint32_t c = count[k];
        count[k] = offset;
        offset += c;
    }
    for (size_t p = 0; p < pairs; ++p) {
        const uint32_t slot = count[l.low[p]]++;
        l.sortedHigh[slot] = l.high[p];
        l.sortedLow[slot] = l.low[p];
    }
    std::fill(count, count + count_ + 1, 0);
    for (size_t p = 0; p < pairs; ++p) ++count[l.sortedHigh[p]];
    offset = 0;
    for (uint32_t k = 0; k <= count_; ++k) {
        const uint32_t c = count[k];
        count[k] = offset;
        offset += c;
    }
    for (size_t p = 0; p < pairs; ++p) l.listed[count[l.sortedHigh[p]]++] = {l.sortedLow[p], 0};
    // Each count now stands at the end of its entry's list, which is where the next begins.
    for (uint32_t k = count_; k > 0; --k) count[k] = count[k - 1];
    count[0] = 0;
}

void CollisionBroadPhase::carryResults(uint32_t upTo) {
    PairLists& l = pairs_;
    const uint32_t n = std::min(count_, upTo + 1);
    for (uint32_t k = 0; k < n; ++k) {
        // Both lists descend: one pass over the two.
        uint32_t q = l.oldStart[k];
        const uint32_t oldEnd = l.oldStart[k + 1];
        for (uint32_t p = l.start[k]; p < l.start[k + 1]; ++p) {
            const uint32_t lower = l.listed[p].lower;
            while (q < oldEnd && l.oldListed[q].lower > lower) ++q;
            if (q < oldEnd && l.oldListed[q].lower == lower) l.listed[p].result = l.oldListed[q].result;
        }
    }
}

void CollisionBroadPhase::forgetResults() {
    for (std::vector<ListedPair>* v : {&pairs_.listed, &pairs_.oldListed})
        for (ListedPair& pair : *v) pair.result = 0;
    std::fill(kept_.changedAt.begin(), kept_.changedAt.end(), 0);
    tick_ = 1;
}

inline void CollisionBroadPhase::refresh(uint32_t k) {
    const SpriteData* sprite = snapshotSprite(entries_, k);
    const uint64_t position = positionOf(sprite);
    const uint64_t size = sizeOf(sprite->CachedImage);
    if (position != kept_.position[k] || size != kept_.size[k]) noteChange(k, position, size);
}

inline uint32_t CollisionBroadPhase::skipUnchanged(uint32_t lo, uint32_t hi) const {
    if (imagesMoved_) return skipUnchangedBoxes(lo, hi);
    // No image changed hands since the copies were read: the positions tell.
    void* const* entries = entries_;
    const uint64_t* position = kept_.position.data();
    while (hi > lo && positionOf(snapshotSprite(entries, hi - 1)) == position[hi - 1]) --hi;
    return hi;
}

uint32_t CollisionBroadPhase::skipUnchangedBoxes(uint32_t lo, uint32_t hi) const {
    void* const* entries = entries_;
    const uint64_t* position = kept_.position.data();
    const uint64_t* size = kept_.size.data();
    while (hi > lo) {
        const uint32_t k = hi - 1;
        const SpriteData* sprite = snapshotSprite(entries, k);
        // Both words compared without a branch between them.
        if (((positionOf(sprite) ^ position[k]) | (sizeOf(sprite->CachedImage) ^ size[k])) != 0) break;
        hi = k;
    }
    return hi;
}

void CollisionBroadPhase::noteChange(uint32_t k, uint64_t position, uint64_t size) {
    if (tick_ == kLastTick) forgetResults();
    kept_.changedAt[k] = ++tick_;
    ++changesSinceBuild_;
    kept_.position[k] = position;
    kept_.size[k] = size;
    kept_.serial[k] = serialOf(snapshotSprite(entries_, k)->CachedImage);
    kept_.box[k] = boxOf(position, size);
    kept_.sortKey[k] = sweep_.axis == 0 ? kept_.box[k].left : kept_.box[k].top;
    if (kept_.changed[k]) return;
    kept_.changed[k] = 1;
    kept_.changedList.push_back(k);  // each entry once: room for all was reserved
}

void CollisionBroadPhase::startTurn(uint32_t i) noexcept {
    Turn& t = turn_;
    t.entry = i;
    if (i < read_.low || i >= read_.high) refresh(i);
    sameImage(i);
    // Every turn tests each changed entry by itself: past a share of the entries
    // left, sorting and sweeping them again costs less.
    if (pairs_.valid && !pairs_.rebuildFailed && kept_.changedList.size() > 16 + i / 8) {
        pairs_.valid = build(i);
        pairs_.rebuildFailed = !pairs_.valid;
    }
    t.box = kept_.box[i];
    t.position = kept_.position[i];
    t.size = kept_.size[i];
    t.boxTest = !pairs_.valid || kept_.changed[i];
    t.below = i;
    t.extra.clear();
    t.extraAt = 0;
    if (t.boxTest) return;
    t.cursor = pairs_.listed.data() + pairs_.start[i];
    t.end = pairs_.listed.data() + pairs_.start[i + 1];
    // The changed entries whose kept boxes overlap: candidates wherever their boxes
    // still read as kept (room for every entry was reserved).
    for (uint32_t k : kept_.changedList)
        if (k < i && overlap(kept_.box[k], t.box)) t.extra.push_back(k);
    std::sort(t.extra.begin(), t.extra.end(), std::greater<>());
}

bool CollisionBroadPhase::next(uint32_t* j) noexcept {
    Turn& t = turn_;
    while (t.below > 0) {
        // Past the listed and changed candidates above the stretch left.
        const uint32_t top = t.below - 1;
        while (t.cursor != t.end && t.cursor->lower > top) ++t.cursor;
        while (t.extraAt < t.extra.size() && t.extra[t.extraAt] > top) ++t.extraAt;
        uint32_t k;
        bool found;
        if (top < read_.low || top >= read_.high) {
            const bool upper = top >= read_.high;
            found = t.boxTest ? nextUnreadByBox(upper, k) : nextUnreadListed(upper, k);
        } else {
            found = t.boxTest ? nextReadByBox(k) : nextReadListed(k);
        }
        if (!found) continue;
        const bool listed = !t.boxTest && t.cursor != t.end && t.cursor->lower == k;
        t.slot = listed ? static_cast<uint32_t>(t.cursor - pairs_.listed.data()) : kNoSlot;
        if (listed) ++t.cursor;  // past k, which comes no more
        t.knownToCollide = false;
        if (t.slot != kNoSlot && resultStands(pairs_.listed[t.slot].result, k)) {
            if ((pairs_.listed[t.slot].result & 1) == 0) continue;  // remembered apart: nothing to raise
            t.knownToCollide = true;
        }
        t.last = *j = k;
        return true;
    }
    return false;
}

// Every entry of the stretch is read as it is passed, and tested by its box.
bool CollisionBroadPhase::nextUnreadByBox(bool upper, uint32_t& k) {
    Turn& t = turn_;
    const uint32_t floor = upper ? read_.high : 0;
    bool found = false;
    while (t.below > floor && !found) {
        k = --t.below;
        refresh(k);
        found = overlap(kept_.box[k], t.box);
    }
    noteRead(upper);
    return found;
}

// Every entry of the stretch is read as it is passed. One that reads as its copy
// is a candidate when listed and unchanged since the lists were made, or changed
// before and overlapping; one that reads otherwise when its new box overlaps. The
// lists serve here too, though the boxes are read anyway: testing every box costs
// more ("checkCollisions dense/1000 / plain loops").
bool CollisionBroadPhase::nextUnreadListed(bool upper, uint32_t& k) {
    Turn& t = turn_;
    const uint32_t floor = upper ? read_.high : 0;
    const uint32_t listed = t.cursor != t.end && t.cursor->lower >= floor ? t.cursor->lower + 1 : 0;
    const uint32_t extra = t.extraAt < t.extra.size() && t.extra[t.extraAt] >= floor ? t.extra[t.extraAt] + 1 : 0;
    const uint32_t stop = std::max(listed, extra);  // the next of them, plus one; 0: none
    // Read down to that candidate, itself included.
    const uint32_t stretch = stop != 0 ? stop - 1 : floor;
    t.below = skipUnchanged(stretch, t.below);
    if (t.below > stretch) {
        k = --t.below;  // reads otherwise
        refresh(k);
    } else if (stop != 0) {
        k = stop - 1;
        t.below = k;
    } else {
        noteRead(upper);
        return false;
    }
    noteRead(upper);
    return !kept_.changed[k] || overlap(kept_.box[k], t.box);
}

// Boxes read since the last call: each kept box is tested.
bool CollisionBroadPhase::nextReadByBox(uint32_t& k) {
    Turn& t = turn_;
    while (t.below > read_.low) {
        k = --t.below;
        if (overlap(kept_.box[k], t.box)) return true;
    }
    return false;
}

// Boxes read since the last call: the listed entries that did not change, and the
// changed ones that overlap.
bool CollisionBroadPhase::nextReadListed(uint32_t& k) {
    Turn& t = turn_;
    const uint32_t low = read_.low;
    while (t.cursor != t.end && t.cursor->lower >= low && kept_.changed[t.cursor->lower]) ++t.cursor;
    const bool listed = t.cursor != t.end && t.cursor->lower >= low;
    const bool extra = t.extraAt < t.extra.size() && t.extra[t.extraAt] >= low;
    if (!listed && !extra) {
        t.below = low;
        return false;
    }
    k = listed && (!extra || t.cursor->lower > t.extra[t.extraAt]) ? t.cursor->lower : t.extra[t.extraAt];
    t.below = k;
    return true;
}

bool CollisionBroadPhase::sameImage(uint32_t k) {
    if (!imagesMoved_ || serialOf(snapshotSprite(entries_, k)->CachedImage) == kept_.serial[k]) return true;
    noteChange(k, kept_.position[k], kept_.size[k]);
    return false;
}

bool CollisionBroadPhase::resultStands(uint32_t result, uint32_t k) {
    // A's image was read at the turn's start and after each call.
    const uint32_t tick = result >> 1;
    return result != 0 && tick >= kept_.changedAt[turn_.entry] && tick >= kept_.changedAt[k] && sameImage(k);
}

void CollisionBroadPhase::remember(bool collide) noexcept {
    const Turn& t = turn_;
    if (t.slot == kNoSlot) return;
    // Should B's copy name an image gone since, the result never stands: a later
    // image has a later serial.
    pairs_.listed[t.slot].result = tick_ << 1 | static_cast<uint32_t>(collide);
}

void CollisionBroadPhase::noteRead(bool upper) {
    if (!upper)
        read_.low = turn_.below;
    else if (turn_.below == read_.high)
        read_.high = turn_.entry;  // the stretch up to A's entry is read
}

void CollisionBroadPhase::handlerCalled() noexcept {
    // Any box may have changed: none counts as read any more; A's own is read now.
    Turn& t = turn_;
    read_.low = read_.high = t.below = t.last;
    if (imageHandOvers() != handOvers_) imagesMoved_ = true;  // for the rest of the check
    const SpriteData* a = snapshotSprite(entries_, t.entry);
    const uint64_t position = positionOf(a), size = sizeOf(a->CachedImage);
    if (position == t.position && size == t.size) {
        sameImage(t.entry);
        return;
    }
    t.position = position;
    t.size = size;
    t.box = boxOf(position, size);
    t.boxTest = true;  // A moved: its listed pairs no longer tell
}
