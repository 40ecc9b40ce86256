// ImageMask: the transparency of a masked image, fixed once the image is made
// (a sprite's picture never changes afterwards). It is kept in three forms, each
// for its readers:
//  - per row, the runs of opaque pixels as [begin, end) columns (maskedCopy copies
//    whole runs and skips the transparent gaps), with, for every kRunBlock
//    columns of a row, its first run that ends past the block's first column
//    (so that a copy of a part of a row finds its first run without a search);
//  - per row, opaque bits packed into 64-bit words, bit (x % 64) of word (x / 64)
//    set where pixel x is opaque, unused high bits of the last word clear
//    (collision tests shift and AND whole words; isTransparent reads one bit);
//  - optionally, per row, one byte per byte of the image's pixel store, FF where
//    the pixel is transparent and 0 where it is opaque (maskedCopy blends parts
//    of rows through them within one format, and whole rows of many short runs
//    where the image has no opaque moves for the copy: into another format).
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
    // Derives the per-row run index and the first-run index; call once after
    // the last setRow. With a pixel size of 1 to 4 bytes, also the keep bytes
    // for a store of that size.
    void finish(int32_t bytesPerPixel = 0);

    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    // Transparency of one pixel; a point outside the mask counts as opaque.
    bool isTransparent(int32_t x, int32_t y) const;

    // The opaque runs of row y, in ascending order.
    const OpaqueRun* runsBegin(int32_t y) const { return runs_.data() + rowRuns_[y]; }
    const OpaqueRun* runsEnd(int32_t y) const { return runs_.data() + rowRuns_[y + 1]; }
    // The columns of a row each entry of the first-run index stands for.
    static constexpr int32_t kRunBlock = 16;
    // Every row's runs at once, for loops that keep the pointers in registers:
    // row y's runs are runs[rowStarts[y]] up to runs[rowStarts[y + 1]]; entry
    // y * blocksPerRow + b of firstRuns is the index of row y's first run that
    // ends past column b * kRunBlock.
    struct RunTable {
        const OpaqueRun* runs;
        const uint32_t* rowStarts;
        const uint32_t* firstRuns;
        size_t blocksPerRow;
        // The first of row y's runs that ends past column x (0 <= x < width),
        // or the row's end: at most kRunBlock columns' runs are stepped over.
        const OpaqueRun* firstEndingPast(int32_t y, int32_t x) const {
            const OpaqueRun* run = runs + firstRuns[static_cast<size_t>(y) * blocksPerRow + x / kRunBlock];
            const OpaqueRun* end = runs + rowStarts[y + 1];
            while (run != end && run->end <= x) ++run;
            return run;
        }
    };
    RunTable runTable() const { return RunTable{runs_.data(), rowRuns_.data(), firstRuns_.data(), blocksPerRow_}; }

    // The pixel size the keep bytes were made for; 0 when there are none.
    int32_t keepBytesPerPixel() const { return keepBytesPerPixel_; }
    // True when there are keep bytes and the opaque runs are short on average (at
    // most kBlendBytesPerRun store bytes of the image per run): a copy of whole
    // rows is then faster as one blend per row than as one copy per run.
    bool blendsRows() const { return blendsRows_; }
    // The bound that decides it: the row "maskedCopy 32x32 d8 / memcpy rows"
    // (figures in bench/README.md).
    static constexpr int64_t kBlendBytesPerRun = 64;
    // Row y's keep bytes: width * keepBytesPerPixel of them; only when there are some.
    const uint8_t* keepBytes(int32_t y) const {
        return keep_.data() + static_cast<size_t>(y) * width_ * keepBytesPerPixel_;
    }

    int32_t wordsPerRow() const { return wordsPerRow_; }
    // The opaque bits of row y.
    const uint64_t* opaqueWords(int32_t y) const { return words_.data() + static_cast<size_t>(y) * wordsPerRow_; }

private:
    int32_t width_;
    int32_t height_;
    int32_t wordsPerRow_;
    std::vector<uint64_t> words_;                      // height x wordsPerRow opaque bits
    std::vector<OpaqueRun> runs_;                      // every row's runs, row after row
    std::vector<uint32_t> rowRuns_;                    // height + 1 start indices into runs_
    size_t blocksPerRow_;                              // entries of firstRuns_ a row: width / kRunBlock rounded up
    std::vector<uint32_t> firstRuns_;                  // height x blocksPerRow_ indices into runs_
    std::vector<std::vector<OpaqueRun>> pendingRuns_;  // per row until finish()
    int32_t keepBytesPerPixel_ = 0;
    bool blendsRows_ = false;
    std::vector<uint8_t> keep_;  // height x width x keepBytesPerPixel_ keep bytes
};
