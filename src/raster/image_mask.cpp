// ImageMask: the opaque runs, opaque words and keep bytes of a masked image.
#include "raster/image_mask.h"

#include <algorithm>

#include "raster/bit_words.h"

// A mask of width x height with no opaque pixel; negative sizes count as 0.
ImageMask::ImageMask(int32_t width, int32_t height)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      wordsPerRow_(bit_words::wordsFor(width_)),
      words_(static_cast<size_t>(height_) * wordsPerRow_, 0),
      rowRuns_(static_cast<size_t>(height_) + 1, 0),
      blocksPerRow_(static_cast<size_t>((width_ + kRunBlock - 1) / kRunBlock)),
      firstRuns_(static_cast<size_t>(height_) * blocksPerRow_, 0),
      pendingRuns_(static_cast<size_t>(height_)) {}

// Records row y's opaque runs and sets its opaque bits; after finish() rows are fixed.
void ImageMask::setRow(int32_t y, const uint8_t* transparent) {
    if (y < 0 || y >= height_ || pendingRuns_.empty()) return;
    uint64_t* words = words_.data() + static_cast<size_t>(y) * wordsPerRow_;
    std::fill(words, words + wordsPerRow_, 0);
    std::vector<OpaqueRun>& runs = pendingRuns_[y];
    runs.clear();
    int32_t x = 0;
    while (x < width_) {
        while (x < width_ && transparent[x] != 0) ++x;
        if (x == width_) break;
        const int32_t begin = x;
        while (x < width_ && transparent[x] == 0) ++x;
        runs.push_back(OpaqueRun{begin, x});
        bit_words::setBitRange(words, begin, x);
    }
}

// Flattens the per-row runs into one array indexed by rowRuns_, indexes each
// block's first run, and with a pixel size sets the keep bytes of every
// transparent pixel and chooses between blending and run copies.
void ImageMask::finish(int32_t bytesPerPixel) {
    size_t total = 0;
    for (const auto& runs : pendingRuns_) total += runs.size();
    runs_.clear();
    runs_.reserve(total);
    for (int32_t y = 0; y < height_; ++y) {
        rowRuns_[y] = static_cast<uint32_t>(runs_.size());
        runs_.insert(runs_.end(), pendingRuns_[y].begin(), pendingRuns_[y].end());
    }
    rowRuns_[height_] = static_cast<uint32_t>(runs_.size());
    for (int32_t y = 0; y < height_; ++y) {
        uint32_t run = rowRuns_[y];
        for (size_t b = 0; b < blocksPerRow_; ++b) {
            const int32_t column = static_cast<int32_t>(b) * kRunBlock;
            while (run != rowRuns_[y + 1] && runs_[run].end <= column) ++run;
            firstRuns_[static_cast<size_t>(y) * blocksPerRow_ + b] = run;
        }
    }
    pendingRuns_.clear();
    pendingRuns_.shrink_to_fit();
    if (bytesPerPixel < 1 || bytesPerPixel > 4) return;
    keepBytesPerPixel_ = bytesPerPixel;
    const int64_t storeBytes = int64_t{width_} * height_ * bytesPerPixel;
    blendsRows_ = storeBytes <= kBlendBytesPerRun * static_cast<int64_t>(runs_.size());
    keep_.assign(static_cast<size_t>(height_) * width_ * bytesPerPixel, 0xFF);
    for (int32_t y = 0; y < height_; ++y) {
        uint8_t* row = keep_.data() + static_cast<size_t>(y) * width_ * bytesPerPixel;
        for (const OpaqueRun* run = runsBegin(y); run != runsEnd(y); ++run) {
            std::fill(row + static_cast<size_t>(run->begin) * bytesPerPixel,
                      row + static_cast<size_t>(run->end) * bytesPerPixel, uint8_t{0});
        }
    }
}

// Transparent where the opaque bit is clear; outside the mask counts as opaque.
bool ImageMask::isTransparent(int32_t x, int32_t y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return false;
    return !bit_words::bitAt(opaqueWords(y), x);
}
