// The word helpers against a row kept as one bool per column: ranges set, next
// set and clear columns found and 64-column windows read, for rows and ranges
// whose ends fall on each side of every word boundary.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "raster/bit_words.h"

namespace {

// Row lengths and range ends around the word boundaries.
const int32_t kColumns[] = {1, 7, 8, 9, 31, 32, 33, 63, 64, 65, 127, 128, 129, 191};

// A row of words and its plain twin, one bool per column.
struct Row {
    explicit Row(int32_t columns) : words(static_cast<size_t>(bit_words::wordsFor(columns))), bits(columns) {}
    std::vector<uint64_t> words;
    std::vector<bool> bits;
    int32_t columns() const { return static_cast<int32_t>(bits.size()); }
    int32_t wordCount() const { return static_cast<int32_t>(words.size()); }
};

// Seeded random set columns, the same in both forms.
Row randomRow(int32_t columns, std::mt19937& random) {
    Row row(columns);
    for (int32_t x = 0; x < columns; ++x) {
        if (random() % 3 == 0) continue;
        row.bits[static_cast<size_t>(x)] = true;
        row.words[static_cast<size_t>(x / 64)] |= uint64_t{1} << (x % 64);
    }
    return row;
}

TEST(BitWordsTest, SetBitRangeSetsExactlyTheRange) {
    for (const int32_t columns : kColumns) {
        for (int32_t begin = 0; begin <= columns; ++begin) {
            for (int32_t end = 0; end <= columns; ++end) {
                Row row(columns);
                bit_words::setBitRange(row.words.data(), begin, end);
                for (int32_t x = 0; x < row.wordCount() * 64; ++x) {
                    const bool expected = x >= begin && x < end;
                    ASSERT_EQ(((row.words[static_cast<size_t>(x / 64)] >> (x % 64)) & 1) != 0, expected)
                        << "row of " << columns << ", range [" << begin << ", " << end << "), column " << x;
                }
            }
        }
    }
}

TEST(BitWordsTest, NextSetAndClearBitsAreThePlainOnes) {
    std::mt19937 random(22);
    for (const int32_t columns : kColumns) {
        for (int round = 0; round < 8; ++round) {
            const Row row = randomRow(columns, random);
            const int32_t end = row.wordCount() * 64;
            for (int32_t from = 0; from <= end + 64; ++from) {
                int32_t set = from, clear = from;
                while (set < columns && !row.bits[static_cast<size_t>(set)]) ++set;
                if (set >= columns) set = end;
                while (clear < columns && row.bits[static_cast<size_t>(clear)]) ++clear;
                if (from >= end) clear = end;
                ASSERT_EQ(bit_words::nextSetBit(row.words.data(), row.wordCount(), from), set)
                    << "row of " << columns << " round " << round << " from " << from;
                ASSERT_EQ(bit_words::nextClearBit(row.words.data(), row.wordCount(), from), clear)
                    << "row of " << columns << " round " << round << " from " << from;
                EXPECT_EQ(from < columns && bit_words::bitAt(row.words.data(), from),
                          from < columns && row.bits[static_cast<size_t>(from)]);
            }
        }
    }
}

// Two rows read at different starts and ANDed, as the collision test does: the
// same as ANDing the plain columns.
TEST(BitWordsTest, WindowsReadSixtyFourColumnsFromAnyStart) {
    std::mt19937 random(23);
    for (const int32_t columns : kColumns) {
        const Row a = randomRow(columns, random), b = randomRow(columns, random);
        for (int32_t startA = 0; startA < columns; ++startA) {
            const int32_t startB = static_cast<int32_t>(random() % static_cast<uint32_t>(columns));
            const int64_t width = std::min(columns - startA, columns - startB);
            const uint64_t shared = bit_words::windowBits(a.words.data(), bit_words::bitWindow(startA, a.wordCount())) &
                                    bit_words::windowBits(b.words.data(), bit_words::bitWindow(startB, b.wordCount())) &
                                    bit_words::lowBits(width);
            for (int32_t i = 0; i < 64; ++i) {
                const bool expected =
                    i < width && a.bits[static_cast<size_t>(startA + i)] && b.bits[static_cast<size_t>(startB + i)];
                ASSERT_EQ(((shared >> i) & 1) != 0, expected)
                    << "rows of " << columns << " from " << startA << " and " << startB << ", column " << i;
            }
        }
    }
}

TEST(BitWordsTest, LowBitsAndWordCounts) {
    EXPECT_EQ(bit_words::lowBits(-3), 0u);
    EXPECT_EQ(bit_words::lowBits(0), 0u);
    EXPECT_EQ(bit_words::lowBits(1), 1u);
    EXPECT_EQ(bit_words::lowBits(63), ~uint64_t{0} >> 1);
    EXPECT_EQ(bit_words::lowBits(64), ~uint64_t{0});
    EXPECT_EQ(bit_words::lowBits(200), ~uint64_t{0});
    EXPECT_EQ(bit_words::wordsFor(0), 0);
    EXPECT_EQ(bit_words::wordsFor(64), 1);
    EXPECT_EQ(bit_words::wordsFor(65), 2);
}

}  // namespace
