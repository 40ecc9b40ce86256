// PointerArray growth, removal and shrinking.
#include "engine/pointer_array.h"

#include <cstdlib>
#include <cstring>
#include <new>

bool PointerArray::append(void* p) {
    if (count >= capacity) {
        // Growth that would overflow the 32-bit capacity, or memory that cannot be
        // had, leaves the list as it was; the caller sees false.
        if (capacity > UINT32_MAX - step || !resize(capacity + step)) return false;
    }
    items[count++] = p;
    return true;
}

void PointerArray::removeAt(uint32_t index) {
    std::memmove(items + index, items + index + 1, (count - index - 1) * sizeof(void*));
    --count;
    if (capacity - count > 2 * step) resize(step * (count / step + 1));
}

bool PointerArray::resize(uint32_t n) {
    if (n == capacity) return true;
    void** block = nullptr;
    if (n > 0) {
        block = static_cast<void**>(std::malloc(size_t{n} * sizeof(void*)));
        if (block == nullptr) return false;
        uint32_t kept = count < n ? count : n;
        if (kept > 0) std::memcpy(block, items, kept * sizeof(void*));
    }
    std::free(items);
    items = block;
    capacity = n;
    if (count > n) count = n;  // never more elements in use than the block holds
    return true;
}

void PointerArray::release() {
    std::free(items);
    items = nullptr;
    count = 0;
    capacity = 0;
}
