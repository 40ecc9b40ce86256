// ImageMask: the transparency of a masked image, fixed once the image is made
// (a sprite's picture never changes afterwards). It is kept in three forms, each
// for one reader:
//  - transparency bits, 1 = transparent (isOpaque);
//  - per row, the runs of opaque pixels as [begin, end) columns (maskedCopy copies
//    whole runs and skips the transparent gaps);
//  - per row, opaque bits packed into 64-bit words, bit (x % 64) of word (x / 64)
//    set where pixel x is opaque, unused high bits of the last word clear
//    (collision tests shift and AND whole words).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct OpaqueRun {
    int32_t begin;  // first opaque column
    int32_t end;    // one past the last opaque column
};

class ImageMask {
public:
    // A mask of width x height, all transparent until rows are set.
    ImageMask(int32_t width, int32_t height);

    // Sets row y from its transparency, one byte per pixel (nonzero = transparent),
    // and derives the runs and words of that row.
    void setRow(int32_t y, const uint8_t* transparent);
    // Derives the per-row run index; call once after the last setRow.
    void finish();

    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    // Transparency of one pixel; a point outside the mask counts as opaque.
    bool isTransparent(int32_t x, int32_t y) const;

    // The opaque runs of row y, in ascending order.
    const OpaqueRun* runsBegin(int32_t y) const { return runs_.data() + rowRuns_[y]; }
    const OpaqueRun* runsEnd(int32_t y) const { return runs_.data() + rowRuns_[y + 1]; }

    int32_t wordsPerRow() const { return wordsPerRow_; }
    // The opaque bits of row y.
    const uint64_t* opaqueWords(int32_t y) const {
        return words_.data() + static_cast<size_t>(y) * wordsPerRow_;
    }

private:
    int32_t width_;
    int32_t height_;
    int32_t wordsPerRow_;
    std::vector<uint64_t> words_;      // height x wordsPerRow opaque bits
    std::vector<OpaqueRun> runs_;      // every row's runs, row after row
    std::vector<uint32_t> rowRuns_;    // height + 1 start indices into runs_
    std::vector<std::vector<OpaqueRun>> pendingRuns_;  // per row until finish()
};
