// Rows of bits packed into 64-bit words, as masks and coverage rows keep them:
// column x is bit (x % 64) of word (x / 64). The helpers set a range of columns,
// find the next set or clear column, and read 64 columns from any start, so
// that two rows can be shifted and ANDed a word at a time.
#pragma once

#include <bit>
#include <cstdint>

namespace bit_words {

// The words a row of `columns` columns takes.
constexpr int32_t wordsFor(int32_t columns) {
    return (columns + 63) / 64;
}

// A word with its low `count` bits set: none for 0 or less, all for 64 or more.
constexpr uint64_t lowBits(int64_t count) {
    if (count <= 0) return 0;
    return count >= 64 ? ~uint64_t{0} : (uint64_t{1} << count) - 1;
}

// Whether column x of the row is set.
inline bool bitAt(const uint64_t* row, int32_t x) {
    return ((row[x >> 6] >> (x & 63)) & 1) != 0;
}

// Sets columns [begin, end) of the row, whole words at a time; nothing when
// begin >= end.
inline void setBitRange(uint64_t* row, int32_t begin, int32_t end) {
    if (begin >= end) return;
    const int32_t first = begin >> 6, last = (end - 1) >> 6;
    const uint64_t head = ~uint64_t{0} << (begin & 63);
    const uint64_t tail = ~uint64_t{0} >> (63 - ((end - 1) & 63));
    if (first == last) {
        row[first] |= head & tail;
        return;
    }
    row[first] |= head;
    for (int32_t w = first + 1; w < last; ++w) row[w] = ~uint64_t{0};
    row[last] |= tail;
}

// The first column at or after `from` (>= 0) whose bit is `value`, or words * 64
// when there is none.
inline int32_t nextBit(const uint64_t* row, int32_t words, int32_t from, bool value) {
    int32_t w = from >> 6;
    if (w >= words) return words * 64;
    const uint64_t flip = value ? 0 : ~uint64_t{0};
    uint64_t bits = (row[w] ^ flip) & (~uint64_t{0} << (from & 63));
    while (bits == 0) {
        if (++w == words) return words * 64;
        bits = row[w] ^ flip;
    }
    return w * 64 + std::countr_zero(bits);
}

// The first set column at or after `from`, or words * 64.
inline int32_t nextSetBit(const uint64_t* row, int32_t words, int32_t from) {
    return nextBit(row, words, from, true);
}

// The first clear column at or after `from`, or words * 64 (the unused high bits
// of a row's last word count as clear).
inline int32_t nextClearBit(const uint64_t* row, int32_t words, int32_t from) {
    return nextBit(row, words, from, false);
}

// Where the 64 columns from column `start` lie in every row of the same number
// of words: the word, the shift, and whether they reach into the next word.
// Worked out once for a column, then read from as many rows as need it.
struct BitWindow {
    int64_t word;
    unsigned shift;
    bool spill;
};

// The window of the 64 columns from `start` (>= 0) in rows of `words` words.
inline BitWindow bitWindow(int64_t start, int64_t words) {
    const int64_t word = start >> 6;
    const unsigned shift = static_cast<unsigned>(start & 63);
    return {word, shift, shift != 0 && word + 1 < words};
}

// The window's 64 bits in one row, bit 0 being its first column; columns past
// the row's last word read as clear. The window must start inside the row.
inline uint64_t windowBits(const uint64_t* row, const BitWindow& window) {
    uint64_t bits = row[window.word] >> window.shift;
    if (window.spill) bits |= row[window.word + 1] << (64 - window.shift);
    return bits;
}

}  // namespace bit_words
