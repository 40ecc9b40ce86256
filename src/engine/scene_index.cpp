// SceneIndex: building the grid by counting, and the library's scratch storage.
#include "engine/scene_index.h"

#include <algorithm>

namespace {

// Cells are at least 8 and at most 2^33 pixels square: 32-bit positions and sizes
// span less than 2^33.
constexpr int kMinShift = 3;
constexpr int kMaxShift = 33;
// An item covering more cells than this is visited by every query instead.
constexpr int64_t kMaxCellsPerItem = 16;

// The number of cells of `shift` bits that cover [low, high).
int64_t cellsAcross(int64_t low, int64_t high, int shift) {
    return ((high - low - 1) >> shift) + 1;
}

}  // namespace

bool SceneIndex::begin(uint32_t capacity) noexcept {
    items_.clear();
    everywhere_.clear();
    moved_.clear();
    gridded_.clear();
    // Room for the largest grid and for four cells per item, so that scenes of
    // the same size rebuild in the same storage.
    const size_t cells = std::max<size_t>(64, size_t{2} * capacity) + 1;
    try {
        items_.reserve(capacity);
        everywhere_.reserve(capacity);
        moved_.reserve(capacity);
        gridded_.reserve(capacity);
        cellStart_.reserve(cells);
        entries_.reserve(size_t{4} * capacity);
    } catch (...) {
        return false;
    }
    return true;
}

bool SceneIndex::finish(int64_t viewX, int64_t viewY, int64_t viewWidth, int64_t viewHeight) noexcept {
    layOutGrid(viewX, viewY, viewWidth, viewHeight);
    return bucketItems();
}

// The cell size follows the items' mean extent; the grid spans their bounding
// box within the view and a margin of its size (what lies beyond is clamped),
// with at most about two cells an item.
void SceneIndex::layOutGrid(int64_t viewX, int64_t viewY, int64_t viewWidth, int64_t viewHeight) noexcept {
    int64_t extents = 0, sized = 0;
    int64_t left = INT64_MAX, top = INT64_MAX, right = INT64_MIN, bottom = INT64_MIN;
    for (const IndexedSprite& item : items_) {
        if (!item.live || item.width <= 0 || item.height <= 0) continue;
        extents += std::max(item.width, item.height);
        ++sized;
        left = std::min<int64_t>(left, item.x);
        top = std::min<int64_t>(top, item.y);
        right = std::max(right, int64_t{item.x} + item.width);
        bottom = std::max(bottom, int64_t{item.y} + item.height);
    }
    shift_ = kMinShift;
    originX_ = originY_ = 0;
    columns_ = rows_ = 1;
    if (sized == 0) return;
    while (shift_ < kMaxShift && (int64_t{1} << shift_) * sized < extents) ++shift_;
    const int64_t margin = std::max(viewWidth, viewHeight);
    const int64_t l = std::max(left, viewX - margin), r = std::min(right, viewX + viewWidth + margin);
    const int64_t t = std::max(top, viewY - margin), b = std::min(bottom, viewY + viewHeight + margin);
    if (l < r && t < b) {
        left = l, right = r, top = t, bottom = b;
    }
    const int64_t maxCells = std::max<int64_t>(64, 2 * sized);
    while (shift_ < kMaxShift && cellsAcross(left, right, shift_) * cellsAcross(top, bottom, shift_) > maxCells)
        ++shift_;
    originX_ = left;
    originY_ = top;
    columns_ = cellsAcross(left, right, shift_);
    rows_ = cellsAcross(top, bottom, shift_);
}

// Counts each cell's entries, turns the counts into the cells' ends, then fills
// every cell from its end, so that its entries ascend. Live items without area
// or covering too many cells go to the everywhere list.
bool SceneIndex::bucketItems() noexcept {
    const auto cells = static_cast<size_t>(columns_ * rows_);
    try {
        cellStart_.assign(cells + 1, 0);
    } catch (...) {
        return false;
    }
    size_t memberships = 0;
    for (uint32_t k = 0; k < items_.size(); ++k) {
        const IndexedSprite& item = items_[k];
        if (!item.live) continue;
        const int64_t c0 = column(item.x), c1 = column(int64_t{item.x} + item.width - 1);
        const int64_t r0 = row(item.y), r1 = row(int64_t{item.y} + item.height - 1);
        if (item.width <= 0 || item.height <= 0 || (c1 - c0 + 1) * (r1 - r0 + 1) > kMaxCellsPerItem) {
            everywhere_.push_back(k);
            continue;
        }
        gridded_.push_back(k);
        for (int64_t r = r0; r <= r1; ++r)
            for (int64_t c = c0; c <= c1; ++c) ++cellStart_[static_cast<size_t>(r * columns_ + c)];
        memberships += static_cast<size_t>((c1 - c0 + 1) * (r1 - r0 + 1));
    }
    try {
        entries_.resize(memberships);
    } catch (...) {
        return false;
    }
    uint32_t end = 0;
    for (size_t c = 0; c < cells; ++c) {
        end += cellStart_[c];
        cellStart_[c] = end;
    }
    cellStart_[cells] = end;
    for (size_t g = gridded_.size(); g-- > 0;) {
        const IndexedSprite& item = items_[gridded_[g]];
        const int64_t c0 = column(item.x), c1 = column(int64_t{item.x} + item.width - 1);
        const int64_t r0 = row(item.y), r1 = row(int64_t{item.y} + item.height - 1);
        for (int64_t r = r0; r <= r1; ++r)
            for (int64_t c = c0; c <= c1; ++c)
                entries_[--cellStart_[static_cast<size_t>(r * columns_ + c)]] = gridded_[g];
    }
    return true;
}

bool SceneScratch::reserveCoverage(size_t n) noexcept {
    if (coverage.size() >= n) return true;
    try {
        coverage.resize(n, 0);
    } catch (...) {
        return false;
    }
    return true;
}

bool SceneScratch::reserveDamage(size_t n) noexcept {
    damage.clear();
    try {
        damage.reserve(n);
    } catch (...) {
        return false;
    }
    return true;
}

bool SceneScratch::reserveTouched(size_t n) noexcept {
    for (uint32_t k : touched) isTouched[k] = 0;
    touched.clear();
    following.clear();
    try {
        touched.reserve(n);
        following.reserve(n);
        if (isTouched.size() < n) isTouched.resize(n, 0);
    } catch (...) {
        return false;
    }
    return true;
}

void SceneScratch::release() noexcept {
    std::vector<uint32_t>().swap(touched);
    std::vector<uint8_t>().swap(isTouched);
    std::vector<uint32_t>().swap(following);
    std::vector<uint64_t>().swap(coverage);
    std::vector<DamageRect>().swap(damage);
}

// One for the process: every walk that uses it runs to its end on the host's
// user-interface thread before another begins.
SceneScratch& sceneScratch() {
    static SceneScratch scratch;
    return scratch;
}
