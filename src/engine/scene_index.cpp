// SceneIndex: the grid, its cells and the neighbour lists; and the library's scratch storage.
#include "engine/scene_index.h"

#include <algorithm>
#include <bit>

#include "engine/geometry.h"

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
    places_.clear();
    everywhere_.clear();
    live_ = 0;
    try {
        items_.reserve(capacity);
        places_.reserve(capacity);
        everywhere_.reserve(capacity);
        neighbours_.resize(size_t{capacity} * kNeighbours);
    } catch (...) {
        return false;
    }
    return true;
}

bool SceneIndex::finish(int64_t viewX, int64_t viewY, int64_t viewWidth, int64_t viewHeight) noexcept {
    layOutGrid(viewX, viewY, viewWidth, viewHeight);
    try {
        cells_.resize(static_cast<size_t>(columns_ * rows_));
    } catch (...) {
        return false;
    }
    for (std::vector<uint32_t>& cell : cells_) cell.clear();
    for (uint32_t k = 0; k < items_.size(); ++k)
        if (places_[k].live && !place(k)) return false;
    return true;
}

// The cell size follows the items' mean extent; the grid spans their bounding
// box within the view and a margin of its size (what lies beyond is clamped),
// with at most about two cells an item.
void SceneIndex::layOutGrid(int64_t viewX, int64_t viewY, int64_t viewWidth, int64_t viewHeight) noexcept {
    int64_t extents = 0, sized = 0;
    int64_t left = INT64_MAX, top = INT64_MAX, right = INT64_MIN, bottom = INT64_MIN;
    for (uint32_t k = 0; k < items_.size(); ++k) {
        const IndexedSprite& item = items_[k];
        if (!places_[k].live || item.width <= 0 || item.height <= 0) continue;
        extents += std::max(item.width, item.height);
        ++sized;
        left = std::min<int64_t>(left, item.x);
        top = std::min<int64_t>(top, item.y);
        right = std::max(right, int64_t{item.x} + item.width);
        bottom = std::max(bottom, int64_t{item.y} + item.height);
    }
    laidOutFor_ = static_cast<uint32_t>(sized);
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
    const int64_t maxCells = std::max<int64_t>(kMinCells, 2 * sized);
    while (shift_ < kMaxShift && cellsAcross(left, right, shift_) * cellsAcross(top, bottom, shift_) > maxCells)
        ++shift_;
    originX_ = left;
    originY_ = top;
    columns_ = cellsAcross(left, right, shift_);
    rows_ = cellsAcross(top, bottom, shift_);
}

bool SceneIndex::overlap(const IndexedSprite& a, const IndexedSprite& b) {
    return spansOverlap(a.x, a.width, b.x, b.width) && spansOverlap(a.y, a.height, b.y, b.height);
}

// The item leaves its place and the lists of its old neighbours at its old
// rectangle, then takes its new one and joins the lists of its new neighbours.
bool SceneIndex::change(uint32_t order, const SpriteData* sprite, bool live) noexcept {
    Place& p = places_[order];
    if (p.live) {
        leaveNeighbours(order);
        unplace(order);
        --live_;
    }
    IndexedSprite& item = items_[order];
    item.x = sprite->DrawnX;
    item.y = sprite->DrawnY;
    item.width = sprite->DrawnWidth;
    item.height = sprite->DrawnHeight;
    p.live = live;
    p.neighbours = kUnknown;
    if (!live) return true;
    ++live_;
    if (!place(order)) return false;
    learnNeighbours(order, true);
    return true;
}

// Joining, the item also goes into every known list of those neighbours.
void SceneIndex::learnNeighbours(uint32_t order, bool join) noexcept {
    const IndexedSprite& item = items_[order];
    uint32_t* own = neighbours_.data() + size_t{order} * kNeighbours;
    uint32_t count = 0;
    forEachNear(item.x, item.y, item.width, item.height, [&](const IndexedSprite& other) {
        if (other.order == order || !overlap(item, other)) return;
        if (count < kNeighbours) own[count] = other.order;
        ++count;
        if (!join) return;
        uint8_t& known = places_[other.order].neighbours;
        if (known >= kTooMany) return;
        if (known == kNeighbours) {
            known = kTooMany;
            return;
        }
        neighbours_[size_t{other.order} * kNeighbours + known++] = order;
    });
    places_[order].neighbours = count <= kNeighbours ? static_cast<uint8_t>(count) : kTooMany;
}

// The item's own list, when known, names exactly the items whose known lists hold it.
void SceneIndex::leaveNeighbours(uint32_t order) noexcept {
    const auto leave = [this, order](uint32_t other) {
        uint8_t& known = places_[other].neighbours;
        if (known >= kTooMany) return;
        uint32_t* list = neighbours_.data() + size_t{other} * kNeighbours;
        for (uint8_t n = 0; n < known; ++n) {
            if (list[n] != order) continue;
            list[n] = list[--known];
            return;
        }
    };
    const IndexedSprite& item = items_[order];
    const uint8_t count = places_[order].neighbours;
    if (count < kTooMany) {
        const uint32_t* list = neighbours_.data() + size_t{order} * kNeighbours;
        for (uint8_t n = 0; n < count; ++n) leave(list[n]);
        return;
    }
    forEachNear(item.x, item.y, item.width, item.height, [&](const IndexedSprite& other) {
        if (other.order != order && overlap(item, other)) leave(other.order);
    });
}

// Items without area or covering too many cells go to the everywhere list.
bool SceneIndex::place(uint32_t order) noexcept {
    const IndexedSprite& item = items_[order];
    const int64_t c0 = column(item.x), c1 = column(int64_t{item.x} + item.width - 1);
    const int64_t r0 = row(item.y), r1 = row(int64_t{item.y} + item.height - 1);
    Place& p = places_[order];
    try {
        if (item.width <= 0 || item.height <= 0 || (c1 - c0 + 1) * (r1 - r0 + 1) > kMaxCellsPerItem) {
            everywhere_.push_back(order);
            p.where = Place::kEverywhere;
            return true;
        }
        p.where = Place::kCells;
        for (int64_t r = r0; r <= r1; ++r)
            for (int64_t c = c0; c <= c1; ++c) cells_[static_cast<size_t>(r * columns_ + c)].push_back(order);
    } catch (...) {
        return false;
    }
    return true;
}

void SceneIndex::unplace(uint32_t order) noexcept {
    const auto remove = [order](std::vector<uint32_t>& from) {
        const auto at = std::find(from.begin(), from.end(), order);
        if (at == from.end()) return;
        *at = from.back();
        from.pop_back();
    };
    Place& p = places_[order];
    if (p.where == Place::kEverywhere) remove(everywhere_);
    if (p.where == Place::kCells) {
        const IndexedSprite& item = items_[order];
        const int64_t c0 = column(item.x), c1 = column(int64_t{item.x} + item.width - 1);
        const int64_t r0 = row(item.y), r1 = row(int64_t{item.y} + item.height - 1);
        for (int64_t r = r0; r <= r1; ++r)
            for (int64_t c = c0; c <= c1; ++c) remove(cells_[static_cast<size_t>(r * columns_ + c)]);
    }
    p.where = Place::kNowhere;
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
    for (uint32_t k : touched) isTouched[k >> 6] = 0;
    touched.clear();
    try {
        touched.reserve(n);
        const size_t words = (n + 63) / 64;
        if (isTouched.size() < words) isTouched.resize(words, 0);
        touchedWords = words;
    } catch (...) {
        return false;
    }
    return true;
}

void SceneScratch::sortTouched() noexcept {
    if (touched.empty()) return;
    touched.clear();
    for (size_t w = 0; w < touchedWords; ++w) {
        for (uint64_t bits = isTouched[w]; bits != 0; bits &= bits - 1)
            touched.push_back(static_cast<uint32_t>(w * 64 + std::countr_zero(bits)));
    }
}

void SceneScratch::release() noexcept {
    std::vector<uint32_t>().swap(touched);
    std::vector<uint64_t>().swap(isTouched);
    std::vector<uint64_t>().swap(coverage);
    std::vector<DamageRect>().swap(damage);
}

// One for the process: every walk that uses it runs to its end on the host's
// user-interface thread before another begins.
SceneScratch& sceneScratch() {
    static SceneScratch scratch;
    return scratch;
}
