// OpaqueMoves: the opaque runs of a masked image's pixel store encoded once, when
// the image is made, as moves of fixed sizes, so that a copy of whole rows into
// a store of the same format needs no per-run branching.
//
// Encoding: a run of n store bytes at byte offset b of its row becomes moves of
// one size, the largest of 32, 16, 8, 4, 2 and 1 bytes that is at most n (32 for
// every run of 32 bytes or more): moves at b, b + size, ... and a last one ending
// at b + n, which may overlap the one before (it writes the same bytes again).
// So every move lies inside its run, and the moves of a run, or of two runs,
// can go in any order. The moves are grouped by size, rows ascending within a
// size. Each holds its byte offset in the image's store (row * stride + b) and
// in a destination store with rows of another stride (row * that stride + b,
// placed for the stride of the last copy), so that a copy runs one loop per
// size over the rows it copies, each move one load and one store of that size
// at two offsets it reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "raster/pixel_rows.h"

class ImageMask;

// One move of a size: from byte `source` of the image's store to byte
// `destination` of a store of the placed stride, both from its row 0, column 0.
struct OpaqueMove {
    uint32_t source;
    uint32_t destination;
};

class OpaqueMoves {
public:
    static constexpr int kSizes = 6;  // 32, 16, 8, 4, 2 and 1 bytes, in that order
    static constexpr int32_t sizeOf(int k) { return 32 >> k; }

    // The runs of the mask in a store of `bytesPerPixel` bytes a pixel and `stride`
    // bytes a row. Throws std::bad_alloc when memory runs out.
    OpaqueMoves(const ImageMask& mask, int32_t bytesPerPixel, int32_t stride);

    // Sets every move's destination offset for destination rows of `stride`
    // bytes, unless they are set for it already; allocates nothing.
    void placeFor(int32_t stride);

    int32_t rows() const { return rows_; }
    size_t count() const { return moves_.size(); }
    // The moves of size k of rows [first, last).
    const OpaqueMove* begin(int k, int32_t first) const { return moves_.data() + starts_[index(k, first)]; }
    const OpaqueMove* end(int k, int32_t last) const { return moves_.data() + starts_[index(k, last)]; }

private:
    size_t index(int k, int32_t row) const {
        return static_cast<size_t>(k) * (static_cast<size_t>(rows_) + 1) + static_cast<size_t>(row);
    }

    int32_t rows_;
    int32_t sourceStride_;
    int32_t placedStride_;
    std::vector<OpaqueMove> moves_;  // size after size, rows ascending within a size
    std::vector<uint32_t> starts_;   // kSizes x (rows + 1): where row r's moves of size k start
};

// The moves of the mask's runs in a store of `bytesPerPixel` bytes a pixel and
// `stride` bytes a row; null when memory runs out.
OpaqueMoves* opaqueMovesOf(const ImageMask& mask, int32_t bytesPerPixel, int32_t stride) noexcept;

// The moves of rows [first, last) from the store at `source` into a store of the
// same format whose rows are `destinationStride` bytes apart: the image's row
// `first`, column 0, lands at `corner`. The moves are placed for that stride
// first. With the kernel's moves: memcpy of each size (portable), 16-byte SSE2
// moves (sse2, ssse3) or 32-byte AVX ones (avx).
void copyMoves(RowKernel kernel, OpaqueMoves& moves, int32_t first, int32_t last, const uint8_t* source,
               uint8_t* corner, int32_t destinationStride);
