// PointerArray: the growable list of pointers behind every list of the library.
// Four 32-bit fields {step, items, count, capacity} (items widens on 64-bit).
// The block grows by `step` only when full and shrinks only when more than two
// steps stand empty. The array owns its block, not what the elements point to.
#pragma once

#include <cstddef>
#include <cstdint>

struct PointerArray {
    uint32_t step;      // elements added at each growth; never 0
    void** items;       // the block, or null before the first append
    uint32_t count;     // elements in use
    uint32_t capacity;  // elements the block holds

    uint32_t size() const { return count; }
    bool empty() const { return count == 0; }
    void* operator[](uint32_t index) const { return items[index]; }

    // Adds p at the end. Returns false, changing nothing, when the block cannot grow.
    bool append(void* p);
    // Removes the element at index (< count), keeping the order of the others,
    // then applies the shrink rule.
    void removeAt(uint32_t index);
    // Gives the block room for exactly n elements. Returns false, changing
    // nothing, when the new block cannot be allocated.
    bool resize(uint32_t n);
    // Frees the block: no storage, count and capacity 0, step unchanged.
    void release();
};

#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(PointerArray) == 16);
static_assert(offsetof(PointerArray, step) == 0);
static_assert(offsetof(PointerArray, items) == 4);
static_assert(offsetof(PointerArray, count) == 8);
static_assert(offsetof(PointerArray, capacity) == 12);
#endif
