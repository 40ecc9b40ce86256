// OpaqueMoves: encoding a mask's runs as moves of fixed sizes, and copying with
// them under each kernel; the vector kernels' loops are compiled for their own
// instruction sets and run only when the processor has them.
#include "raster/opaque_moves.h"

#include <bit>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include "raster/image_mask.h"

#if defined(PIXEL_ROWS_HAVE_VECTOR_KERNELS)
#include <immintrin.h>
#endif

namespace {

// Calls visit(k, row, offset) for every move of the mask's runs, row by row: k
// the size's index, offset the move's byte offset in the store.
template <typename Visit>
void forEachMove(const ImageMask& mask, int32_t bytesPerPixel, int32_t stride, Visit visit) {
    const ImageMask::RunTable table = mask.runTable();
    for (int32_t y = 0; y < mask.height(); ++y) {
        const uint32_t rowOffset = static_cast<uint32_t>(y) * static_cast<uint32_t>(stride);
        for (uint32_t i = table.rowStarts[y]; i != table.rowStarts[y + 1]; ++i) {
            const OpaqueRun& run = table.runs[i];
            const uint32_t begin = rowOffset + static_cast<uint32_t>(run.begin * bytesPerPixel);
            const uint32_t n = static_cast<uint32_t>((run.end - run.begin) * bytesPerPixel);
            const int k = n >= 32 ? 0 : OpaqueMoves::kSizes - std::bit_width(n);
            const uint32_t size = static_cast<uint32_t>(OpaqueMoves::sizeOf(k));
            for (uint32_t at = 0; at + size < n; at += size) visit(k, y, begin + at);
            visit(k, y, begin + n - size);
        }
    }
}

}  // namespace

// Two passes: the moves of each size and row are counted, the counts become
// start indices, and the moves are written in place; they are placed for the
// image's own stride.
OpaqueMoves::OpaqueMoves(const ImageMask& mask, int32_t bytesPerPixel, int32_t stride)
    : rows_(mask.height()),
      sourceStride_(stride),
      placedStride_(stride),
      starts_(static_cast<size_t>(kSizes) * (static_cast<size_t>(mask.height()) + 1) + 1, 0) {
    forEachMove(mask, bytesPerPixel, stride, [&](int k, int32_t row, uint32_t) { ++starts_[index(k, row) + 1]; });
    for (size_t i = 1; i < starts_.size(); ++i) starts_[i] += starts_[i - 1];
    moves_.resize(starts_.back());
    std::vector<uint32_t> next(starts_.begin(), starts_.end() - 1);
    forEachMove(mask, bytesPerPixel, stride, [&](int k, int32_t row, uint32_t offset) {
        moves_[next[index(k, row)]++] = OpaqueMove{offset, offset};
    });
    starts_.pop_back();
}

// A move of row r at source offset o goes to o - r * sourceStride + r * stride.
void OpaqueMoves::placeFor(int32_t stride) {
    if (stride == placedStride_) return;
    const uint32_t delta = static_cast<uint32_t>(stride) - static_cast<uint32_t>(sourceStride_);
    for (int k = 0; k < kSizes; ++k) {
        for (int32_t row = 0; row < rows_; ++row) {
            const uint32_t shift = static_cast<uint32_t>(row) * delta;  // modulo 2^32, as the offsets
            for (OpaqueMove* m = moves_.data() + starts_[index(k, row)];
                 m != moves_.data() + starts_[index(k, row + 1)]; ++m)
                m->destination = m->source + shift;
        }
    }
    placedStride_ = stride;
}

// Null, and nothing kept, when an allocation fails.
OpaqueMoves* opaqueMovesOf(const ImageMask& mask, int32_t bytesPerPixel, int32_t stride) noexcept {
    try {
        return new OpaqueMoves(mask, bytesPerPixel, stride);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

namespace {

// A kernel's way of moving a block of each size: Block<Size> holds one, filled
// by load and written by store (in place, so that no vector value crosses a
// call between code of different instruction sets when nothing is inlined).
// The portable one with memcpy of a constant size, which the compiler turns
// into loads and stores.
struct PortableMover {
    template <int Size>
    struct Block {
        uint8_t bytes[Size];
        void load(const uint8_t* p) { std::memcpy(bytes, p, Size); }
        void store(uint8_t* p) const { std::memcpy(p, bytes, Size); }
    };
};

// The loop of one size over rows [first, last); `bias` moves the destination
// offsets, counted from row 0, to count from row `first`. Four blocks are read
// before they are written, so that the loads run ahead of the stores.
template <class Mover, int K>
inline void moveSize(const OpaqueMoves& moves, int32_t first, int32_t last, const uint8_t* source, uint8_t* corner,
                     intptr_t bias) {
    using Block = typename Mover::template Block<OpaqueMoves::sizeOf(K)>;
    const auto to = [&](const OpaqueMove& m) { return corner + (static_cast<intptr_t>(m.destination) + bias); };
    const OpaqueMove* end = moves.end(K, last);
    const OpaqueMove* m = moves.begin(K, first);
    Block b[4];
    for (; end - m >= 4; m += 4) {
        for (int i = 0; i < 4; ++i) b[i].load(source + m[i].source);
        for (int i = 0; i < 4; ++i) b[i].store(to(m[i]));
    }
    for (; m != end; ++m) {
        b[0].load(source + m->source);
        b[0].store(to(*m));
    }
}

// Every size's loop, largest first.
template <class Mover>
inline void moveAll(const OpaqueMoves& moves, int32_t first, int32_t last, const uint8_t* source, uint8_t* corner,
                    int32_t destinationStride) {
    const intptr_t bias = -intptr_t{first} * destinationStride;
    [&]<int... K>(std::integer_sequence<int, K...>) {
        (moveSize<Mover, K>(moves, first, last, source, corner, bias), ...);
    }
    (std::make_integer_sequence<int, OpaqueMoves::kSizes>{});
}

#if defined(PIXEL_ROWS_HAVE_VECTOR_KERNELS)
// Sixteen bytes in an SSE2 register.
struct Sse2Block16 {
    __m128i v;
    __attribute__((target("sse2"))) void load(const uint8_t* p) {
        v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    }
    __attribute__((target("sse2"))) void store(uint8_t* p) const { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
};

// Thirty-two bytes in two SSE2 registers.
struct Sse2Block32 {
    __m128i low, high;
    __attribute__((target("sse2"))) void load(const uint8_t* p) {
        low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
    }
    __attribute__((target("sse2"))) void store(uint8_t* p) const {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), low);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 16), high);
    }
};

// Thirty-two bytes in one AVX register.
struct AvxBlock32 {
    __m256i v;
    __attribute__((target("avx"))) void load(const uint8_t* p) {
        v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    }
    __attribute__((target("avx"))) void store(uint8_t* p) const {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
    }
};

// 32 and 16 bytes in SSE2 registers; the smaller sizes as the portable ones.
struct Sse2Mover {
    template <int Size>
    using Block = std::conditional_t<Size == 32, Sse2Block32,
                                     std::conditional_t<Size == 16, Sse2Block16, PortableMover::Block<Size>>>;
};

// 32 bytes in one AVX register; the smaller sizes as SSE2.
struct AvxMover {
    template <int Size>
    using Block = std::conditional_t<Size == 32, AvxBlock32, Sse2Mover::Block<Size>>;
};

__attribute__((target("sse2"), flatten)) void moveAllSse2(const OpaqueMoves& moves, int32_t first, int32_t last,
                                                          const uint8_t* source, uint8_t* corner,
                                                          int32_t destinationStride) {
    moveAll<Sse2Mover>(moves, first, last, source, corner, destinationStride);
}

__attribute__((target("avx"), flatten)) void moveAllAvx(const OpaqueMoves& moves, int32_t first, int32_t last,
                                                        const uint8_t* source, uint8_t* corner,
                                                        int32_t destinationStride) {
    moveAll<AvxMover>(moves, first, last, source, corner, destinationStride);
}
#endif

}  // namespace

// Placed for the destination, then the kernel's moves, chosen once per copy.
void copyMoves(RowKernel kernel, OpaqueMoves& moves, int32_t first, int32_t last, const uint8_t* source,
               uint8_t* corner, int32_t destinationStride) {
    moves.placeFor(destinationStride);
    switch (kernel) {
#if defined(PIXEL_ROWS_HAVE_VECTOR_KERNELS)
        case RowKernel::avx: return moveAllAvx(moves, first, last, source, corner, destinationStride);
        case RowKernel::sse2:
        case RowKernel::ssse3: return moveAllSse2(moves, first, last, source, corner, destinationStride);
#endif
        default: return moveAll<PortableMover>(moves, first, last, source, corner, destinationStride);
    }
}
